/*
 * Turns requests for files, clipboard text, folders and snack bars into Qt calls and signals. Both
 * pickers shape their arguments and go through runDialog, which awaits DesktopFileDialog::run and
 * reduces its list to one optional path. A snack bar's action stays here while its label goes out
 * by signal, so the button press has to come back through runSnackAction.
 */
#include "view/share/desktop_share_ui.h"

#include "view/share/desktop_file_dialog.h"

#include <QClipboard>
#include <QDesktopServices>
#include <QFileInfo>
#include <QGuiApplication>
#include <QUrl>

using namespace Qt::StringLiterals;

DesktopShareUi::DesktopShareUi(QObject* parent) : QObject(parent) {}

QCoro::Task<std::optional<QString>> DesktopShareUi::runDialog(bool save, QString proposedName,
                                                              QStringList nameFilters, QString kind) {
  DesktopFileDialog::Request request;
  request.mode = save ? DesktopFileDialog::Mode::save : DesktopFileDialog::Mode::openOne;
  request.kind = kind;
  request.nameFilters = nameFilters;
  request.proposedName = proposedName;
  auto dialog = DesktopFileDialog::run(std::move(request));
  const QStringList picked = co_await std::move(dialog);
  // An empty list covers a cancelled dialog, one that could not be shown and a pick that is not a
  // local file; the caller gets nullopt for all three.
  if (picked.isEmpty()) co_return std::nullopt;
  co_return picked.first();
}

QCoro::Task<std::optional<QString>> DesktopShareUi::pickOpenFile(QString groupLabel, QStringList extensions) {
  QStringList patterns;
  // Extensions come without a dot: label "Image" with png and jpg gives "Image (*.png *.jpg)" and
  // the kind "open:png,jpg". The order counts, as jpg before png would remember another folder.
  for (const auto& extension : extensions) patterns << u"*."_s + extension;
  // Each kind of file opened remembers its own folder.
  auto dialog = runDialog(false, QString(), {groupLabel + u" ("_s + patterns.join(u' ') + u')'},
                          u"open:"_s + extensions.join(u','));
  co_return co_await std::move(dialog);
}

QCoro::Task<std::optional<QString>> DesktopShareUi::pickSaveFile(QString proposedName) {
  auto dialog = runDialog(true, proposedName, {}, u"save"_s);
  co_return co_await std::move(dialog);
}

void DesktopShareUi::showSnackBar(QString text, double durationSeconds, int delayMs, bool isError,
                                  std::optional<SnackAction> action) {
  // Stored before the signal, so a handler that runs it at once finds the new action. A bar
  // without an action clears the earlier one.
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
