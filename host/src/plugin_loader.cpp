/*
 * Turns pairs of library file name and export name into registered plug-ins: an entry is looked up
 * on disk, opened, and its export resolved and passed to the host to run. Whatever stage an entry
 * stops at, it yields one outcome, in list order, so callers can match results to requests. The
 * work runs either on the calling thread or as one task posted to the platform thread, whose
 * outcomes are queued back to the host's thread.
 */
#include "plugin_loader.h"

#include "host_log.h"
#include "plugin_host.h"

#include <QDir>
#include <QFileInfo>
#include <QLibrary>
#include <QMetaObject>

using namespace Qt::StringLiterals;

QList<PluginLoader::PluginEntry> PluginLoader::defaultPlugins() {
  return {
      {u"libpixelmill_windows_plugin.so"_s, QByteArrayLiteral("PixelmillWindowsPluginRegisterWithRegistrar")},
      {u"libdocklatch_plugin.so"_s, QByteArrayLiteral("DocklatchPluginRegisterWithRegistrar")},
  };
}

QStringList PluginLoader::searchDirs(const QString& dir) { return {dir, QDir(dir).filePath(u"plugins"_s)}; }

QList<PluginLoader::Outcome> PluginLoader::load(PluginHost& host, const QString& dir,
                                                const QList<PluginEntry>& plugins) {
  QList<Outcome> outcomes;
  for (const PluginEntry& entry : plugins) {
    Outcome outcome{entry, {}, false, {}};
    for (const QString& folder : searchDirs(dir)) {
      const QFileInfo candidate(QDir(folder).filePath(entry.fileName));
      // A directory of that name does not count. The first match ends the search, so when that
      // copy fails to open, the one in "plugins" is not tried.
      if (candidate.isFile()) {
        outcome.path = candidate.absoluteFilePath();
        break;
      }
    }
    if (outcome.path.isEmpty()) {
      outcome.error = u"not found"_s;
    } else {
      // QLibrary's destructor leaves the library loaded, as the host needs until exit.
      QLibrary library(outcome.path);
      const bool opened = library.load();
      // The cast checks nothing: an export named in the list must have exactly the RegisterFn
      // signature.
      const auto registerFn =
          opened ? reinterpret_cast<PluginHost::RegisterFn>(library.resolve(entry.exportName.constData())) : nullptr;
      if (!opened) {
        outcome.error = library.errorString();
      } else if (!registerFn) {
        outcome.error = u"the export %1 is missing"_s.arg(QString::fromLatin1(entry.exportName));
      } else if (!host.registerPlugin(QFileInfo(outcome.path).completeBaseName(), registerFn)) {
        // The host knows the plug-in by its file name without the last suffix:
        // "libdocklatch_plugin.so" registers as "libdocklatch_plugin".
        outcome.error = u"registration failed"_s;
      } else {
        outcome.loaded = true;
      }
    }
    if (!outcome.loaded) {
      hostWarning(
          u"The plug-in %1 was not loaded (%2); the program runs without it"_s.arg(entry.fileName, outcome.error));
    }
    outcomes.append(outcome);
  }
  return outcomes;
}

bool PluginLoader::loadOnPlatformThread(PluginHost& host, const QString& dir, const QList<PluginEntry>& plugins,
                                        std::function<void(const QList<Outcome>&)> done) {
  // The folder and list are captured by value because the caller may return before this runs.
  return host.platformThread().post([&host, dir, plugins, done = std::move(done)] {
    const QList<Outcome> outcomes = load(host, dir, plugins);
    // The host outlives its platform thread's work: stopping the thread drops this call if it
    // has not run yet.
    if (done) QMetaObject::invokeMethod(&host, [done, outcomes] { done(outcomes); }, Qt::QueuedConnection);
  });
}
