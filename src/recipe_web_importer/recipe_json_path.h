#pragma once

#include "base/json/json_util.h"

#include <QString>
#include <QStringList>

#include <optional>

// The importer's JSON path dialect: "$.a.b", "list[2]", "list[*].name", "*", "\." inside keys.
// Lists are crossed without an index; "none" is std::nullopt (a JSON null counts as none).
namespace RecipeJsonPath {
std::optional<OrderedJson> read(const OrderedJson& value, const QString& path);
QStringList splitPath(const QString& path);
// Texts, numbers and booleans as texts, lists flattened, objects dropped.
QStringList flattenStrings(const std::optional<OrderedJson>& value);
// The text form of a scalar: integers without a point, other numbers in the shortest form.
QString scalarText(const OrderedJson& value);
// Makes a script object literal JSON: a bare `undefined` after ":", "[" or "," becomes null.
QString normalizeJsObjectLiteral(const QString& text);
}  // namespace RecipeJsonPath
