#pragma once

#include "base/service/service_interface.h"

#include <QCoroTask>
#include <QString>
#include <QStringList>

#include <functional>
#include <optional>

// What sharing and recipe files ask of the screen: file dialogs, the loading dialog, snack
// bars, the clipboard and the file manager. The UI library implements it; tests fake it.
class IShareUi : public ServiceInterface<IShareUi> {
public:
  // An action button on a snack bar.
  struct SnackAction {
    QString label;
    std::function<void()> run;
  };

  virtual ~IShareUi() = default;
  // A file-open dialog with one type group (label, extensions without dots); none when
  // cancelled.
  virtual QCoro::Task<std::optional<QString>> pickOpenFile(QString groupLabel, QStringList extensions) = 0;
  // The save dialog proposing the name; the picked path, or none when cancelled.
  virtual QCoro::Task<std::optional<QString>> pickSaveFile(QString proposedName) = 0;
  // The modal loading dialog with a cancel button (which only closes it).
  virtual void showLoadDialog() = 0;
  virtual void closeLoadDialog() = 0;
  // Shows the text for durationSeconds after delayMs; isError picks the error style.
  virtual void showSnackBar(QString text, double durationSeconds, int delayMs, bool isError = false,
                            std::optional<SnackAction> action = std::nullopt) = 0;
  virtual void setClipboardText(QString text) = 0;
  // Opens the desktop's file manager on the folder of the file.
  virtual void showInFolder(QString path) = 0;
};
