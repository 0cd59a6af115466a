/*
 * Runs a small HTTP server that plays the account, sync and picture service on one SQLite
 * database. A request passes screen while just its head is known, then handleRequest, which
 * records it, applies a planned fault, serves the config and store paths, and for the API checks
 * the sign and the token before it picks the endpoint. Impl holds the database and the queries on
 * it; the picture endpoints go to DevPictureStore on the same connection. Answers use one envelope
 * of code, msg and data; a sync answer may instead be streamed through AnswerWriter while its rows
 * are read.
 */
#include "dev_server.h"

#include "dev_picture_store.h"
#include "request_gate.h"

#include "base/json/json_util.h"
#include "data/net/net_util.h"
#include "data/net/release_net_settings.h"
#include "sync/sync_bounds.h"

#include <QDateTime>
#include <QDir>
#include <QFile>
#include <QHttpServerRequest>
#include <QHttpServerResponder>
#include <QMap>
#include <QPasswordDigestor>
#include <QRandomGenerator>
#include <QTcpSocket>

#include <SQLiteCpp/SQLiteCpp.h>

#include <cstdint>
#include <functional>
#include <map>
#include <optional>
#include <set>
#include <string>
#include <string_view>

using namespace Qt::StringLiterals;

namespace {
// The synced kinds: list key, deletion key (none for the list rows).
struct Kind {
  // Also the value of the kind column in both rows and dels, so renaming one orphans the stored
  // data.
  const char* list;
  // Null means that deletions of this kind are neither taken from a request nor put into an
  // answer.
  const char* del;
};
// The sync answer lists the kinds in this order.
const Kind kKinds[] = {{"planList", "planDel"},
                       {"recipeList", "recipeDel"},
                       {"experienceList", "experienceDel"},
                       {"tagList", "tagDel"},
                       {"inventoryList", "inventoryDel"},
                       {"planConditionList", "planConditionDel"},
                       {"recipeTagLinkList", "recipeTagLinkDel"},
                       {"otherList", nullptr}};

// Fills whole 32-bit words, so bytes must be a multiple of 4: 32 gives 8 words and 64 hex
// characters, while a remainder would stay uninitialized.
QByteArray randomHex(int bytes) {
  QByteArray raw(bytes, Qt::Uninitialized);
  QRandomGenerator::system()->fillRange(reinterpret_cast<quint32*>(raw.data()), bytes / 4);
  return raw.toHex();
}

// PBKDF2 with 20000 rounds and a 32-byte result, in hex. The salt goes in as the hex text that is
// stored, not decoded, both when a secret is set and when it is checked. Changing a parameter
// makes the stored hashes unusable.
QByteArray hashSecret(const QString& secret, const QByteArray& salt) {
  return QPasswordDigestor::deriveKeyPbkdf2(QCryptographicHash::Sha256, secret.toUtf8(), salt, 20000, 32).toHex();
}

std::string s(const QString& v) { return v.toStdString(); }

// A request body as JSON, refused past the depth limit while it is read, so no deeper value
// is ever built (copying or writing one would recurse once per level).
OrderedJson parseBody(const QByteArray& body) {
  // The parser calls this as it goes, and the exception leaves the parse at the first level past
  // the limit.
  const auto limit = [](int depth, nlohmann::detail::parse_event_t, OrderedJson&) {
    if (depth > DevServer::kMaxJsonDepth) throw JsonFormatError("request nested too deeply");
    return true;
  };
  try {
    return OrderedJson::parse(body.constData(), body.constData() + body.size(), limit);
  } catch (const nlohmann::json::parse_error& e) {
    // Turned into JsonFormatError so that handleRequest answers 400, not the 500 it gives for
    // other exceptions. An empty body ends here too.
    throw JsonFormatError(e.what());
  }
}

// Fields of a multipart form body, in order.
QList<QPair<QString, QString>> parseMultipart(const QByteArray& body, const QByteArray& contentType) {
  // Works on the text between two delimiters. With boundary X, a part whose head holds
  // name="code", followed by a blank line and 1234, gives the pair code, 1234. Parts without a
  // blank line or a name are passed over, and without a boundary the list is empty.
  QList<QPair<QString, QString>> out;
  const qsizetype b = contentType.indexOf("boundary=");
  if (b < 0) return out;
  QByteArray boundary = contentType.mid(b + 9);
  // The boundary may be quoted in the header; the quotes are not part of the delimiter.
  if (boundary.startsWith('"')) boundary = boundary.mid(1, boundary.indexOf('"', 1) - 1);
  const QByteArray delimiter = "--" + boundary;
  qsizetype pos = body.indexOf(delimiter);
  while (pos >= 0) {
    pos += delimiter.size();
    // Two dashes right after the delimiter mark the end of the form.
    if (body.mid(pos, 2) == "--") break;
    const qsizetype next = body.indexOf(delimiter, pos);
    // A part with no delimiter after it was cut short and is dropped.
    if (next < 0) break;
    QByteArray part = body.mid(pos, next - pos);
    if (part.startsWith("\r\n")) part.remove(0, 2);
    // Takes off the one line break that belongs to the delimiter; line breaks at the end of the
    // value itself stay.
    if (part.endsWith("\r\n")) part.chop(2);
    const qsizetype split = part.indexOf("\r\n\r\n");
    if (split >= 0) {
      const QByteArray head = part.left(split);
      const qsizetype n = head.indexOf("name=\"");
      if (n >= 0) {
        const qsizetype end = head.indexOf('"', n + 6);
        out.append({QString::fromUtf8(head.mid(n + 6, end - n - 6)), QString::fromUtf8(part.mid(split + 4))});
      }
    }
    pos = next;
  }
  return out;
}
}  // namespace

namespace {
// Where the sync answer's text goes as it is made: into pieces of a given size, each handed
// on as it fills, the rest as the last piece.
class AnswerWriter {
public:
  using Send = std::function<void(std::string_view piece, bool last)>;
  // Reserves a quarter more than a piece because the last text appended may run past the limit.
  // kWhole is left out, as no buffer of that size can be reserved.
  AnswerWriter(size_t piece, Send send) : m_piece(piece), m_send(std::move(send)) {
    if (m_piece != kWhole) m_text.reserve(m_piece + m_piece / 4);
  }
  // One piece holding everything.
  static constexpr size_t kWhole = SIZE_MAX;

