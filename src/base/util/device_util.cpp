/*
 * Puts plain text on the clipboard of the running GUI application and reports a fixed platform
 * code.
 */
#include "base/util/device_util.h"

#include <QClipboard>
#include <QGuiApplication>

using namespace Qt::StringLiterals;

namespace device_util {

void writeClipboardData(const QString& text) {
  if (auto* clipboard = QGuiApplication::clipboard()) clipboard->setText(text);
}

QString getPlatformName() { return u"win"_s; }

}  // namespace device_util
