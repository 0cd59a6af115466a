#pragma once

#include "recipe_db_v1_to_v2/v1_records.h"

#include <QByteArray>
#include <QCoroTask>
#include <QList>
#include <QObject>
#include <QPointer>

struct RecipeInfo;

// The developer tool over a dump of version-1 recipes: converts every recipe of the dump
// and shares them as one recipe file.
namespace V1Help {
std::optional<v1::SyncRecipe> fromMap(const OrderedJson& map);
// The dump must be a JSON array; elements that are not objects and empty objects are
// skipped. Conversion failures reach the caller.
QList<RecipeInfo> convertDump(const QByteArray& json);
// Reads the dump file, converts it and shares the recipe file; a run that fails shares
// nothing (the failure reaches the caller).
QCoro::Task<void> aa(QString dumpPath, QPointer<QObject> context);
}  // namespace V1Help