  // A text is added whole before the size is looked at, so pieces may be longer than asked: with a
  // limit of 100 and 90 held, a text of 30 goes out as one piece of 120. The view given to m_send
  // ends with the call, since the buffer is then cleared and used again.
  void append(std::string_view text) {
    m_text.append(text);
    if (m_text.size() >= m_piece) {
      // Set before the call, so that a send that fails halfway still counts as started.
      m_started = true;
      m_send(m_text, false);
      m_text.clear();
    }
  }
  // Must be called once at the end. It sends even when nothing is left, because the last flag is
  // what closes the answer; the swap then gives the memory back.
  void finish() {
    m_started = true;
    m_send(m_text, true);
    std::string().swap(m_text);
  }
  // Whether any of the answer has been handed on (it can no longer be replaced by a refusal).
  [[nodiscard]] bool started() const { return m_started; }

private:
  size_t m_piece;
  Send m_send;
  // Text taken in but not handed on yet.
  std::string m_text;
  bool m_started = false;
};
}  // namespace

// A type of its own so that handleRequest can tell a bad usn from the client, answered 400, from
// other runtime errors, answered 500.
struct UsnOutOfRange : std::runtime_error {
  UsnOutOfRange() : std::runtime_error("usn out of range") {}
};

struct DevServer::Impl {
  std::unique_ptr<SQLite::Database> db;
  // Holds a reference to *db, so it is declared after it and is destroyed first.
  std::unique_ptr<DevPictureStore> pictures;

  // Opens or creates the store and brings an older one up to the present tables. An empty dataDir
  // gives a database in memory that ends with the server.
  explicit Impl(const QString& dataDir) {
    const std::string path =
        dataDir.isEmpty() ? std::string(":memory:") : s(QDir(dataDir).filePath(u"devserver.sqlite"_s));
    // SQLite creates the file but not its folder, so the folder has to exist before the open.
    if (!dataDir.isEmpty()) QDir().mkpath(dataDir);
    db = std::make_unique<SQLite::Database>(path, SQLite::OPEN_READWRITE | SQLite::OPEN_CREATE);
    db->exec("PRAGMA journal_mode=WAL");
    // rows and dels share the key of account, kind and uid, and store keeps a uid in one of the
    // two at a time. The usn beside it tells sync which clients have yet to see it.
    db->exec(
        "CREATE TABLE IF NOT EXISTS accounts (id INTEGER PRIMARY KEY AUTOINCREMENT, uid TEXT NOT NULL, "
        "name TEXT NOT NULL, server_usn INTEGER NOT NULL DEFAULT 0);"
        "CREATE TABLE IF NOT EXISTS oauths (account_id INTEGER NOT NULL, oauth_type INTEGER NOT NULL, "
        "oauth_id TEXT, secret_hash TEXT, secret_salt TEXT);"
        "CREATE TABLE IF NOT EXISTS tokens (token TEXT PRIMARY KEY, account_id INTEGER NOT NULL, "
        "created_ms INTEGER NOT NULL DEFAULT 0);"
        "CREATE TABLE IF NOT EXISTS rows (account_id INTEGER NOT NULL, kind TEXT NOT NULL, uid TEXT NOT NULL, "
        "usn INTEGER NOT NULL, json TEXT NOT NULL, PRIMARY KEY (account_id, kind, uid));"
        "CREATE TABLE IF NOT EXISTS dels (account_id INTEGER NOT NULL, kind TEXT NOT NULL, uid TEXT NOT NULL, "
        "usn INTEGER NOT NULL, PRIMARY KEY (account_id, kind, uid));"
        "CREATE INDEX IF NOT EXISTS rows_by_usn_uid ON rows (account_id, kind, usn, uid);"
        "CREATE INDEX IF NOT EXISTS dels_by_usn ON dels (account_id, kind, usn);");
    // An answer reads each kind's rows in usn, then uid order, which this index gives as it
    // is: the rows of a large answer (most of one usn) are not sorted, texts and all, at each
    // sync. Stores of earlier versions had it without the uid.
    db->exec("DROP INDEX IF EXISTS rows_by_usn");
    // Stores of earlier versions lack the creation time; their tokens count as made now.
    if (!hasColumn("tokens", "created_ms")) {
      // The column arrives as 0, which accountOfToken would read as a token from 1970 and refuse
      // under any token lifetime; the update below gives the rows a usable time.
      db->exec("ALTER TABLE tokens ADD COLUMN created_ms INTEGER NOT NULL DEFAULT 0");
      SQLite::Statement now(*db, "UPDATE tokens SET created_ms = ?");
      now.bind(1, static_cast<int64_t>(QDateTime::currentMSecsSinceEpoch()));
      now.exec();
    }
    // Sequential ids start high enough to look like the server's.
    db->exec(
        "INSERT OR IGNORE INTO sqlite_sequence (name, seq) SELECT 'accounts', 10000 WHERE NOT EXISTS "
        "(SELECT 1 FROM sqlite_sequence WHERE name = 'accounts')");
    // A fresh signing secret per start: addresses of an earlier run stop working.
    pictures = std::make_unique<DevPictureStore>(*db, randomHex(32));
  }

  // The table name becomes part of the SQL text, so pass literals and no input.
  bool hasColumn(const char* table, const char* column) {
    SQLite::Statement st(*db, std::string("SELECT 1 FROM pragma_table_info('") + table + "') WHERE name = ?");
    st.bind(1, column);
    return st.executeStep();
  }

  // The user object that the account endpoints answer with, or null when the account does not
  // exist. The token is echoed without a lookup: callers pass the one just made or the one the
  // request came with.
  OrderedJson userJson(qint64 id, const QString& token) {
    SQLite::Statement a(*db, "SELECT uid, name, server_usn FROM accounts WHERE id = ?");
    a.bind(1, static_cast<int64_t>(id));
    if (!a.executeStep()) return nullptr;
    OrderedJson u = OrderedJson::object();
    u["id"] = id;
    u["uid"] = a.getColumn(0).getString();
    u["name"] = a.getColumn(1).getString();
    OrderedJson list = OrderedJson::array();
    SQLite::Statement o(*db, "SELECT oauth_type, oauth_id FROM oauths WHERE account_id = ? ORDER BY rowid");
    o.bind(1, static_cast<int64_t>(id));
    while (o.executeStep()) {
      OrderedJson item = OrderedJson::object();
      item["oauthType"] = o.getColumn(0).getInt64();
      // A binding made by /api/user/register has no oauth id, and its item then carries the type
      // alone.
      if (!o.getColumn(1).isNull()) item["oauthId"] = o.getColumn(1).getString();
      list.push_back(item);
    }
    u["oauthList"] = list;
    u["token"] = s(token);
    u["serverMaxUsn"] = a.getColumn(2).getInt64();
    // The key is left out when no avatar was completed.
    if (const auto avatar = pictures->avatarOf(id)) u["avatar"] = s(*avatar);
    return u;
  }

