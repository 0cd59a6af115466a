#pragma once

#include <QCoroTask>
#include <QString>
#include <QStringList>

// The program's file dialogs on this desktop: Qt Quick's file dialog, which is the platform's
// own dialog where the platform theme offers one (GTK, the desktop portal) and Qt Quick's drawn
// dialog inside the program's window otherwise. It is shown without a nested event loop, so the
// program keeps running while it is open. Made at the first dialog: its module loads then, not
// at start. Without a window of the program's QML nothing is shown and nothing is picked.
namespace DesktopFileDialog {

enum class Mode { openOne, openMany, save };

struct Request {
  Mode mode = Mode::openOne;
  QString title;
  QStringList nameFilters;  // "label (*.a *.b)"; empty: every file
  QString folder;           // where it starts; empty: the Documents folder
  QString proposedName;     // save: the name offered
};

// The picked paths (local files only); empty when cancelled.
QCoro::Task<QStringList> run(Request request);

}  // namespace DesktopFileDialog
