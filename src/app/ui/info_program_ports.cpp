/*
 * Serves the information pages: version and contact details, the usage guide, sharing, clearing
 * the cache and the diagnostic log. Configuration, user and diagnostics may appear only after this
 * object is made, so it keeps references and looks them up at each call. Clearing the cache runs
 * in two stages, first the temporary folder and unpacked recipe files, then the image cleanup; a
 * failure in the first skips the second.
 */
#include "app/ui/info_program_ports.h"

#include "app/app.h"
#include "app/app_services.h"
#include "app/config/app_config.h"
#include "app/diagnostics/diagnostic_log_service.h"
#include "app/later_services.h"
#include "app/startup/bootstrap.h"
#include "app/session/session_parts.h"
#include "base/file/app_file_manager.h"
#include "base/service/i_config.h"
#include "base/service/i_logger.h"
#include "base/util/url_launcher.h"
#include "controller/i_analytics_recorder.h"
#include "controller/user_controller.h"
#include "functionality/image/image_cleanup.h"
#include "functionality/share/i_share_ui.h"
#include "functionality/share/share_manager.h"
#include "image_compression/image_compression_task_manager.h"

#include <QClipboard>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QGuiApplication>

using namespace Qt::StringLiterals;

void TemporaryFolderCleaner::clear(const QString& folder, const QSet<QString>& keep) {
  // Hidden and System are needed to list dot files and links whose target is gone, which would
  // otherwise stay behind. NoDotAndDotDot keeps the folder itself and its parent out of the
  // deletion. A missing folder gives an empty list, so nothing happens.
  const QFileInfoList entries =
      QDir(folder).entryInfoList(QDir::AllEntries | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot);
  for (const QFileInfo& entry : entries) {
    bool removed = false;
    // The link test must come first: isDir() looks through a link, so a link to a folder would
    // otherwise reach the recursive removal.
    if (entry.isSymLink() || !entry.isDir()) {
      // A link is removed itself; what it points to stays.
      removed = QFile::remove(entry.absoluteFilePath());
    } else if (keep.contains(entry.fileName())) {
      // Only real folders at the top level get here; a file with a kept name is still deleted.
      // Names must match in full: keeping "pics" does not save "pics2".
      continue;
    } else {
      removed = QDir(entry.absoluteFilePath()).removeRecursively();
    }
    // Stops at the first failure: entries handled before it are already gone, later ones are
    // untouched.
    if (!removed) throw std::runtime_error("cannot delete " + entry.fileName().toStdString());
  }
}

// Looks the diagnostic service up through LaterServices on every call, so it starts working once
// that service exists, without being rebuilt.
class ProgramInfoPorts::Diagnostics : public DiagnosticLogPorts {
public:
  explicit Diagnostics(const LaterServices& later) : m_later(later) {}
  [[nodiscard]] bool isPresent() const { return bool(m_later.diagnostics); }
  bool isEnabled() const override { return m_later.diagnostics && m_later.diagnostics->isEnabled(); }
  QCoro::Task<void> setEnabled(bool value) override {
    // Copied once so that the check and the call below use the same service.
    auto service = m_later.diagnostics;
    if (!service) co_return;
    auto task = service->setEnabled(value);
    co_await std::move(task);
  }
  QCoro::Task<Preview> previewBundle() override {
    auto service = m_later.diagnostics;
    // A preview has no sensible empty answer, so absence is an error here, while setEnabled() and
    // clear() just do nothing. As this is a coroutine, the exception reaches the caller when the
    // task is awaited.
    if (!service) throw std::logic_error("the diagnostic log is not running");
    auto task = service->previewBundle();
    const DiagnosticBundlePreview p = co_await std::move(task);
    co_return Preview{p.fileCount, p.eventCount, p.byteCount};
  }
  QCoro::Task<QString> exportBundle() override {
    auto service = m_later.diagnostics;
    if (!service) throw std::logic_error("the diagnostic log is not running");
    auto task = service->exportBundle();
    const QString path = co_await std::move(task);
    co_return path;
  }
  QCoro::Task<void> clear() override {
    auto service = m_later.diagnostics;
    if (!service) co_return;
    auto task = service->clear();
    co_await std::move(task);
  }

private:
  const LaterServices& m_later;
};

// root.later is dereferenced here and must already be set, though its members may still be empty.
ProgramInfoPorts::ProgramInfoPorts(const AppServices& root, QObject* parent)
    : InfoPorts(parent), m_root(root), m_diagnostics(std::make_unique<Diagnostics>(*root.later)) {}

ProgramInfoPorts::~ProgramInfoPorts() = default;

