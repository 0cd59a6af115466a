#pragma once

#include <QByteArray>
#include <QList>
#include <QObject>

class PluginHost;
class SingleInstanceRelay;

// The files later starts hand over reach the program as WM_COPYDATA through the file-open
// plug-in. The plug-ins load after the first frame, so a path handed over before then waits
// here instead of finding no one, and goes on once they are loaded.
class HandedFiles {
public:
  HandedFiles(SingleInstanceRelay& relay, PluginHost& host);

  // The plug-ins are loaded: the waiting paths go on, in the order they came, and later ones
  // go straight through.
  void pluginsLoaded();

private:
  void post(const QByteArray& path);

  PluginHost& m_host;
  QObject m_context;  // ends the relay's connection with this object
  bool m_loaded = false;
  QList<QByteArray> m_waiting;
};