  // Returns the numeric id, 10001 for the first account of a new store; the uid is a separate
  // random text. Callers add a binding and a token in the same transaction.
  qint64 createAccount(const QString& name) {
    SQLite::Statement st(*db, "INSERT INTO accounts (uid, name) VALUES (?, ?)");
    st.bind(1, randomHex(16).toStdString());
    st.bind(2, s(name));
    st.exec();
    // Read right after the insert, since the next insert on this connection would change it.
    return db->getLastInsertRowid();
  }

  // Parameters left unbound are stored as NULL. Without a secret, checkSecret passes over the row;
  // without an oauth id, neither checkSecret nor findOauth can match it, as NULL equals nothing in
  // SQL.
  void addOauth(qint64 id, qint64 type, const std::optional<QString>& oauthId, const std::optional<QString>& secret) {
    SQLite::Statement st(*db,
                         "INSERT INTO oauths (account_id, oauth_type, oauth_id, secret_hash, secret_salt) "
                         "VALUES (?, ?, ?, ?, ?)");
    st.bind(1, static_cast<int64_t>(id));
    st.bind(2, static_cast<int64_t>(type));
    if (oauthId) st.bind(3, s(*oauthId));
    if (secret) {
      const QByteArray salt = randomHex(16);
      st.bind(4, hashSecret(*secret, salt).toStdString());
      st.bind(5, salt.toStdString());
    }
    st.exec();
  }

  // Adds a token beside the account's others, so several sign-ins stay valid at once.
  QString newToken(qint64 id) {
    const QString token = QString::fromLatin1(randomHex(32));
    SQLite::Statement st(*db, "INSERT INTO tokens (token, account_id, created_ms) VALUES (?, ?, ?)");
    st.bind(1, s(token));
    st.bind(2, static_cast<int64_t>(id));
    st.bind(3, static_cast<int64_t>(QDateTime::currentMSecsSinceEpoch()));
    st.exec();
    return token;
  }

  // Bindings of the account, of one kind or of all.
  qint64 oauthCount(qint64 id, std::optional<qint64> type) {
    SQLite::Statement st(*db, type ? "SELECT COUNT(*) FROM oauths WHERE account_id = ? AND oauth_type = ?"
                                   : "SELECT COUNT(*) FROM oauths WHERE account_id = ?");
    st.bind(1, static_cast<int64_t>(id));
    if (type) st.bind(2, static_cast<int64_t>(*type));
    // COUNT gives a row even when nothing matches, so the step needs no check.
    st.executeStep();
    return st.getColumn(0).getInt64();
  }

  // Makes a new salt for the new secret. When no binding matches, nothing changes and nothing is
  // reported, so look the binding up with findOauth first.
  void setSecret(qint64 id, qint64 type, const QString& oauthId, const QString& secret) {
    const QByteArray salt = randomHex(16);
    SQLite::Statement st(*db,
                         "UPDATE oauths SET secret_hash = ?, secret_salt = ? WHERE account_id = ? AND "
                         "oauth_type = ? AND oauth_id = ?");
    st.bind(1, hashSecret(secret, salt).toStdString());
    st.bind(2, salt.toStdString());
    st.bind(3, static_cast<int64_t>(id));
    st.bind(4, static_cast<int64_t>(type));
    st.bind(5, s(oauthId));
    st.exec();
  }

  // The table has no unique constraint on type and oauth id; the endpoints keep the pair unique by
  // asking here before they call addOauth.
  std::optional<qint64> findOauth(qint64 type, const QString& oauthId) {
    SQLite::Statement st(*db, "SELECT account_id FROM oauths WHERE oauth_type = ? AND oauth_id = ?");
    st.bind(1, static_cast<int64_t>(type));
    st.bind(2, s(oauthId));
    if (!st.executeStep()) return std::nullopt;
    return st.getColumn(0).getInt64();
  }

  // Hashes the given secret with the stored salt and compares the results. id is filled in as soon
  // as the binding is found, even if the secret is wrong, so use it just when the result is true.
  bool checkSecret(qint64 type, const QString& oauthId, const QString& secret, qint64& id) {
    SQLite::Statement st(*db,
                         "SELECT account_id, secret_hash, secret_salt FROM oauths WHERE oauth_type = ? AND "
                         "oauth_id = ? AND secret_hash IS NOT NULL");
    st.bind(1, static_cast<int64_t>(type));
    st.bind(2, s(oauthId));
    if (!st.executeStep()) return false;
    id = st.getColumn(0).getInt64();
    const QByteArray expected = QByteArray::fromStdString(st.getColumn(1).getString());
    return hashSecret(secret, QByteArray::fromStdString(st.getColumn(2).getString())) == expected;
  }

  // Gives the account when the token exists, belongs to the stated user and is young enough. The
  // caller gets the same empty result for each of the three failures.
  std::optional<qint64> accountOfToken(const QString& userId, const QString& token, qint64 tokenSeconds) {
    SQLite::Statement st(*db, "SELECT account_id, created_ms FROM tokens WHERE token = ?");
    st.bind(1, s(token));
    if (!st.executeStep()) return std::nullopt;
    const qint64 id = st.getColumn(0).getInt64();
    // Compared as text, so a user id written with leading zeros does not match.
    if (QString::number(id) != userId) return std::nullopt;
    // A tokenSeconds of 0 or less means no limit. With 60, a token made at 5000 ms is refused from
    // 65000 ms on.
    if (tokenSeconds > 0 && QDateTime::currentMSecsSinceEpoch() - st.getColumn(1).getInt64() >= tokenSeconds * 1000)
      return std::nullopt;
    return id;
  }

  // An unknown account reads as 0, the same as one that has not synced.
  qint64 serverUsn(qint64 id) {
    SQLite::Statement st(*db, "SELECT server_usn FROM accounts WHERE id = ?");
    st.bind(1, static_cast<int64_t>(id));
    return st.executeStep() ? st.getColumn(0).getInt64() : 0;
  }

