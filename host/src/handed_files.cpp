/*
 * Paths from the relay queue up until pluginsLoaded() runs, which flushes them to the plug-in host
 * and lets later ones pass at once.
 */
#include "handed_files.h"

#include "plugin_host.h"
#include "single_instance_relay.h"

#include <utility>

HandedFiles::HandedFiles(SingleInstanceRelay& relay, PluginHost& host) : m_host(host) {
  QObject::connect(&relay, &SingleInstanceRelay::pathReceived, &m_context, [this](const QByteArray& path) {
    if (!m_loaded) {
      m_waiting.append(path);
      return;
    }
    post(path);
  });
}

void HandedFiles::pluginsLoaded() {
  m_loaded = true;
  // The list is emptied before posting, so a second call sends nothing twice.
  const QList<QByteArray> waiting = std::exchange(m_waiting, {});
  for (const QByteArray& path : waiting) post(path);
}

void HandedFiles::post(const QByteArray& path) {
  m_host.postCopyData(path + '\0');  // WM_COPYDATA carries the path NUL-terminated
}
