#include "view/share/desktop_file_dialog.h"

#include "base/service/i_logger.h"

#include <QApplication>
#include <QCoroSignal>
#include <QFileDialog>
#include <QGuiApplication>
#include <QPointer>
#include <QStandardPaths>
#include <QWindow>

using namespace Qt::StringLiterals;

namespace DesktopFileDialog {

QCoro::Task<QStringList> run(Request request) {
  if (!qobject_cast<QApplication*>(QCoreApplication::instance())) {
    ILogger::ifRegistered([](ILogger& log) { log.warning(u"file_dialog_unavailable: no QApplication"_s); });
    co_return QStringList();
  }
  const QString folder = request.folder.isEmpty()
                             ? QStandardPaths::writableLocation(QStandardPaths::DocumentsLocation)
                             : request.folder;
  QPointer<QFileDialog> dialog = new QFileDialog(nullptr, request.title, folder);
  dialog->setAttribute(Qt::WA_DeleteOnClose, false);
  // The main window takes no input while the dialog is open, as with a system dialog.
  dialog->setWindowModality(Qt::ApplicationModal);
  switch (request.mode) {
  case Mode::openOne:
    dialog->setAcceptMode(QFileDialog::AcceptOpen);
    dialog->setFileMode(QFileDialog::ExistingFile);
    break;
  case Mode::openMany:
    dialog->setAcceptMode(QFileDialog::AcceptOpen);
    dialog->setFileMode(QFileDialog::ExistingFiles);
    break;
  case Mode::save:
    dialog->setAcceptMode(QFileDialog::AcceptSave);
    dialog->setFileMode(QFileDialog::AnyFile);
    break;
  }
  if (!request.nameFilters.isEmpty()) dialog->setNameFilters(request.nameFilters);
  if (!request.proposedName.isEmpty()) dialog->selectFile(request.proposedName);
  // Kept above the program's window.
  if (QWindow* parent = QGuiApplication::focusWindow()) {
    dialog->winId();
    if (QWindow* own = dialog->windowHandle()) own->setTransientParent(parent);
  }
  auto finished = qCoro(dialog.data(), &QDialog::finished);
  dialog->open();
  const int result = co_await std::move(finished);
  QStringList paths;
  if (dialog && result == QDialog::Accepted) {
    for (const QUrl& url : dialog->selectedUrls()) {
      if (url.isLocalFile() && !url.toLocalFile().isEmpty()) paths << url.toLocalFile();
    }
  }
  if (dialog) dialog->deleteLater();
  co_return paths;
}

}  // namespace DesktopFileDialog