  // Stores what the request sends up, then gives the answer's data (what the account holds
  // above the request's usn, less what it sent) to `out` as it is read, stored rows passed
  // through as stored, so a large answer is never parsed again. The rows sent up are written
  // first: the answer leaves them out either way, so it is the same, and a write that fails
  // is refused before any of the answer goes out. `out` is finished only once everything is
  // committed.
  void sync(qint64 id, const OrderedJson& body, AnswerWriter& out) {
    // Without a usn in the request both count as 0, and the answer then holds the rows with a usn
    // above 0.
    const qint64 last = Json::optInt(body, "lastSyncUsn").value_or(0);
    const qint64 localMax = Json::optInt(body, "localMaxUsn").value_or(0);
    // The client's own bounds: a usn beyond them would wrap the account's counter.
    if (!SyncBounds::saneUsn(last) || !SyncBounds::saneUsn(localMax)) throw UsnOutOfRange();
    const OrderedJson* data = Json::optObject(body, "data");
    const OrderedJson empty = OrderedJson::object();
    if (!data) data = &empty;
    const bool allInventory = Json::optInt(*data, "allInventory").value_or(0) == 1;

    // One transaction spans the counter, the writes and the reading of the answer, so they
    // describe the same state. An exception on the way rolls the writes back.
    SQLite::Transaction tx(*db);
    // Filed under the list key for deletions too, as that is the kind the rows and dels tables
    // use.
    std::map<std::string, std::set<std::string>> incoming;  // kind -> uids sent up or deleted
    for (const Kind& k : kKinds) {
      // A row without a uid is refused in this pass, before anything has been written.
      if (const OrderedJson* list = Json::optArray(*data, k.list))
        for (const auto& row : *list) incoming[k.list].insert(s(Json::requireString(row, "uid")));
      if (k.del)
        if (const OrderedJson* dels = Json::optArray(*data, k.del))
          for (const auto& uid : *dels) incoming[k.list].insert(uid.get<std::string>());
    }

    bool any = false;
    for (const auto& [kind, uids] : incoming) any = any || !uids.empty();
    qint64 usn = serverUsn(id);
    if (any) {
      // What the request sends shares one new usn, above the account's last and not below the
      // client's highest. With the server at 7, a localMax of 12 gives 12 and a localMax of 3
      // gives 8. A request that sends nothing leaves the usn alone.
      usn = std::max(usn + 1, localMax);
      store(id, *data, usn);
    }

    out.append("{\"serverMaxUsn\":" + std::to_string(usn));
    SQLite::Statement rowsAbove(
        *db, "SELECT uid, json FROM rows WHERE account_id = ? AND kind = ? AND usn > ? ORDER BY usn, uid");
    SQLite::Statement delsAbove(*db, "SELECT uid FROM dels WHERE account_id = ? AND kind = ? AND usn > ? ORDER BY uid");
    for (const Kind& k : kKinds) {
      const bool all = allInventory && std::string(k.list) == "inventoryList";
      const std::set<std::string>& sent = incoming[k.list];
      rowsAbove.bind(1, static_cast<int64_t>(id));
      rowsAbove.bind(2, k.list);
      // The -1 lies below the stored usns, so it brings the whole inventory when the client asks
      // for it. Deletions further down still go by last.
      rowsAbove.bind(3, static_cast<int64_t>(all ? -1 : last));
      out.append(",\"" + std::string(k.list) + "\":[");
      bool first = true;
      while (rowsAbove.executeStep()) {
        // The client has just sent these uids, so they are not returned to it. Testing for an
        // empty set first saves building a string per row when nothing was sent.
        if (!sent.empty() && sent.count(rowsAbove.getColumn(0).getString())) continue;
        if (!first) out.append(",");
        first = false;
        const SQLite::Column json = rowsAbove.getColumn(1);
        // The text is fetched before its length, the order SQLite asks for, since fetching the
        // text may convert the value. The pointer holds until the next step; append copies from it
        // in time.
        const char* text = json.getText();
        out.append(std::string_view(text, size_t(json.getBytes())));
      }
      // SQLite refuses new bindings on a statement that is still running, so it is reset before
      // the next kind.
      rowsAbove.reset();
      out.append("]");
      if (!k.del) continue;
      delsAbove.bind(1, static_cast<int64_t>(id));
      delsAbove.bind(2, k.list);
      delsAbove.bind(3, static_cast<int64_t>(last));
      // Collected as JSON and dumped, which quotes and escapes the uids; stored rows are JSON text
      // already and need none of that.
      OrderedJson dels = OrderedJson::array();
      while (delsAbove.executeStep())
        if (!sent.count(delsAbove.getColumn(0).getString())) dels.push_back(delsAbove.getColumn(0).getString());
      delsAbove.reset();
      out.append(",\"" + std::string(k.del) + "\":" + dels.dump());
    }
    out.append("}");
    // The caller still has to append the end of the envelope and finish the writer, so the last
    // piece leaves after this commit.
    tx.commit();
  }

