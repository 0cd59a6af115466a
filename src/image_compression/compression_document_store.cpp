/*
 * Keeps JSON as text in SQLite tables and parses it again on reading. A store's table must exist,
 * through ensureStore, before its first read or write, because the statements name it directly and
 * SQLite fails on a missing table. Writes commit one by one unless they are made inside a
 * transaction.
 */
#include "image_compression/compression_document_store.h"

#include <SQLiteCpp/Statement.h>
#include <SQLiteCpp/Transaction.h>

#include <QRegularExpression>

#include <stdexcept>

CompressionDocumentStore::CompressionDocumentStore(const QString& filePath)
    : m_db(std::make_unique<SQLite::Database>(filePath.toStdString(), SQLite::OPEN_READWRITE | SQLite::OPEN_CREATE)) {
  m_db->exec("PRAGMA journal_mode=WAL");
  m_db->exec("PRAGMA synchronous=NORMAL");
}

QString CompressionDocumentStore::table(const QString& store) {
  // Table names are built from constants; anything else is a program error.
  static const QRegularExpression plain(u"^[a-z_]+$"_s);
  // SQL parameters cannot stand for table names, so the name is joined into the statement text and
  // must pass this check first: "jobs" becomes "store_jobs", while "Jobs" or "a b" throws.
  if (!plain.match(store).hasMatch()) throw std::invalid_argument("bad store name");
  return u"store_"_s + store;
}

void CompressionDocumentStore::ensureStore(const QString& store) {
  m_db->exec(QString(u"CREATE TABLE IF NOT EXISTS "_s + table(store) +
                     u" (key TEXT PRIMARY KEY NOT NULL, value TEXT NOT NULL)"_s)
                 .toStdString());
}

std::optional<OrderedJson> CompressionDocumentStore::get(const QString& store, const QString& key) const {
  SQLite::Statement q(*m_db, QString(u"SELECT value FROM "_s + table(store) + u" WHERE key = ?"_s).toStdString());
  q.bind(1, key.toStdString());
  if (!q.executeStep()) return std::nullopt;
  // Text that is not JSON throws JsonFormatError here, whereas all() turns it into null.
  return Json::parse(QByteArray::fromStdString(q.getColumn(0).getString()));
}

std::vector<std::pair<QString, OrderedJson>> CompressionDocumentStore::all(const QString& store) const {
  SQLite::Statement q(*m_db, QString(u"SELECT key, value FROM "_s + table(store) + u" ORDER BY key"_s).toStdString());
  std::vector<std::pair<QString, OrderedJson>> out;
  while (q.executeStep()) {
    OrderedJson value;
    try {
      value = Json::parse(QByteArray::fromStdString(q.getColumn(1).getString()));
    } catch (const JsonFormatError&) {
      value = nullptr;
    }
    out.emplace_back(QString::fromStdString(q.getColumn(0).getString()), std::move(value));
  }
  return out;
}

void CompressionDocumentStore::put(const QString& store, const QString& key, const OrderedJson& value) {
  SQLite::Statement q(
      *m_db, QString(u"INSERT OR REPLACE INTO "_s + table(store) + u" (key, value) VALUES (?, ?)"_s).toStdString());
  q.bind(1, key.toStdString());
  q.bind(2, value.dump());
  q.exec();
}

void CompressionDocumentStore::transaction(const std::function<void()>& fn) {
  SQLite::Transaction tx(*m_db);
  // If fn throws, the commit is skipped and the destructor of tx rolls back. fn must not call
  // transaction() itself, because SQLite refuses a BEGIN inside an open transaction.
  fn();
  tx.commit();
}
