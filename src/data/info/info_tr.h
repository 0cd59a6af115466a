#pragma once

#include <QString>

// The one place where the records look up user-visible texts; the Simplified-Chinese source
// text is the key. Until the translation tables are plugged in it answers the key itself.
QString infoTr(const QString& key);
