#pragma once

#include <QJSValue>
#include <QString>
#include <QVariant>
#include <QVariantMap>

#include <optional>

// The group picker's answer: a group's name, no group ("清除"), or nothing (closed). It is a
// map {none: bool, name: text} so that a group that happens to be named like the "no group"
// label is still that group.
namespace inventory_group_choice {

inline QVariantMap named(const QString& name) {
  return {{QStringLiteral("none"), false}, {QStringLiteral("name"), name}};
}
inline QVariantMap noGroup() { return {{QStringLiteral("none"), true}, {QStringLiteral("name"), QString()}}; }

// Outer none: the picker was closed without a choice; inner none: no group.
inline std::optional<std::optional<QString>> read(const QVariant& answer) {
  const QVariant result = answer.typeId() == qMetaTypeId<QJSValue>() ? answer.value<QJSValue>().toVariant() : answer;
  if (result.typeId() != QMetaType::QVariantMap) return std::nullopt;
  const QVariantMap m = result.toMap();
  if (m.value(QStringLiteral("none")).toBool()) return std::optional<QString>();
  const QString name = m.value(QStringLiteral("name")).toString();
  if (name.isEmpty()) return std::nullopt;
  return std::optional<QString>(name);
}

}  // namespace inventory_group_choice
