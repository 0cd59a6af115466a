#pragma once

#include "base/json/json_util.h"

#include <QString>

using namespace Qt::StringLiterals;

#include <SQLiteCpp/Database.h>

#include <functional>
#include <memory>
#include <optional>
#include <vector>

// A small embedded document store: one SQLite file holding named stores (one table each)
// of JSON documents by text key. Store names come from the program's constants only.
class CompressionDocumentStore {
public:
  // Opens or creates the file; throws SQLite::Exception on failure.
  explicit CompressionDocumentStore(const QString& filePath);

  void ensureStore(const QString& store);
  [[nodiscard]] std::optional<OrderedJson> get(const QString& store, const QString& key) const;
  // Every document of a store, in key order; a document whose text is not JSON is given as
  // a null value so the caller can report it.
  [[nodiscard]] std::vector<std::pair<QString, OrderedJson>> all(const QString& store) const;
  void put(const QString& store, const QString& key, const OrderedJson& value);
  // Runs fn in one transaction: all of its writes stay, or none.
  void transaction(const std::function<void()>& fn);

private:
  static QString table(const QString& store);
  std::unique_ptr<SQLite::Database> m_db;
};
