/*
 * Looks a text up by its id, passed as UTF-8.
 */
#include "data/info/info_tr.h"

#include <QCoreApplication>

QString infoTr(const QString& key) { return qtTrId(key.toUtf8().constData()); }