  // The rows and deletions the request sends up, at the account's new usn.
  void store(qint64 id, const OrderedJson& data, qint64 usn) {
    // Called inside sync's transaction and opens none itself. A row sent again replaces the stored
    // one whole.
    SQLite::Statement up(*db, "INSERT OR REPLACE INTO rows (account_id, kind, uid, usn, json) VALUES (?, ?, ?, ?, ?)");
    SQLite::Statement undelete(*db, "DELETE FROM dels WHERE account_id = ? AND kind = ? AND uid = ?");
    SQLite::Statement rm(*db, "DELETE FROM rows WHERE account_id = ? AND kind = ? AND uid = ?");
    SQLite::Statement addDel(*db, "INSERT OR REPLACE INTO dels (account_id, kind, uid, usn) VALUES (?, ?, ?, ?)");
    // Runs a statement and resets it, so that the loops can bind it again.
    auto run = [](SQLite::Statement& st) {
      st.exec();
      st.reset();
    };
    for (const Kind& k : kKinds) {
      if (const OrderedJson* list = Json::optArray(data, k.list)) {
        // A copy, because the usn in it is overwritten: the stored JSON then carries the same
        // number as the usn column, and sync can pass it on as it is.
        for (OrderedJson row : *list) {
          row["usn"] = usn;
          const std::string uid = s(Json::requireString(row, "uid"));
          up.bind(1, static_cast<int64_t>(id));
          up.bind(2, k.list);
          up.bind(3, uid);
          up.bind(4, static_cast<int64_t>(usn));
          up.bind(5, row.dump());
          run(up);
          // A uid sent as a row is alive again. If its deletion mark stayed, other clients would
          // be given both the row and its deletion.
          undelete.bind(1, static_cast<int64_t>(id));
          undelete.bind(2, k.list);
          undelete.bind(3, uid);
          run(undelete);
        }
      }
      if (!k.del) continue;
      if (const OrderedJson* dels = Json::optArray(data, k.del)) {
        // Comes after the kind's rows, so a uid sent both as a row and as a deletion ends up
        // deleted. The mark is kept even for a uid the account did not hold.
        for (const auto& uid : *dels) {
          rm.bind(1, static_cast<int64_t>(id));
          rm.bind(2, k.list);
          rm.bind(3, uid.get<std::string>());
          run(rm);
          addDel.bind(1, static_cast<int64_t>(id));
          addDel.bind(2, k.list);
          addDel.bind(3, uid.get<std::string>());
          addDel.bind(4, static_cast<int64_t>(usn));
          run(addDel);
        }
      }
    }
    // Moves the account's counter in the same transaction as the rows, so no stored row stands
    // above it after a commit.
    SQLite::Statement setUsn(*db, "UPDATE accounts SET server_usn = ? WHERE id = ?");
    setUsn.bind(1, static_cast<int64_t>(usn));
    setUsn.bind(2, static_cast<int64_t>(id));
    setUsn.exec();
  }
};

// options.dataDir has to be read before options is moved from. Members are initialized in the
// order the class declares them, not the order written here, so d must be declared before
// m_options.
DevServer::DevServer(Options options, QObject* parent)
    : QAbstractHttpServer(parent), d(std::make_unique<Impl>(options.dataDir)), m_options(std::move(options)) {
  // With no salt given, requests are checked against the one a release build signs with.
  if (m_options.signSalt.isEmpty()) m_options.signSalt = ReleaseNetSettings::builtIn().signSalt;
}

// Defined here because unique_ptr can delete Impl just where the type is complete.
DevServer::~DevServer() = default;

// Returns the port in use, or 0 when listening failed. Passing port 0 lets the system choose a
// free one, which the result then names.
quint16 DevServer::start(quint16 port, const QHostAddress& address) {
  auto* tcp = new GatedTcpServer([this](const GateHead& head) { return screen(head); }, this);
  if (!tcp->listen(address, port)) {
    delete tcp;
    return 0;
  }
  bind(tcp);
  return tcp->serverPort();
}

// Looks at the head alone and gives a refusal, or nothing to let the request go on. A missing
// content-length reads as 0 and passes; a body of exactly maxBodyBytes passes too.
std::optional<GateRefusal> DevServer::screen(const GateHead& head) const {
  if (head.headers.value("content-length").toLongLong() > m_options.maxBodyBytes)
    return GateRefusal{413, "{\"code\":413,\"msg\":\"request body too large\",\"data\":null}"};
  // An API call without the sign's headers is refused before its body is read; the sign
  // itself covers the body and is checked once the body is in.
  if (head.method == "POST" && head.path.contains(u"/api/"_s) &&
      (head.headers.value("platform") != "win" || head.headers.value("sign").isEmpty()))
    return GateRefusal{200, "{\"code\":401,\"msg\":\"sign error\",\"data\":null}"};
  return std::nullopt;
}

// Removes the account's tokens, so its next call with one of them is answered with code 120.
void DevServer::expireTokens(qint64 accountId) {
  SQLite::Statement st(*d->db, "DELETE FROM tokens WHERE account_id = ?");
  st.bind(1, static_cast<int64_t>(accountId));
  st.exec();
}

DevPictureStore& DevServer::pictures() { return *d->pictures; }

// The endpoint is compared with the end of the request path. The fault applies to the next `times`
// matching requests; with 0 or less it does nothing.
void DevServer::setFault(const QString& endpoint, Fault fault, int times) { m_faults.insert(endpoint, {fault, times}); }

qint64 DevServer::serverUsn(qint64 accountId) { return d->serverUsn(accountId); }

// Moves the counter without storing a row, so a client sees a higher serverMaxUsn with nothing new
// to fetch.
void DevServer::raiseUsn(qint64 accountId, qint64 by) {
  SQLite::Statement st(*d->db, "UPDATE accounts SET server_usn = server_usn + ? WHERE id = ?");
  st.bind(1, static_cast<int64_t>(by));
  st.bind(2, static_cast<int64_t>(accountId));
  st.exec();
}

// listKey is a list name such as planList. A deleted row has left the table and gives false.
bool DevServer::hasRow(qint64 accountId, const QString& listKey, const QString& uid) {
  SQLite::Statement st(*d->db, "SELECT 1 FROM rows WHERE account_id = ? AND kind = ? AND uid = ?");
  st.bind(1, static_cast<int64_t>(accountId));
  st.bind(2, s(listKey));
  st.bind(3, s(uid));
  return st.executeStep();
}

qint64 DevServer::rowCount(qint64 accountId, const QString& listKey) {
  SQLite::Statement st(*d->db, "SELECT COUNT(*) FROM rows WHERE account_id = ? AND kind = ?");
  st.bind(1, static_cast<int64_t>(accountId));
  st.bind(2, s(listKey));
  st.executeStep();
  return st.getColumn(0).getInt64();
}

