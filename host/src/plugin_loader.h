#pragma once

#include <QByteArray>
#include <QList>
#include <QString>
#include <QStringList>

#include <functional>

class PluginHost;

// Finds plug-in shared libraries, opens them and calls their registration export once.
class PluginLoader {
public:
  struct PluginEntry {
    QString fileName;       // e.g. "libdocklatch_plugin.so"
    QByteArray exportName;  // e.g. "DocklatchPluginRegisterWithRegistrar"
  };
  struct Outcome {
    PluginEntry entry;
    QString path;  // where it was found; empty when it was not
    bool loaded = false;
    QString error;  // why it was not loaded
  };

  // The program's two plug-ins.
  static QList<PluginEntry> defaultPlugins();
  // Where plug-ins are looked for: the folder itself, then its "plugins" sub-folder.
  static QStringList searchDirs(const QString& dir);

  // Loads each plug-in from the first search folder that holds it. A plug-in that is
  // missing or fails is logged and skipped; the others load regardless. Libraries stay
  // loaded for the life of the process, since the host keeps their objects until exit.
  static QList<Outcome> load(PluginHost& host, const QString& dir, const QList<PluginEntry>& plugins);
  // The same load on the platform thread, where the plug-ins' handlers run, so the main thread
  // goes on meanwhile; a call to a plug-in sent after this is queued behind the load and finds
  // its handler. `done` runs on the main thread once the load is over (not at all when the host
  // is not running). False when the host is not running.
  static bool loadOnPlatformThread(PluginHost& host, const QString& dir, const QList<PluginEntry>& plugins,
                                   std::function<void(const QList<Outcome>&)> done);
};
