#pragma once

#include <QString>

// The one place where the records look up user-visible texts; the Simplified-Chinese source
// text is the key of the installed id-based tables (the key itself when no table holds it).
QString infoTr(const QString& key);
