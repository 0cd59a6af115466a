#include "pager/start/feed_back_logic.h"

#include "base/file/app_file_manager.h"
#include "base/service/i_logger.h"
#include "base/task/unhandled_task_error.h"
#include "functionality/share/i_share_ui.h"

#include <QClipboard>
#include <QFileInfo>
#include <QGuiApplication>

using namespace Qt::StringLiterals;

void FeedBackLogic::copyError() {
  if (IShareUi* screen = m_ports ? m_ports->shareUi() : nullptr) {
    screen->setClipboardText(m_text);
    screen->showSnackBar(qtTrId("已复制到剪贴板"), 1.5, 0, false, std::nullopt);
  } else if (auto* clipboard = QGuiApplication::clipboard()) {
    clipboard->setText(m_text);
  }
}

QString FeedBackLogic::writeReportFile() const {
  // Only the plain name: the file stays inside the private temporary folder.
  QString name = QFileInfo(m_fileName).fileName();
  if (name.isEmpty()) name = u"savorlark_startup_error.txt"_s;
  const QString suffix = u".txt"_s;
  if (name.endsWith(suffix)) name.chop(suffix.size());
  if (!m_ports) throw std::logic_error("the feedback page has no ports");
  return m_ports->files().createTempTextFile(name, m_text, suffix);
}

void FeedBackLogic::sendErrorFile() {
  QString path;
  try {
    path = writeReportFile();
  } catch (const std::exception& e) {
    const QString error = QString::fromUtf8(e.what());
    ILogger::ifRegistered([&](ILogger& log) { log.error(u"startup_report_write_failed"_s, error); });
    if (IShareUi* screen = m_ports ? m_ports->shareUi() : nullptr)
      screen->showSnackBar(qtTrId("分享失败"), 1.5, 0, true, std::nullopt);
    return;
  }
  runDetached(m_ports->shareFile(path));
}
