/*
 * Opens a SQLite file read-only, lists its tables and turns one page of the selected table into
 * text cells. Setting the path resets everything and selects the first table; selecting a table
 * counts its rows and goes to page 0; changing the page keeps that count. Both ways end in load,
 * which queries the page and signals the change. SQLite exceptions are caught and kept as the
 * error text.
 */
#include "pager/dev/database_browser_logic.h"

#include <SQLiteCpp/Database.h>
#include <SQLiteCpp/Statement.h>

#include <algorithm>

using namespace Qt::StringLiterals;

namespace {
// A table name as SQL names it; only names read from the database's own schema get here.
QString quotedName(const QString& name) { return QString(u"\""_s + QString(name).replace(u"\""_s, u"\"\""_s) + u"\""_s); }

QString cellText(const SQLite::Column& c) {
  if (c.isNull()) return u"null"_s;
  if (c.isBlob()) return u"<"_s + QString::number(c.getBytes()) + u" bytes>"_s;
  return QString::fromUtf8(c.getString().c_str());
}
}  // namespace

DatabaseBrowserLogic::DatabaseBrowserLogic(QObject* parent) : QObject(parent) {}

DatabaseBrowserLogic::~DatabaseBrowserLogic() = default;

void DatabaseBrowserLogic::setPath(const QString& path) {
  if (m_path == path) return;
  m_path = path;
  m_db.reset();
  m_tables.clear();
  m_table.clear();
  m_columns.clear();
  m_rows.clear();
  m_rowCount = 0;
  m_page = 0;
  m_error.clear();
  if (!m_path.isEmpty()) {
    try {
      m_db = std::make_unique<SQLite::Database>(m_path.toStdString(), SQLite::OPEN_READONLY);
      m_db->exec("PRAGMA query_only = ON");
      SQLite::Statement names(*m_db, "SELECT name FROM sqlite_master WHERE type = 'table' ORDER BY name");
      while (names.executeStep()) m_tables << QString::fromUtf8(names.getColumn(0).getString().c_str());
    } catch (const std::exception& e) {
      // Without a connection, selectTable and showPage return at once, so nothing queries a file
      // that failed to open.
      m_db.reset();
      m_error = QString::fromUtf8(e.what());
    }
  }
  Q_EMIT changed();
  if (!m_tables.isEmpty()) selectTable(m_tables.constFirst());
}

int DatabaseBrowserLogic::pageCount() const {
  // Rounds up: 101 rows give (101 + 49) / 50 = 3 pages. An empty table still has one page, which
  // keeps the upper bound of the clamp in showPage at 0 or more.
  return m_rowCount == 0 ? 1 : int((m_rowCount + kPageSize - 1) / kPageSize);
}

void DatabaseBrowserLogic::selectTable(const QString& table) {
  // Only tables of the schema: the name goes into the statement's text.
  if (!m_db || !m_tables.contains(table)) return;
  m_table = table;
  m_page = 0;
  try {
    // SQL cannot bind an identifier as a parameter, so the name is quoted into the text with its
    // inner quotes doubled: a"b becomes "a""b".
    SQLite::Statement count(*m_db, QString(u"SELECT COUNT(*) FROM "_s + quotedName(table)).toStdString());
    m_rowCount = count.executeStep() ? count.getColumn(0).getInt64() : 0;
  } catch (const std::exception& e) {
    m_rowCount = 0;
    m_error = QString::fromUtf8(e.what());
  }
  load();
}

void DatabaseBrowserLogic::showPage(int page) {
  if (!m_db || m_table.isEmpty()) return;
  m_page = std::clamp(page, 0, pageCount() - 1);
  load();
}

void DatabaseBrowserLogic::load() {
  m_columns.clear();
  m_rows.clear();
  try {
    SQLite::Statement rows(*m_db, QString(u"SELECT * FROM "_s + quotedName(m_table) + u" LIMIT ? OFFSET ?"_s).toStdString());
    rows.bind(1, kPageSize);
    // Page 2 starts at offset 100. The cast comes before the multiplication, so a high page number
    // cannot overflow int.
    rows.bind(2, static_cast<int64_t>(m_page) * kPageSize);
    int masked = -1;
    for (int i = 0; i < rows.getColumnCount(); ++i) {
      const QString name = QString::fromUtf8(rows.getColumnName(i));
      if (name.compare(u"token"_s, Qt::CaseInsensitive) == 0) masked = i;
      m_columns << name;
    }
    while (rows.executeStep()) {
      QStringList cells;
      for (int i = 0; i < rows.getColumnCount(); ++i) {
        const SQLite::Column c = rows.getColumn(i);
        cells << (i == masked && !c.isNull() ? QString(kMask) : cellText(c));
      }
      m_rows << QVariant(cells);
    }
    m_error.clear();
  } catch (const std::exception& e) {
    m_error = QString::fromUtf8(e.what());
  }
  Q_EMIT changed();
}
