#pragma once

#include "controller/holder_context.h"
#include "data/info/kept_json_list.h"

#include <QString>
#include <QStringList>

#include <optional>

// A list stored whole as one JSON text (shopping list, meal times, pantry groups). Entries
// that cannot be read are kept raw in place; a stored text that cannot be read at all marks
// the list damaged: it shows as empty and is never written over, so a damaged value cannot
// turn into an empty list that then syncs.
template <typename T> class StoredWholeList {
public:
  // Reads the stored text; what names the list in the log.
  template <typename Read> void read(const std::optional<QString>& text, Read reader, const QString& what) {
    QStringList errors;
    m_list = KeptJsonList<T>::fromText(text, reader, [&](const QString& e) { errors << e; });
    m_damaged = text && !text->isEmpty() && m_list.isEmpty() && !errors.isEmpty();
    if (m_damaged) HolderContext::logError(what + QStringLiteral(" unreadable, kept as stored"), errors.join(u'\n'));
  }
  [[nodiscard]] bool isDamaged() const { return m_damaged; }
  [[nodiscard]] QList<T> values() const { return m_list.values(); }
  // The text to store for these values; none while the stored text is damaged.
  [[nodiscard]] std::optional<QString> textFor(const QList<T>& values) {
    if (m_damaged) return std::nullopt;
    m_list.setValues(values);
    return m_list.toJsonText();
  }

private:
  KeptJsonList<T> m_list;
  bool m_damaged = false;
};
