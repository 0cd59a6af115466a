#pragma once

#include "functionality/share/i_share_ui.h"

#include <QObject>
#include <QString>

// The share side of the screen on this desktop: the program's file dialogs (DesktopFileDialog),
// the clipboard, and the file manager for "show in folder". Snack bars and the loading dialog
// are asked for by signal, for the dialog kit to show.
class DesktopShareUi : public QObject, public IShareUi {
  Q_OBJECT

public:
  explicit DesktopShareUi(QObject* parent = nullptr);

  QCoro::Task<std::optional<QString>> pickOpenFile(QString groupLabel, QStringList extensions) override;
  QCoro::Task<std::optional<QString>> pickSaveFile(QString proposedName) override;
  void showLoadDialog() override { Q_EMIT loadDialogRequested(true); }
  void closeLoadDialog() override { Q_EMIT loadDialogRequested(false); }
  void showSnackBar(QString text, double durationSeconds, int delayMs, bool isError,
                    std::optional<SnackAction> action) override;
  void setClipboardText(QString text) override;
  void showInFolder(QString path) override;

  // Runs the action of the last snack bar that had one (its button was pressed).
  Q_INVOKABLE void runSnackAction();

Q_SIGNALS:
  void loadDialogRequested(bool shown);
  // actionLabel is empty for a snack bar without a button.
  void snackBarRequested(const QString& text, double durationSeconds, int delayMs, bool isError,
                         const QString& actionLabel);

private:
  // Shows one file dialog and gives the chosen path, or none.
  QCoro::Task<std::optional<QString>> runDialog(bool save, QString proposedName, QStringList nameFilters, QString kind);

  std::optional<SnackAction> m_action;
};
