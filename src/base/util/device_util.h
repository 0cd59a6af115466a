#pragma once

#include <QString>

// The clipboard and the platform code sent with server requests. Text measuring lives with
// the views.
namespace device_util {
// Puts the text on the system clipboard as plain text (needs a GUI application).
void writeClipboardData(const QString& text);
// The platform code the server accepts: "win" (the server knows no other desktop code).
QString getPlatformName();
}  // namespace device_util
