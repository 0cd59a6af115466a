#pragma once

#include "base/json/json_util.h"

#include <QList>
#include <QString>

// Reads the JSON of a page's structured-data scripts the way browsers' structured-data readers
// do: raw line breaks and tabs inside strings, unknown escapes, trailing commas, comments,
// HTML comment or CDATA wrappers and several values one after another in one script are
// accepted. Text that still does not decode gives nothing.
namespace RecipeLenientJson {
// The values of one script's text, in order. RecipePageTooComplex when it nests too deep.
QList<OrderedJson> parseAll(const QString& text);
// The text repaired into strict JSON values, one text per top-level value (for tests and the
// benchmark; parseAll tries the text as it is first).
QStringList repair(QStringView text);
}  // namespace RecipeLenientJson
