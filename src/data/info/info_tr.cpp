#include "data/info/info_tr.h"

QString infoTr(const QString& key) { return key; }
