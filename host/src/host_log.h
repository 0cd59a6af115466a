#pragma once

#include <QString>

// Warnings of the host: through the program's logger when one is registered and we are on
// the main thread (the registry is not used from other threads), else through Qt's log.
void hostWarning(const QString& message);
