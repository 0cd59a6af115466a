#pragma once

#include <QVariant>

#include <optional>

// What a closed dialog hands its caller, read the same way whichever side closed it. A QML
// close passes its value through a QVariant parameter, which carries a script object as a
// QJSValue and a whole number as an int: callers reading a map or a double would see none.
namespace dialog_result {
// The value as plain data: a script object becomes a QVariantMap, an array a QVariantList.
QVariant plain(const QVariant& result);
// Any number (int, double, ...) as a double; none for anything else.
std::optional<double> number(const QVariant& result);
}  // namespace dialog_result