QString ProgramInfoPorts::versionName() const {
  return m_root.later->config ? m_root.later->config->versionName() : QString();
}
QString ProgramInfoPorts::helpSiteUrl() const {
  return m_root.later->config ? m_root.later->config->helpUrl() : QString();
}
QString ProgramInfoPorts::thirdPartyListUrl() const {
  return m_root.later->config ? m_root.later->config->thirdPartySdkListUrl() : QString();
}
QString ProgramInfoPorts::supportEmail() const {
  // Contact details have a built-in fallback, so they can be shown even before the configuration
  // exists.
  return m_root.later->config ? m_root.later->config->supportEmail() : ReleaseConfiguration{}.supportEmail;
}
QString ProgramInfoPorts::supportWeChatId() const {
  return m_root.later->config ? m_root.later->config->supportWeChatId()
                              : ReleaseConfiguration{}.supportWeChatId;
}

// A language that is not known yet counts as no.
bool ProgramInfoPorts::isFirstWechatLogin() const {
  const auto& language = m_root.app->languageInfo;
  return language && language->languageType == LanguageType::zhSC;
}

QCoro::Task<QString> ProgramInfoPorts::guideText() {
  const auto& language = m_root.app->languageInfo;
  // Without a known language the default guide is used. The asset path is then appended to the
  // resource prefix below, so the guide is read from the program's own resources.
  const QString asset = language ? LanguageInfo::docAsset(language->languageType) : u"assets/data/app_doc.md"_s;
  QFile file(u":/qt/qml/Savorlark/"_s + asset);
  if (!file.open(QIODevice::ReadOnly)) throw std::runtime_error("the usage guide cannot be read: " + asset.toStdString());
  co_return QString::fromUtf8(file.readAll());
}

QStringList ProgramInfoPorts::wordKeyboardAnimations() const {
  // Taken from the built-in defaults, so these addresses do not depend on the later configuration.
  const QString host = ReleaseConfiguration{}.staticPageHost;
  return {host + u"/help/word_keyboard_copy.gif"_s, host + u"/help/word_keyboard_words.gif"_s,
          host + u"/help/word_keyboard_sentences.gif"_s};
}

QCoro::Task<void> ProgramInfoPorts::shareText(QString text) {
  auto share = ShareBehavior::shareFileText(this, std::move(text));
  co_await std::move(share);
}

QCoro::Task<void> ProgramInfoPorts::shareAllRecipes() {
  auto share = ShareBehavior::shareAllRecipe(this);
  co_await std::move(share);
}

QCoro::Task<bool> ProgramInfoPorts::clearCache() {
  std::optional<QString> failure;
  try {
    AppFileManager& files = *m_root.files;
    // Trailing slashes must go, because QFileInfo takes the name after the last one: "/t/img/"
    // gives an empty name, "/t/img" gives "img", which is what clear() compares with.
    QString pictures = files.imageNetCache();
    while (pictures.endsWith(u'/')) pictures.chop(1);
    TemporaryFolderCleaner::clear(files.temporaryPath(),
                                  {QFileInfo(pictures).fileName(), QFileInfo(files.cbTemporaryPath()).fileName()});
    // Of the recipe files, only those no open page shows.
    m_root.sessionParts->removeUnheldRecipeUnpacks();
  } catch (const std::exception& e) {
    failure = QString::fromUtf8(e.what());
  }
  if (!failure) {
    ImageCleanup::Ports hooks;
    // The hooks capture raw pointers, so the root's services must live until the cleanup awaited
    // below has ended.
    const LaterServices* later = m_root.later.get();
    // Resolved when the cleanup asks, not now; with no user the database is null.
    hooks.database = [later]() -> MyDatabase* { return later->user ? later->user->host().openDatabase() : nullptr; };
    ImageCompressionTaskManager* compression = m_root.imageCompression.get();
    hooks.protectedNames = [compression]() -> QCoro::Task<QSet<QString>> {
      auto names = compression->protectedImageFileNames();
      co_return co_await std::move(names);
    };
    hooks.now = [] { return QDateTime::currentDateTimeUtc(); };
    // Keeps an exception of any type, so that it can be described after the handler has ended.
    std::exception_ptr error;
    try {
      auto clean = ImageCleanup::clearImage(hooks);
      co_await std::move(clean);
    } catch (...) {
      error = std::current_exception();
    }
    if (error) failure = StartupStages::describe(error);
  }
  if (failure) {
    // Kept from crash monitoring: the page says what went wrong.
    ILogger::ifRegistered([&](ILogger& log) { log.error(u"about_clear error"_s, *failure, std::nullopt, false); });
    co_return false;
  }
  co_return true;
}

// Null tells the page that there is no diagnostic log at the moment; a later call may return one.
// The object stays owned by this class.
DiagnosticLogPorts* ProgramInfoPorts::diagnostics() { return m_diagnostics->isPresent() ? m_diagnostics.get() : nullptr; }
