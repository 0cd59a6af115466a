#pragma once

#include <QCoroTask>
#include <QString>
#include <QStringList>

#include <functional>

class KVData;

// The program's file dialogs on this desktop: Qt Quick's file dialog, which is the platform's
// own dialog where the platform theme offers one (GTK, the desktop portal) and Qt Quick's drawn
// dialog inside the program's window otherwise. It is shown without a nested event loop, so the
// program keeps running while it is open. Made at the first dialog: its module loads then, not
// at start. Without a window of the program's QML nothing is shown and nothing is picked.
namespace DesktopFileDialog {

// Qt Quick's drawn dialog of Qt 6.4 takes one file, so openMany there picks one at a time.
enum class Mode { openOne, openMany, save };

struct Request {
  Mode mode = Mode::openOne;
  QString title;
  QStringList nameFilters;  // "label (*.a *.b)"; empty: every file
  QString folder;           // where it starts; empty: where this kind last picked (see startFolder)
  QString proposedName;     // save: the name offered
  QString kind;             // what is picked ("recipe_file", "picture", "save"): each remembers its folder
};

// Where each kind of dialog last picked from, kept by the program's settings across launches.
// Without one set, nothing is remembered.
struct FolderMemory {
  std::function<QString(const QString& kind)> read;
  std::function<void(const QString& kind, const QString& folder)> write;
};
void setFolderMemory(FolderMemory memory);
// The memory kept in the device's preferences.
[[nodiscard]] FolderMemory folderMemoryIn(KVData& preferences);

// Where a dialog of that request opens: its own folder, else the last folder its kind picked
// from (while it still exists), else the Documents folder when there is one, else the home folder.
[[nodiscard]] QString startFolder(const Request& request);

// The picked paths (local files only); empty when cancelled.
QCoro::Task<QStringList> run(Request request);

}  // namespace DesktopFileDialog
