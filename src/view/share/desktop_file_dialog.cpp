#include "view/share/desktop_file_dialog.h"

#include "data/settings/kv_data.h"

#include <QCoroSignal>
#include <QDir>
#include <QFileInfo>
#include <QGuiApplication>
#include <QPointer>
#include <QQmlComponent>
#include <QQmlEngine>
#include <QQuickItem>
#include <QQuickWindow>
#include <QStandardPaths>
#include <QUrl>

#include <utility>

using namespace Qt::StringLiterals;

namespace DesktopFileDialog {

namespace {

// FileDialog.fileMode of QtQuick.Dialogs.
enum QmlFileMode { kOpenFile = 0, kOpenFiles = 1, kSaveFile = 2 };
// Popup.CloseOnEscape of QtQuick.Controls.
constexpr int kCloseOnEscape = 0x10;

// The engine of a window's QML: the window's own, or that of the items it shows (a window
// made in C++ around loaded items).
QQmlEngine* engineOf(QQuickWindow* window) {
  if (QQmlEngine* engine = qmlEngine(window)) return engine;
  const QList<QQuickItem*> items = window->contentItem()->childItems();
  for (QQuickItem* item : items)
    if (QQmlEngine* engine = qmlEngine(item)) return engine;
  return nullptr;
}

// The dialog's one answer: accepted, rejected or gone.
class DialogAnswer : public QObject {
  Q_OBJECT
public:
  using QObject::QObject;
  [[nodiscard]] bool accepted() const { return m_accepted; }

Q_SIGNALS:
  void answered();

public Q_SLOTS:
  void accept() { finish(true); }
  void reject() { finish(false); }

private:
  void finish(bool accepted) {
    if (std::exchange(m_done, true)) return;
    m_accepted = accepted;
    Q_EMIT answered();
  }
  bool m_done = false;
  bool m_accepted = false;
};

FolderMemory& folderMemory() {
  static FolderMemory memory;
  return memory;
}

void logUnavailable(const QString& why) {
  // The drawn dialog stands in; the console (and the log's framework hook) hears why.
  qWarning("file_dialog_unavailable: %s", qUtf8Printable(why));
}

// The local file a picked address names; empty for anything else. Qt Quick's own dialog of
// Qt 6.4 gives a name typed to save as a bare absolute path, without the "file" scheme.
QString localPath(const QUrl& url) {
  if (url.isLocalFile()) return url.toLocalFile();
  if (url.scheme().isEmpty() && url.host().isEmpty()) {
    const QString path = url.path(QUrl::FullyDecoded);
    if (QDir::isAbsolutePath(path)) return QDir::cleanPath(path);
  }
  return {};
}

// The window a dialog opens over: the focused window of the program's QML, else the first
// shown one.
QQuickWindow* hostWindow() {
  if (auto* focused = qobject_cast<QQuickWindow*>(QGuiApplication::focusWindow()); focused && engineOf(focused))
    return focused;
  const QList<QWindow*> windows = QGuiApplication::topLevelWindows();
  for (QWindow* window : windows) {
    auto* quick = qobject_cast<QQuickWindow*>(window);
    if (quick && quick->isVisible() && engineOf(quick)) return quick;
  }
  return nullptr;
}

// Selects the file the dialog's name field names, in the folder the dialog shows.
class NameFollower : public QObject {
  Q_OBJECT
public:
  NameFollower(QQuickItem* field, QPointer<QObject> dialog) : QObject(field), m_field(field), m_dialog(dialog) {}

public Q_SLOTS:
  void follow() {
    if (!m_dialog) return;
    const QString name = m_field->property("text").toString().trimmed();
    const QString folder = localPath(m_dialog->property("currentFolder").toUrl());
    const bool plain = !name.isEmpty() && !name.contains(u'/') && name != u"."_s && name != u".."_s;
    m_dialog->setProperty("selectedFile", plain && !folder.isEmpty() ? QUrl::fromLocalFile(folder + u'/' + name) : QUrl());
  }

private:
  QQuickItem* m_field;
  QPointer<QObject> m_dialog;
};

// Qt Quick's own dialog of Qt 6.4 opens as a pop-up that lets the page beneath take clicks, and
// a click beside it closes it: it is made modal, as a system dialog is, closing on Escape only.
// Its name field tells the dialog of a typed name only at Enter, so in a folder with no file to
// select its save button stayed disabled while a name stood in the field: every change of the
// field now selects that name. A platform dialog is a window of its own and has no such pop-up.
void holdInput(QQuickWindow& window, bool saving) {
  const QList<QObject*> objects = window.findChildren<QObject*>();
  for (QObject* object : objects) {
    if (!object->inherits("QQuickFileDialogImpl") || !object->property("visible").toBool()) continue;
    object->setProperty("modal", true);
    object->setProperty("closePolicy", kCloseOnEscape);
    auto* field = object->findChild<QQuickItem*>(u"fileNameTextField"_s);
    if (!saving || !field || field->property("slNameFollowed").toBool()) continue;
    field->setProperty("slNameFollowed", true);
    QPointer<QObject> impl = object;
    QObject::connect(field, SIGNAL(textChanged()), new NameFollower(field, impl), SLOT(follow()));
  }
}

}  // namespace

void setFolderMemory(FolderMemory memory) { folderMemory() = std::move(memory); }

FolderMemory folderMemoryIn(KVData& preferences) {
  return {[&preferences](const QString& kind) { return preferences.fileDialogFolder(kind); },
          [&preferences](const QString& kind, const QString& folder) { preferences.setFileDialogFolder(kind, folder); }};
}

QString startFolder(const Request& request) {
  if (!request.folder.isEmpty()) return request.folder;
  const FolderMemory& memory = folderMemory();
  if (memory.read && !request.kind.isEmpty()) {
    const QString last = memory.read(request.kind);
    if (!last.isEmpty() && QFileInfo(last).isDir()) return last;
  }
  const QString documents = QStandardPaths::writableLocation(QStandardPaths::DocumentsLocation);
  if (!documents.isEmpty() && QFileInfo(documents).isDir()) return documents;
  return QDir::homePath();
}

QCoro::Task<QStringList> run(Request request) {
  QPointer<QQuickWindow> window = hostWindow();
  QQmlEngine* engine = window ? engineOf(window) : nullptr;
  if (!engine) {
    logUnavailable(u"no window"_s);
    co_return QStringList();
  }
  const QString folder = startFolder(request);
  QVariantMap properties{{u"parentWindow"_s, QVariant::fromValue(static_cast<QWindow*>(window.data()))},
                         {u"currentFolder"_s, QUrl::fromLocalFile(folder)}};
  switch (request.mode) {
  case Mode::openOne: properties.insert(u"fileMode"_s, int(kOpenFile)); break;
  case Mode::openMany: properties.insert(u"fileMode"_s, int(kOpenFiles)); break;
  case Mode::save: properties.insert(u"fileMode"_s, int(kSaveFile)); break;
  }
  // In the program's language; Qt Quick's own dialog would otherwise say "Open" even to save.
  properties.insert(u"acceptLabel"_s, request.mode == Mode::save ? qtTrId("保存") : qtTrId("打开"));
  properties.insert(u"rejectLabel"_s, qtTrId("取消"));
  if (!request.title.isEmpty()) properties.insert(u"title"_s, request.title);
  if (!request.nameFilters.isEmpty()) properties.insert(u"nameFilters"_s, request.nameFilters);
  if (!request.proposedName.isEmpty())
    properties.insert(u"selectedFile"_s, QUrl::fromLocalFile(folder + u'/' + request.proposedName));

  // The dialog module loads here, at the first dialog.
  QQmlComponent component(engine);
  component.setData("import QtQuick.Dialogs\nFileDialog {}\n", QUrl());
  QPointer<QObject> dialog = component.createWithInitialProperties(properties);
  if (!dialog) {
    logUnavailable(component.errorString().trimmed());
    co_return QStringList();
  }
  QQmlEngine::setObjectOwnership(dialog, QQmlEngine::CppOwnership);
  DialogAnswer answer;
  QObject::connect(dialog, SIGNAL(accepted()), &answer, SLOT(accept()));
  QObject::connect(dialog, SIGNAL(rejected()), &answer, SLOT(reject()));
  // The window closed (or the engine went) while it was open: nothing was picked.
  QObject::connect(dialog, SIGNAL(destroyed()), &answer, SLOT(reject()));
  auto answered = qCoro(&answer, &DialogAnswer::answered);
  QMetaObject::invokeMethod(dialog, "open");
  if (window) holdInput(*window, request.mode == Mode::save);
  co_await std::move(answered);
  QStringList paths;
  if (dialog && answer.accepted()) {
    QList<QUrl> urls = dialog->property("selectedFiles").value<QList<QUrl>>();
    if (urls.isEmpty() || request.mode != Mode::openMany) urls = {dialog->property("selectedFile").toUrl()};
    for (const QUrl& url : std::as_const(urls)) {
      const QString path = localPath(url);
      if (!path.isEmpty()) paths << path;
    }
  }
  if (dialog) dialog->deleteLater();
  if (const FolderMemory& memory = folderMemory(); !paths.isEmpty() && memory.write && !request.kind.isEmpty())
    memory.write(request.kind, QFileInfo(paths.first()).absolutePath());
  co_return paths;
}

}  // namespace DesktopFileDialog

#include "desktop_file_dialog.moc"
