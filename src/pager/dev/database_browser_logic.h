#pragma once

#include <QtQml/qqmlregistration.h>
#include <QObject>
#include <QStringList>
#include <QVariantList>

#include <memory>

namespace SQLite {
class Database;
}

// Pages through the tables of a database file over its own read-only connection (nothing
// it runs can write); the values of a "token" column are never shown.
class DatabaseBrowserLogic : public QObject {
  Q_OBJECT
  QML_ELEMENT
  Q_PROPERTY(QString path READ path WRITE setPath NOTIFY changed)
  Q_PROPERTY(QString error READ error NOTIFY changed)
  Q_PROPERTY(QStringList tables READ tables NOTIFY changed)
  Q_PROPERTY(QString table READ table NOTIFY changed)
  Q_PROPERTY(QStringList columns READ columns NOTIFY changed)
  Q_PROPERTY(QVariantList rows READ rows NOTIFY changed)
  Q_PROPERTY(int page READ page NOTIFY changed)
  Q_PROPERTY(int pageCount READ pageCount NOTIFY changed)
  Q_PROPERTY(qint64 rowCount READ rowCount NOTIFY changed)
public:
  static constexpr int kPageSize = 50;
  static constexpr QLatin1StringView kMask{"••••••"};

  explicit DatabaseBrowserLogic(QObject* parent = nullptr);
  ~DatabaseBrowserLogic() override;

  [[nodiscard]] QString path() const { return m_path; }
  void setPath(const QString& path);
  [[nodiscard]] QString error() const { return m_error; }
  [[nodiscard]] QStringList tables() const { return m_tables; }
  [[nodiscard]] QString table() const { return m_table; }
  [[nodiscard]] QStringList columns() const { return m_columns; }
  // One list of texts per row of the current page.
  [[nodiscard]] QVariantList rows() const { return m_rows; }
  [[nodiscard]] int page() const { return m_page; }
  [[nodiscard]] int pageCount() const;
  [[nodiscard]] qint64 rowCount() const { return m_rowCount; }

  Q_INVOKABLE void selectTable(const QString& table);
  Q_INVOKABLE void showPage(int page);
  // The connection, for checking that it refuses writes.
  [[nodiscard]] SQLite::Database* connection() const { return m_db.get(); }

Q_SIGNALS:
  void changed();

private:
  void load();

  QString m_path;
  QString m_error;
  std::unique_ptr<SQLite::Database> m_db;
  QStringList m_tables;
  QString m_table;
  QStringList m_columns;
  QVariantList m_rows;
  int m_page = 0;
  qint64 m_rowCount = 0;
};
