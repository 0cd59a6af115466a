#pragma once

#include <QCoroTask>
#include <QString>
#include <QStringList>

// The program's file dialogs on this desktop. A QtWidgets file dialog: the platform's own
// dialog where the platform theme offers one (GTK, the desktop portal), Qt's dialog
// otherwise. It is shown without a nested event loop, so the program keeps running while it
// is open. Needs a QApplication; without one nothing is shown and nothing is picked.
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
