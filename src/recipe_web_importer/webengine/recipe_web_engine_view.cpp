#include "recipe_web_importer/webengine/recipe_web_engine_view.h"

#include "base/util/web_engine_process.h"
#include "recipe_web_importer/webengine/script_page.h"

#include <QCoroSignal>
#include <QDir>
#include <QFileInfo>
#include <QPluginLoader>

#include <stdexcept>
#include <utility>

using namespace Qt::StringLiterals;

namespace {

// The answer of one script run; the page may be gone before it arrives.
class ScriptAnswer : public QObject {
  Q_OBJECT
public:
  std::optional<QString> value;
  void set(const QVariant& v) {
    if (value) return;
    value = v.isValid() && !v.isNull() ? v.toString() : QString();
    Q_EMIT ready();
  }
Q_SIGNALS:
  void ready();
};

// The importer's headless view over one page of the module.
class RecipeWebEngineView : public IRecipeHeadlessView {
public:
  explicit RecipeWebEngineView(ScriptPageMaker& maker)
      : m_page(maker.makePage([this](const ScriptPageLoad& load) { loadEnded(load); })) {}
  ~RecipeWebEngineView() override {
    // The page goes while this view can still hear it.
    m_page.reset();
  }

  void load(const QUrl& address, const QMap<QString, QString>& headers,
            const std::optional<QString>& userAgent) override {
    m_page->load(address, headers, userAgent);
  }

  QCoro::Task<QString> evaluate(QString script) override {
    auto answer = std::make_shared<ScriptAnswer>();
    m_page->runScript(script, [answer](const QVariant& v) { answer->set(v); });
    if (!answer->value) {
      auto wait = qCoro(answer.get(), &ScriptAnswer::ready);
      co_await std::move(wait);
    }
    co_return *answer->value;
  }

private:
  void loadEnded(const ScriptPageLoad& load) {
    // Only the main document counts; other schemes (data:, about:) are ignored.
    if (!recipeIsMainDocumentRequest(true, load.url.scheme())) return;
    switch (load.status) {
    case ScriptPageLoad::Status::succeeded:
      Q_EMIT loadFinished();
      break;
    case ScriptPageLoad::Status::httpError:
      Q_EMIT mainDocumentHttpError(load.httpStatus);
      break;
    case ScriptPageLoad::Status::failed:
      Q_EMIT mainDocumentLoadError(load.error);
      break;
    }
  }

  std::unique_ptr<ScriptPage> m_page;
};

// The module, loaded once by the first view asked for; a failed load is not tried again.
struct ModuleState {
  QStringList folders;
  bool tried = false;
  ScriptPageMaker* maker = nullptr;
  QString error;
};

void loadModule(ModuleState& state) {
  state.tried = true;
  const QString name = QString::fromLatin1(kRecipeWebEngineViewModule);
  QString path;
  for (const QString& folder : std::as_const(state.folders)) {
    const QFileInfo candidate(QDir(folder).filePath(name));
    if (candidate.isAbsolute() && candidate.isFile()) {
      path = candidate.absoluteFilePath();
      break;
    }
  }
  if (path.isEmpty()) {
    state.error = name + u" not found in "_s + state.folders.join(u", "_s);
    return;
  }
  // The loader is not kept: its destructor leaves the module loaded.
  QPluginLoader loader(path);
  QObject* root = loader.instance();
  state.maker = qobject_cast<ScriptPageMaker*>(root);
  if (!state.maker) {
    state.error = root ? path + u" is not the page-view module"_s : loader.errorString();
  }
}

}  // namespace

RecipeHeadlessViewFactory recipeWebEngineViewFactory(QStringList moduleFolders) {
  auto state = std::make_shared<ModuleState>();
  state->folders = std::move(moduleFolders);
  return [state]() -> std::unique_ptr<IRecipeHeadlessView> {
    const auto unavailable = [](const QString& why) {
      return std::runtime_error("Headless WebView unavailable: " + why.toStdString());
    };
    // Checked before the module loads: Chromium as root with its sandbox on ends the process.
    if (const auto refusal = web_engine_process::sandboxRefusal()) throw unavailable(*refusal);
    if (!state->tried) loadModule(*state);
    if (!state->maker) throw unavailable(state->error);
    return std::make_unique<RecipeWebEngineView>(*state->maker);
  };
}

#include "recipe_web_engine_view.moc"