// Answers /api/data/sync, in one piece or in chunks. An exception that leaves this method means
// that nothing has been written to the socket, so handleRequest can still send a refusal.
void DevServer::answerSync(const QHttpServerRequest& request, QTcpSocket* socket, qint64 account,
                           const QByteArray& body) {
  const OrderedJson in = parseBody(body);
  AnswerWriter::Send send;
  size_t piece = AnswerWriter::kWhole;
  std::string whole;
  if (m_wholeSyncAnswers) {
    // With kWhole the writer sends once, from finish, so an assignment is enough and any error
    // before that can still become a refusal.
    send = [&whole](std::string_view text, bool) { whole = text; };
  } else {
    // A first sync's answer runs to tens of MB: it goes out in chunks while the rest is read,
    // each pushed to the connection at once, so that the client reads the first rows while
    // the last are still being read here.
    piece = kSyncAnswerPiece;
    // The lambda keeps its own started flag and writes the HTTP head ahead of the first piece.
    // Each piece is one chunk: its length in hex, a line break, the bytes, a line break, so 300
    // bytes go out under 12c.
    send = [socket, started = false](std::string_view text, bool last) mutable {
      if (!started) {
        socket->write("HTTP/1.1 200 OK\r\nContent-Type: application/json\r\nTransfer-Encoding: chunked\r\n\r\n");
        started = true;
      }
      // A chunk of length zero would end the body, so an empty piece writes none.
      if (!text.empty()) {
        socket->write(QByteArray::number(qulonglong(text.size()), 16) + "\r\n");
        socket->write(text.data(), qint64(text.size()));
        socket->write("\r\n");
      }
      if (last) socket->write("0\r\n\r\n");
      socket->flush();
    };
  }
  AnswerWriter out(piece, std::move(send));
  try {
    // The envelope that ok builds elsewhere is written by hand here, so that the data can be
    // streamed into it.
    out.append("{\"code\":0,\"msg\":null,\"data\":");
    d->sync(account, in, out);
    out.append("}");
    out.finish();
  } catch (...) {
    // Before the first piece the refusal takes the answer's place; after it the answer can
    // only be cut off, which the client reads as a failed call.
    if (!out.started()) throw;
    socket->abort();
    return;
  }
  if (m_wholeSyncAnswers)
    makeResponder(request, socket).write(QByteArray::fromStdString(whole), "application/json");
}

void DevServer::missingHandler(const QHttpServerRequest& request, QTcpSocket* socket) {
  makeResponder(request, socket).write(QHttpServerResponder::StatusCode::NotFound);
}

