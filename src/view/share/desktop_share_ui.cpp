#include "view/share/desktop_share_ui.h"

#include <QClipboard>
#include <QCoroSignal>
#include <QDesktopServices>
#include <QFileInfo>
#include <QGuiApplication>
#include <QQmlComponent>
#include <QQmlEngine>
#include <QStandardPaths>
#include <QUrl>

#include <memory>

using namespace Qt::StringLiterals;

namespace {

const QString kDialogQml = u"import QtQuick\nimport QtQuick.Dialogs\nFileDialog {}\n"_s;

}  // namespace

DesktopShareUi::DesktopShareUi(QQmlEngine* engine, QObject* parent) : QObject(parent), m_engine(engine) {}

QCoro::Task<std::optional<QString>> DesktopShareUi::runDialog(bool save, QString proposedName,
                                                              QStringList nameFilters) {
  if (!m_engine) co_return std::nullopt;
  QQmlComponent component(m_engine);
  component.setData(kDialogQml.toUtf8(), QUrl(u"qrc:/savorlark/share/FileDialog.qml"_s));
  std::unique_ptr<QObject> dialog(component.create());
  if (!dialog) co_return std::nullopt;
  // FileDialog.OpenFile is 0, FileDialog.SaveFile 2.
  dialog->setProperty("fileMode", save ? 2 : 0);
  if (!nameFilters.isEmpty()) dialog->setProperty("nameFilters", nameFilters);
  const QString documents = QStandardPaths::writableLocation(QStandardPaths::DocumentsLocation);
  dialog->setProperty("currentFolder", QUrl::fromLocalFile(documents));
  if (save) dialog->setProperty("selectedFile", QUrl::fromLocalFile(documents + u'/' + proposedName));
  DesktopDialogWaiter waiter;
  connect(dialog.get(), SIGNAL(accepted()), &waiter, SLOT(accept()));
  connect(dialog.get(), SIGNAL(rejected()), &waiter, SLOT(reject()));
  QMetaObject::invokeMethod(dialog.get(), "open");
  const bool accepted = co_await qCoro(&waiter, &DesktopDialogWaiter::finished);
  if (!accepted) co_return std::nullopt;
  const QUrl chosen = dialog->property("selectedFile").toUrl();
  if (!chosen.isLocalFile() || chosen.toLocalFile().isEmpty()) co_return std::nullopt;
  co_return chosen.toLocalFile();
}

QCoro::Task<std::optional<QString>> DesktopShareUi::pickOpenFile(QString groupLabel, QStringList extensions) {
  QStringList patterns;
  for (const auto& extension : extensions) patterns << u"*."_s + extension;
  auto dialog = runDialog(false, QString(), {groupLabel + u" ("_s + patterns.join(u' ') + u')'});
  co_return co_await std::move(dialog);
}

QCoro::Task<std::optional<QString>> DesktopShareUi::pickSaveFile(QString proposedName) {
  auto dialog = runDialog(true, proposedName, {});
  co_return co_await std::move(dialog);
}

void DesktopShareUi::showSnackBar(QString text, double durationSeconds, int delayMs, bool isError,
                                  std::optional<SnackAction> action) {
  m_action = std::move(action);
  Q_EMIT snackBarRequested(text, durationSeconds, delayMs, isError, m_action ? m_action->label : QString());
}

void DesktopShareUi::runSnackAction() {
  if (m_action && m_action->run) m_action->run();
}

void DesktopShareUi::setClipboardText(QString text) {
  if (auto* clipboard = QGuiApplication::clipboard()) clipboard->setText(text);
}

void DesktopShareUi::showInFolder(QString path) {
  // There is no portable "select this file"; the folder that holds it is opened.
  QDesktopServices::openUrl(QUrl::fromLocalFile(QFileInfo(path).absolutePath()));
}
