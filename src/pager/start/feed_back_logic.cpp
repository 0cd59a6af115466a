/*
 * Carries out what the feedback page offers: copying the support contacts, opening a mail, and
 * copying or sharing the start-up report. Copying and snack bars go through small private helpers
 * that fall back to the shell's share screen when the page was given no service of its own.
 * Sending writes the report to a temporary file, awaits the share, and ends a failure in a log
 * entry and an error bar.
 */
#include "pager/start/feed_back_logic.h"

#include "base/file/app_file_manager.h"
#include "base/task/unhandled_task_error.h"
#include "functionality/share/i_share_ui.h"

#include <QClipboard>
#include <QFileInfo>
#include <QGuiApplication>

using namespace Qt::StringLiterals;

QString FeedBackLogic::mailSubject() const {
  const QString version = m_info ? m_info->versionName() : (m_ports ? m_ports->versionName() : QString());
  return u"「"_s + qtTrId("厨语手帖") + version + u"」"_s + qtTrId("反馈建议");
}

void FeedBackLogic::showSnack(const QString& text, bool isError) {
  if (m_dialogs) {
    m_dialogs->showSnackBar(text, {{u"snackBarColor"_s, isError ? 0 : 2}});
  } else if (IShareUi* screen = m_ports ? m_ports->shareUi() : nullptr) {
    screen->showSnackBar(text, 1.5, 0, isError, std::nullopt);
  }
}

void FeedBackLogic::copy(const QString& text) {
  // Only the clipboard: this works however early the start failed.
  if (m_clipboard) {
    m_clipboard->copy(text);
  } else if (IShareUi* screen = m_ports ? m_ports->shareUi() : nullptr) {
    screen->setClipboardText(text);
  } else if (auto* clipboard = QGuiApplication::clipboard()) {
    clipboard->setText(text);
  }
}

void FeedBackLogic::copyEmail() {
  copy(supportEmail());
  showSnack(qtTrId("已复制到粘贴板"), false);
}

void FeedBackLogic::copyWeChat() {
  copy(weChatId());
  showSnack(qtTrId("已复制到粘贴板"), false);
}

void FeedBackLogic::openMail() {
  if (!m_info || !m_links) return;
  try {
    m_links->openMail(supportEmail(), QString(), mailSubject());
  } catch (const std::exception& e) {
    // A mail program that cannot be opened ends in a copy of the address, so the user still has
    // something to write to.
    if (m_telemetry) m_telemetry->error(u"_launchEmail"_s, QString::fromUtf8(e.what()), std::nullopt, false);
    copyEmail();
  }
}

void FeedBackLogic::copyError() {
  copy(m_text);
  showSnack(qtTrId("已复制到粘贴板"), false);
}

QString FeedBackLogic::writeReportFile() const {
  // Only the plain name: the file stays inside the private temporary folder.
  QString name = QFileInfo(m_fileName).fileName();
  // QFileInfo gives an empty name for an empty path or one ending in a slash, hence the fixed
  // name.
  if (name.isEmpty()) name = u"savorlark_startup_error.txt"_s;
  const QString suffix = u".txt"_s;
  // The suffix is passed separately, so "report.txt" goes on as "report" and ".txt". The match is
  // case-sensitive: "report.TXT" keeps its ending.
  if (name.endsWith(suffix)) name.chop(suffix.size());
  if (!m_ports) throw std::logic_error("the feedback page has no ports");
  return m_ports->files().createTempTextFile(name, m_text, suffix);
}

void FeedBackLogic::sendErrorFile() { runDetached(sendErrorFileTask()); }

QCoro::Task<void> FeedBackLogic::sendErrorFileTask() {
  // The page may be destroyed while the share is awaited, so whatever is used afterwards is held
  // in guarded local pointers instead of being read from members.
  QPointer<FeedBackLogic> self(this);
  QPointer<Telemetry> telemetry = m_telemetry;
  std::optional<QString> failure;
  try {
    // Missing ports throw here, inside the try, and so end like a failed share.
    const QString path = writeReportFile();
    QPointer<Sharing> sharing = m_sharing;
    if (!sharing) throw std::logic_error("the feedback page was given no share step");
    auto share = sharing->shareFile(path);
    co_await std::move(share);
  } catch (const std::exception& e) {
    failure = QString::fromUtf8(e.what());
  }
  if (!failure) co_return;
  // The diagnostic log may not exist yet when the start failed early.
  try {
    if (telemetry) telemetry->error(u"share_startup_error_failed"_s, *failure, std::nullopt, false);
  } catch (...) {
  }
  if (self) self->showSnack(qtTrId("分享失败"), true);
}
