/*
 * Prepares the process for Qt WebEngine and reports whether it could start; both functions test
 * the effective user and share the sandbox variable.
 */
#include "base/util/web_engine_process.h"

#include <QCoreApplication>

#include <unistd.h>

using namespace Qt::StringLiterals;

namespace web_engine_process {

void prepare(int argc, char** argv) {
  QByteArray platform = qgetenv("QT_QPA_PLATFORM");
  // There is no break, so the last "-platform" wins, and one without a following value is ignored.
  for (int i = 1; i + 1 < argc; ++i) {
    if (qstrcmp(argv[i], "-platform") == 0) platform = argv[i + 1];
  }
  const bool shown = !platform.startsWith("offscreen") && !platform.startsWith("minimal");
  if (shown) QCoreApplication::setAttribute(Qt::AA_ShareOpenGLContexts);
  if (::geteuid() == 0) qputenv("QTWEBENGINE_DISABLE_SANDBOX", "1");
}

std::optional<QString> sandboxRefusal() {
  if (::geteuid() == 0 && qEnvironmentVariableIntValue("QTWEBENGINE_DISABLE_SANDBOX") != 1)
    return u"Qt WebEngine does not run as root with its sandbox"_s;
  return std::nullopt;
}

}  // namespace web_engine_process
