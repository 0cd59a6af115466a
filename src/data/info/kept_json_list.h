#pragma once

#include "base/json/json_util.h"

#include <QList>
#include <QString>

#include <functional>
#include <optional>

// A JSON list that is stored and saved whole (meal times, pantry groups, shopping list),
// read leniently: an entry that cannot be read is kept as its raw JSON and written back
// unchanged in its place, so saving the list never loses it.
template <typename T> class KeptJsonList {
public:
  struct Entry {
    std::optional<T> value;  // the readable entry
    OrderedJson raw;         // the unreadable entry as it was, when value is none
  };
  // Reports an entry that could not be read (its error text).
  using OnError = std::function<void(const QString& error)>;

  KeptJsonList() = default;
  explicit KeptJsonList(const QList<T>& values) { setValues(values); }

  // Reads a JSON array text: each object becomes a T through read (which throws on an
  // unreadable object); elements that fail, and elements that are not objects, are kept
  // raw. Invalid JSON or a top level that is not an array gives an empty list. Errors are
  // reported through onError and never thrown.
  template <typename Read>
  static KeptJsonList fromText(const std::optional<QString>& text, Read read, const OnError& onError) {
    KeptJsonList list;
    if (!text || text->isEmpty()) return list;
    OrderedJson value;
    try {
      value = Json::parse(*text);
    } catch (const std::exception& e) {
      if (onError) onError(QString::fromUtf8(e.what()));
      return list;
    }
    if (!value.is_array()) {
      if (onError) onError(QStringLiteral("not a JSON array"));
      return list;
    }
    for (const auto& element : value) {
      Entry entry;
      if (element.is_object()) {
        try {
          entry.value = read(element);
        } catch (const std::exception& e) {
          if (onError) onError(QString::fromUtf8(e.what()));
        }
      }
      if (!entry.value) entry.raw = element;
      list.m_entries << entry;
    }
    return list;
  }

  [[nodiscard]] const QList<Entry>& entries() const { return m_entries; }
  // The readable entries, in order.
  [[nodiscard]] QList<T> values() const {
    QList<T> out;
    for (const auto& e : m_entries) {
      if (e.value) out << *e.value;
    }
    return out;
  }
  [[nodiscard]] qsizetype unreadableCount() const {
    qsizetype n = 0;
    for (const auto& e : m_entries) n += e.value ? 0 : 1;
    return n;
  }
  [[nodiscard]] bool isEmpty() const { return m_entries.isEmpty(); }

  // Replaces the readable entries by values, in order. Each unreadable entry keeps its
  // position in the whole list; when the list got shorter, the rest follow at its end.
  void setValues(const QList<T>& values) {
    QList<Entry> next;
    qsizetype v = 0;
    for (const auto& e : m_entries) {
      if (!e.value) {
        next << e;
      } else if (v < values.size()) {
        next << Entry{values[v++], {}};
      }
    }
    for (; v < values.size(); ++v) next << Entry{values[v], {}};
    m_entries = next;
  }

  [[nodiscard]] OrderedJson toJson() const {
    OrderedJson arr = OrderedJson::array();
    for (const auto& e : m_entries) arr.push_back(e.value ? e.value->toJson() : e.raw);
    return arr;
  }
  [[nodiscard]] QString toJsonText() const { return Json::dump(toJson()); }

private:
  QList<Entry> m_entries;
};