// Returns true on every path: whatever comes in counts as handled. The order matters: a request is
// recorded before a fault can swallow it, and the store paths are served before the API's sign
// check, which they do not carry.
bool DevServer::handleRequest(const QHttpServerRequest& request, QTcpSocket* socket) {
  const QString path = request.url().path();
  const QByteArray body = request.body();
  if (m_recording) m_recorded.append({path, request.headers(), body});
  if (onRequest) onRequest(path);
  if (!m_options.recordFile.isEmpty()) {
    OrderedJson line = OrderedJson::object();
    line["path"] = s(path);
    OrderedJson headers = OrderedJson::object();
    for (const auto& [k, v] : request.headers()) {
      const QByteArray key = k.toLower();
      // The values of these two headers are blanked before the line is written to the record file;
      // of the body just the size is kept.
      headers[key.toStdString()] = (key == "token" || key == "sign") ? std::string("<redacted>") : v.toStdString();
    }
    line["headers"] = headers;
    line["bodyBytes"] = body.size();
    QFile file(m_options.recordFile);
    if (file.open(QIODevice::Append)) file.write(QByteArray::fromStdString(line.dump()) + '\n');
  }

  // The first fault that matches and has uses left is applied, and one use is taken off.
  for (auto it = m_faults.begin(); it != m_faults.end(); ++it) {
    if (!path.endsWith(it.key()) || it->second <= 0) continue;
    // Copied out before the erase below, which ends the iterator. Each way on from there returns
    // or leaves the loop, so it is not advanced afterwards.
    const Fault fault = it->first;
    if (--it->second <= 0) m_faults.erase(it);
    switch (fault) {
    case Fault::dropConnection: socket->abort(); return true;
    case Fault::status500:
      makeResponder(request, socket)
          .write(QByteArray("{}"), "application/json", QHttpServerResponder::StatusCode::InternalServerError);
      return true;
    case Fault::stall: return true;  // never answered
    case Fault::none: break;
    }
    break;
  }

  // The picture store: signed PUTs and plain GETs of stored objects.
  const QString base = u"http://"_s +
                       (socket->localAddress().protocol() == QAbstractSocket::IPv6Protocol
                            ? u'[' + socket->localAddress().toString() + u']'
                            : socket->localAddress().toString()) +
                       u':' + QString::number(socket->localPort());
  // The no-state configuration a development run asks for: nothing to announce (no privacy
  // update, no importer rule manifest).
  if (path == u"/config/no_state_config.json"_s && request.method() == QHttpServerRequest::Method::Get) {
    makeResponder(request, socket).write(QByteArrayLiteral("{}"), "application/json");
    return true;
  }
  if (path.startsWith(u"/store/"_s)) {
    // Drops the 7 characters of /store/; put and get check the form of what remains.
    const QString key = path.mid(7);
    DevPictureStore::Answer answer;
    if (request.method() == QHttpServerRequest::Method::Put)
      answer = d->pictures->put(key, request.url().query(), request.headers(), body);
    else if (request.method() == QHttpServerRequest::Method::Get)
      answer = d->pictures->get(key);
    else
      answer = {405, "MethodNotAllowed", "text/plain"};
    makeResponder(request, socket)
        .write(answer.body, answer.contentType, QHttpServerResponder::StatusCode(answer.status));
    return true;
  }

  auto reply = [&](const OrderedJson& envelope) {
    makeResponder(request, socket).write(QByteArray::fromStdString(envelope.dump()), "application/json");
  };
  // Refusals travel as HTTP 200 with the code inside the envelope.
  auto fail = [&](int code, const QString& msg) {
    OrderedJson e = OrderedJson::object();
    e["code"] = code;
    e["msg"] = s(msg);
    e["data"] = nullptr;
    reply(e);
  };
  auto ok = [&](OrderedJson data) {
    OrderedJson e = OrderedJson::object();
    e["code"] = 0;
    e["msg"] = nullptr;
    e["data"] = std::move(data);
    reply(e);
  };

  // Whatever stands before /api/ is ignored: /x/api/user/getUser is served as /api/user/getUser.
  const qsizetype api = path.indexOf(u"/api/"_s);
  if (request.method() != QHttpServerRequest::Method::Post || api < 0) {
    missingHandler(request, socket);
    return true;
  }
  const QString endpoint = path.mid(api);

  // The sign: the same entries the client signs, rebuilt from what arrived.
  QMap<QString, QString> entries;
  // A header that did not arrive still goes in, with an empty value, so the set of names does not
  // depend on the request.
  for (const char* name : {"date", "is-token", "is-repeat", "uuid", "platform", "version"})
    entries.insert(QString::fromLatin1(name), QString::fromUtf8(request.value(name)));
  // The value 2 marks a call made with a token. Without it account stays empty, and endpoints that
  // need one fall through to "unknown call".
  const bool isToken = request.value("is-token") == "2";
  if (isToken) {
    entries.insert(u"user-id"_s, QString::fromUtf8(request.value("user-id")));
    entries.insert(u"token"_s, QString::fromUtf8(request.value("token")));
  }
  const QByteArray contentType = request.value("content-type");
  QList<QPair<QString, QString>> form;
  if (contentType.startsWith("multipart/form-data")) {
    form = parseMultipart(body, contentType);
    for (const auto& [k, v] : form) entries.insert(k, v);
  } else if (!body.isEmpty()) {
    // The body goes in as it arrived, not parsed and written again, since a change in spacing
    // would change the sign.
    entries.insert(u"json"_s, QString::fromUtf8(body));
  }
  const QString expected = NetUtil::createV2Sign(entries, m_options.signSalt).toLower();
  // The sign is compared as it came, while the expected one is in lower case. screen has tested
  // for the headers already; this is the check of the value.
  if (request.value("platform") != "win" || QString::fromUtf8(request.value("sign")) != expected) {
    fail(401, u"sign error"_s);
    return true;
  }
  // A missing form field reads as empty, so the endpoints below test isEmpty for both. For JSON
  // bodies the form has no entries.
  auto field = [&](const QString& name) -> QString {
    for (const auto& [k, v] : form)
      if (k == name) return v;
    return {};
  };

  std::optional<qint64> account;
  QString token;
  if (isToken) {
    token = QString::fromUtf8(request.value("token"));
    account = d->accountOfToken(QString::fromUtf8(request.value("user-id")), token, m_options.tokenSeconds);
    if (!account) {
      // An unknown token, one of another user and one that is too old get the same answer.
      fail(120, u"token expired"_s);
      return true;
    }
  }

  try {
    if (endpoint == u"/api/user/register"_s) {
      // Makes an account that is held by a credential alone, with no oauth id; each successful
      // call makes a new one.
      if (field(u"oauthType"_s) != u"4"_s || field(u"credential"_s).isEmpty()) {
        fail(1, u"unsupported account kind"_s);
        return true;
      }
      // Account, binding and token are committed together, so a failure leaves no account without
      // a way in.
      SQLite::Transaction tx(*d->db);
      const qint64 id = d->createAccount(u"游客"_s);
      d->addOauth(id, 4, std::nullopt, field(u"credential"_s));
      const QString t = d->newToken(id);
      tx.commit();
      ok(d->userJson(id, t));
    } else if (endpoint == u"/api/user/registerV2"_s) {
      // Checked in this order: the fields, the code, then whether the name is taken. An empty
      // fixedCode turns registration off, since no code is accepted then.
      const qint64 type = field(u"oauthType"_s).toLongLong();
      const QString oauthId = field(u"oauthId"_s);
      if ((type != 5 && type != 100) || oauthId.isEmpty() || field(u"password"_s).isEmpty()) {
        fail(1, u"invalid registration"_s);
      } else if (m_options.fixedCode.isEmpty() || field(u"code"_s) != m_options.fixedCode) {
        fail(2, u"验证码错误"_s);
      } else if (d->findOauth(type, oauthId)) {
        fail(3, u"账号已存在"_s);
      } else {
        SQLite::Transaction tx(*d->db);
        // The part before the @ becomes the name: cook@host gives cook. An id without an @ is used
        // whole.
        const qint64 id = d->createAccount(oauthId.section(u'@', 0, 0));
        d->addOauth(id, type, oauthId, field(u"password"_s));
        const QString t = d->newToken(id);
        tx.commit();
        ok(d->userJson(id, t));
      }
    } else if (endpoint == u"/api/user/loginV2"_s) {
      qint64 id = 0;
      // An unknown account and a wrong password get the same answer.
      if (!d->checkSecret(field(u"oauthType"_s).toLongLong(), field(u"oauthId"_s), field(u"password"_s), id)) {
        fail(4, u"账号或密码错误"_s);
      } else {
        ok(d->userJson(id, d->newToken(id)));
      }
    } else if (endpoint == u"/api/user/migrationV1User"_s) {
      // A version-1 account uid: the first call makes its account (code 0), later calls
      // answer 126 (moved before) with the same account.
      constexpr qint64 kV1Oauth = 99;
      const QString uid = field(u"uid"_s);
      if (uid.isEmpty()) {
        fail(1, u"no uid"_s);
      } else if (const auto known = d->findOauth(kV1Oauth, uid)) {
        // Built by hand because ok writes code 0 and fail writes null data, while this answer
        // needs a code and a user.
        OrderedJson e = OrderedJson::object();
        e["code"] = 126;
        e["msg"] = nullptr;
        e["data"] = d->userJson(*known, d->newToken(*known));
        reply(e);
      } else {
        SQLite::Transaction tx(*d->db);
        const qint64 id = d->createAccount(u"v1"_s);
        // Stored without a secret, so loginV2 cannot match this binding.
        d->addOauth(id, kV1Oauth, uid, std::nullopt);
        const QString t = d->newToken(id);
        tx.commit();
        ok(d->userJson(id, t));
      }
    } else if (endpoint == u"/api/user/getCode"_s) {
      // Sends nothing to anyone: the code that the other endpoints accept is fixedCode.
      if (field(u"phone"_s).trimmed().isEmpty())
        fail(1, u"账号为空"_s);
      else
        ok(nullptr);
    } else if (endpoint == u"/api/user/findPasswordV2"_s) {
      const QString oauthId = field(u"phone"_s);
      std::optional<qint64> id;
      qint64 type = 0;
      // The request does not say which kind of binding it means, so both are tried; type keeps the
      // one that matched for setSecret.
      for (const qint64 t : {qint64(5), qint64(100)}) {
        if ((id = d->findOauth(t, oauthId))) {
          type = t;
          break;
        }
      }
      // The code is judged first, so a wrong one is answered the same whether or not the account
      // exists.
      if (m_options.fixedCode.isEmpty() || field(u"code"_s) != m_options.fixedCode) {
        fail(2, u"验证码错误"_s);
      } else if (!id) {
        fail(6, u"账号不存在"_s);
      } else if (field(u"password"_s).isEmpty()) {
        fail(1, u"密码为空"_s);
      } else {
        SQLite::Transaction tx(*d->db);
        d->setSecret(*id, type, oauthId, field(u"password"_s));
        const QString t = d->newToken(*id);
        tx.commit();
        ok(d->userJson(*id, t));
      }
    } else if (endpoint == u"/api/user/bindingAccountV2"_s && account) {
      // An account may hold one binding of each of these types, and an id may belong to one
      // account: code 3 answers a taken id, code 7 a second binding of the type. The caller's
      // token stays in use.
      const qint64 type = field(u"oauthType"_s).toLongLong();
      const QString oauthId = field(u"oauthId"_s);
      if ((type != 5 && type != 100) || oauthId.isEmpty() || field(u"password"_s).isEmpty()) {
        fail(1, u"invalid binding"_s);
      } else if (m_options.fixedCode.isEmpty() || field(u"code"_s) != m_options.fixedCode) {
        fail(2, u"验证码错误"_s);
      } else if (d->findOauth(type, oauthId)) {
        fail(3, u"账号已存在"_s);
      } else if (d->oauthCount(*account, type) > 0) {
        fail(7, u"已绑定同类账号"_s);
      } else {
        d->addOauth(*account, type, oauthId, field(u"password"_s));
        ok(d->userJson(*account, token));
      }
    } else if (endpoint == u"/api/user/bindingAccount"_s && account) {
      fail(1, u"unsupported account kind"_s);
    } else if (endpoint == u"/api/user/unboundAccount"_s && account) {
      const qint64 type = field(u"oauthType"_s).toLongLong();
      // The server keeps one way in besides a tourist credential, as the program does.
      const qint64 all = d->oauthCount(*account, std::nullopt);
      // Counts as 1 at the most. With a tourist credential and one other binding, 2 <= 1 + 1
      // refuses; with two others, 3 <= 2 fails and the binding goes. Without a tourist credential,
      // one binding is refused and two are enough.
      const qint64 tourist = d->oauthCount(*account, 4) > 0 ? 1 : 0;
      if (d->oauthCount(*account, type) == 0) {
        fail(8, u"未绑定"_s);
      } else if (all <= tourist + 1) {
        fail(9, u"至少需要绑定一个登录方式"_s);
      } else {
        SQLite::Statement st(*d->db, "DELETE FROM oauths WHERE account_id = ? AND oauth_type = ?");
        st.bind(1, static_cast<int64_t>(*account));
        st.bind(2, static_cast<int64_t>(type));
        st.exec();
        ok(d->userJson(*account, token));
      }
    } else if (endpoint == u"/api/user/getUser"_s && account) {
      ok(d->userJson(*account, token));
    } else if (endpoint == u"/api/user/putUserData"_s && account) {
      // The length is counted in UTF-16 units, so a character outside the basic plane takes two of
      // the 50.
      if (field(u"v"_s).isEmpty() || field(u"v"_s).size() > 50) {
        fail(1, u"最大长度为50"_s);
        return true;
      }
      SQLite::Statement st(*d->db, "UPDATE accounts SET name = ? WHERE id = ?");
      st.bind(1, s(field(u"v"_s)));
      st.bind(2, static_cast<int64_t>(*account));
      st.exec();
      ok(d->userJson(*account, token));
    } else if (endpoint == u"/api/user/cancellation"_s && account) {
      // Clears the tables and the account in one transaction, so an error halfway leaves the
      // account whole. Its tokens go as well, so a later call with one is answered 120.
      SQLite::Transaction tx(*d->db);
      for (const char* table : {"oauths", "tokens", "rows", "dels"}) {
        SQLite::Statement st(*d->db, std::string("DELETE FROM ") + table + " WHERE account_id = ?");
        st.bind(1, static_cast<int64_t>(*account));
        st.exec();
      }
      SQLite::Statement st(*d->db, "DELETE FROM accounts WHERE id = ?");
      st.bind(1, static_cast<int64_t>(*account));
      st.exec();
      tx.commit();
      ok(nullptr);
    } else if (endpoint == u"/api/config/updateInfo"_s) {
      // The notice is parsed at each call, so text that is not valid JSON shows up as a 400 answer
      // here. Without a notice the data is null.
      ok(m_options.updateNotice ? parseBody(*m_options.updateNotice) : OrderedJson(nullptr));
    } else if (endpoint == u"/api/data/checkSync"_s && account) {
      OrderedJson data = OrderedJson::object();
      data["time"] = QDateTime::currentMSecsSinceEpoch();
      data["serverMaxUsn"] = d->serverUsn(*account);
      ok(data);
    } else if ((endpoint == u"/api/images/prepare-upload"_s || endpoint == u"/api/images/complete-upload"_s ||
                endpoint == u"/api/user/avatar/prepare-upload"_s) &&
               account) {
      OrderedJson data;
      const OrderedJson in = parseBody(body);
      // The avatar path also ends with /prepare-upload, so it has to be tested before the shorter
      // ending.
      const auto refused =
          endpoint.endsWith(u"/avatar/prepare-upload"_s) ? d->pictures->prepareAvatar(*account, in, base, data)
          : endpoint.endsWith(u"/prepare-upload"_s)      ? d->pictures->prepareImages(*account, in, base, data)
                                                         : d->pictures->completeImages(*account, in, base, data);
      if (refused)
        fail(refused->code, refused->message);
      else
        ok(data);
    } else if (endpoint == u"/api/user/avatar/complete-upload"_s && account) {
      // Receives the new address but is not sent itself: userJson reads the avatar back from the
      // table that completeAvatar has just written.
      QString url;
      if (const auto refused = d->pictures->completeAvatar(*account, parseBody(body), base, url))
        fail(refused->code, refused->message);
      else
        ok(d->userJson(*account, token));
    } else if (endpoint == u"/api/data/saveImageList"_s && account) {
      // Receipts of older versions: taken and forgotten; the answer is a JSON text of a text.
      ok(OrderedJson(std::string("\"ok\"")));
    } else if (endpoint == u"/api/data/sync"_s && account) {
      // Writes its own answer, so neither ok nor fail follows unless it throws.
      answerSync(request, socket, *account, body);
    } else {
      // Also reached by a known endpoint that needs an account when the call came without a token.
      fail(404, u"unknown call"_s);
    }
  } catch (const UsnOutOfRange& e) {
    // UsnOutOfRange is a std::exception too, so its handler has to stand before the general one,
    // or a bad request would be answered 500.
    fail(400, QString::fromUtf8(e.what()));
  } catch (const JsonFormatError& e) {
    fail(400, QString::fromUtf8(e.what()));
  } catch (const std::exception& e) {
    fail(500, QString::fromUtf8(e.what()));
  }
  return true;
}
