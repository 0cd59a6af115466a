#include "sync/sync_answer_reader.h"

#include "base/task/worker_pools.h"
#include "sync/ready_rows.h"
#include "sync/sync_bounds.h"

#include <algorithm>
#if defined(__GLIBC__)
#include <malloc.h>
#endif
#include <array>
#include <atomic>
#include <climits>
#include <cstdint>
#include <cstring>
#include <exception>
#include <functional>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <vector>

namespace {

// Builds the tree of one value from parser events, without recursion; with `discard` it
// only follows the nesting (a value nobody reads).
class TreeBuilder {
public:
  void begin(bool discard) {
    m_root = OrderedJson();
    m_stack.clear();
    m_key.clear();
    m_discard = discard;
    m_depth = 0;
    m_done = false;
  }
  [[nodiscard]] bool done() const { return m_done; }
  OrderedJson take() { return std::move(m_root); }

  template <typename V> void value(V&& v) {
    if (!m_discard) place(OrderedJson(std::forward<V>(v)));
    if (m_depth == 0) m_done = true;
  }
  void start(OrderedJson container) {
    if (!m_discard) m_stack.push_back(place(std::move(container)));
    ++m_depth;
  }
  void key(std::string& k) {
    if (!m_discard) m_key = std::move(k);
  }
  void end() {
    if (!m_discard) m_stack.pop_back();
    if (--m_depth == 0) m_done = true;
  }

private:
  // Only the open containers are pointed at: adding to the innermost one moves none of them.
  OrderedJson* place(OrderedJson v) {
    if (m_stack.empty()) {
      m_root = std::move(v);
      return &m_root;
    }
    OrderedJson& top = *m_stack.back();
    if (top.is_array()) {
      top.push_back(std::move(v));
      return &top.back();
    }
    OrderedJson& slot = top[m_key];
    slot = std::move(v);
    return &slot;
  }

  OrderedJson m_root;
  std::vector<OrderedJson*> m_stack;
  std::string m_key;
  bool m_discard = false;
  int m_depth = 0;
  bool m_done = false;
};

// Reads a row in the shape the server gives it, a flat object of texts, whole numbers, true,
// false and null, straight into its tree: several times quicker than the general parser,
// which reads a character at a time. Anything else (nesting, fractions, exponents, escapes by
// code point, a number of 19 digits or more, a byte the general parser refuses, a row cut
// short) gives false, and the general parser then reads the row, so that every row is read,
// or refused, exactly as that parser does. Keys given twice keep their last value in the
// first one's place, as there.
class FlatRowReader {
public:
  FlatRowReader(const char* begin, const char* end)
      : m_p(reinterpret_cast<const unsigned char*>(begin)), m_end(reinterpret_cast<const unsigned char*>(end)) {}

  bool read(OrderedJson& out) {
    out = OrderedJson::object();
    skipSpace();
    if (!eat('{')) return false;
    skipSpace();
    if (!eat('}')) {
      for (;;) {
        std::string key;
        if (!string(key)) return false;
        skipSpace();
        if (!eat(':')) return false;
        skipSpace();
        OrderedJson v;
        if (!value(v)) return false;
        out[std::move(key)] = std::move(v);
        skipSpace();
        if (eat(',')) {
          skipSpace();
          continue;
        }
        if (!eat('}')) return false;
        break;
      }
    }
    skipSpace();
    return m_p == m_end;
  }

private:
  void skipSpace() {
    while (m_p < m_end && (*m_p == ' ' || *m_p == '\t' || *m_p == '\n' || *m_p == '\r')) ++m_p;
  }
  bool eat(unsigned char c) {
    if (m_p == m_end || *m_p != c) return false;
    ++m_p;
    return true;
  }
  bool literal(const char* word, std::size_t size) {
    if (std::size_t(m_end - m_p) < size || std::memcmp(m_p, word, size) != 0) return false;
    m_p += size;
    return true;
  }
  // The length of the well-formed UTF-8 sequence starting here (the general parser's own
  // ranges), 0 for any other bytes.
  [[nodiscard]] std::size_t sequence() const {
    const auto in = [this](std::size_t i, unsigned lo, unsigned hi) {
      return std::size_t(m_end - m_p) > i && m_p[i] >= lo && m_p[i] <= hi;
    };
    const unsigned c = m_p[0];
    if (c >= 0xC2 && c <= 0xDF) return in(1, 0x80, 0xBF) ? 2 : 0;
    if (c == 0xE0) return in(1, 0xA0, 0xBF) && in(2, 0x80, 0xBF) ? 3 : 0;
    if ((c >= 0xE1 && c <= 0xEC) || c == 0xEE || c == 0xEF) return in(1, 0x80, 0xBF) && in(2, 0x80, 0xBF) ? 3 : 0;
    if (c == 0xED) return in(1, 0x80, 0x9F) && in(2, 0x80, 0xBF) ? 3 : 0;
    if (c == 0xF0) return in(1, 0x90, 0xBF) && in(2, 0x80, 0xBF) && in(3, 0x80, 0xBF) ? 4 : 0;
    if (c >= 0xF1 && c <= 0xF3) return in(1, 0x80, 0xBF) && in(2, 0x80, 0xBF) && in(3, 0x80, 0xBF) ? 4 : 0;
    if (c == 0xF4) return in(1, 0x80, 0x8F) && in(2, 0x80, 0xBF) && in(3, 0x80, 0xBF) ? 4 : 0;
    return 0;
  }
  bool string(std::string& out) {
    if (!eat('"')) return false;
    for (;;) {
      const unsigned char* run = m_p;
      while (m_p < m_end && *m_p != '"' && *m_p != '\\' && *m_p >= 0x20 && *m_p < 0x80) ++m_p;
      out.append(reinterpret_cast<const char*>(run), std::size_t(m_p - run));
      if (m_p == m_end || *m_p < 0x20) return false;
      if (*m_p == '"') {
        ++m_p;
        return true;
      }
      if (*m_p >= 0x80) {
        const std::size_t n = sequence();
        if (n == 0) return false;
        out.append(reinterpret_cast<const char*>(m_p), n);
        m_p += n;
        continue;
      }
      if (m_end - m_p < 2) return false;
      char unescaped = 0;
      switch (m_p[1]) {
      case '"': unescaped = '"'; break;
      case '\\': unescaped = '\\'; break;
      case '/': unescaped = '/'; break;
      case 'b': unescaped = '\b'; break;
      case 'f': unescaped = '\f'; break;
      case 'n': unescaped = '\n'; break;
      case 'r': unescaped = '\r'; break;
      case 't': unescaped = '\t'; break;
      default: return false;  // by code point, or not an escape: the general parser
      }
      out.push_back(unescaped);
      m_p += 2;
    }
  }
  bool value(OrderedJson& v) {
    if (m_p == m_end) return false;
    if (*m_p == '"') {
      std::string text;
      if (!string(text)) return false;
      v = std::move(text);
      return true;
    }
    if (literal("true", 4)) {
      v = true;
      return true;
    }
    if (literal("false", 5)) {
      v = false;
      return true;
    }
    if (literal("null", 4)) {
      v = nullptr;
      return true;
    }
    // A whole number of at most 18 digits, without a leading zero (nor "-0"): it fits 64 bits
    // either way, and the general parser keeps a number without a sign as unsigned.
    const bool negative = eat('-');
    const unsigned char* digits = m_p;
    std::uint64_t n = 0;
    while (m_p < m_end && *m_p >= '0' && *m_p <= '9') n = n * 10 + (*m_p++ - '0');
    const std::size_t count = std::size_t(m_p - digits);
    if (count == 0 || count > 18 || (*digits == '0' && (count > 1 || negative))) return false;
    if (m_p < m_end && (*m_p == '.' || *m_p == 'e' || *m_p == 'E')) return false;
    if (negative)
      v = -static_cast<std::int64_t>(n);
    else
      v = n;
    return true;
  }

  const unsigned char* m_p;
  const unsigned char* m_end;
};

// Where one row lies in its batch's bytes.
struct Span {
  size_t begin;
  size_t end;
};

// Rows of one list, in the order given, with their bytes copied out of the answer as it came.
struct RowBatch {
  size_t first = 0;  // the list's index of the first of them
  std::string text;
  std::vector<Span> spans;
};

// The rows of one list as given once in the answer, read a batch at a time (each batch on
// its own, so that batches are read side by side while the answer still comes in), with the
// first failure among them.
class ParsedRows {
public:
  virtual ~ParsedRows() = default;
  // Keeps the batch and gives the job that reads it, to be run once on any thread. A failing
  // row records its error and the rest is still read for text errors (which win over a row
  // that is not a record).
  virtual std::function<void()> take(RowBatch batch) = 0;
  // Once every job has run: the records into `to`, or the rows made ready into `ready`.
  virtual void moveTo(SyncReceiveDbInfo& to, ReadyLists& ready) = 0;

  struct Failure {
    size_t row;
    bool format;
    std::exception_ptr error;
  };
  std::mutex lock;
  std::optional<Failure> firstFormat;
  std::optional<Failure> firstRow;

protected:
  void failed(size_t row, bool format, std::exception_ptr error) {
    const std::lock_guard guard(lock);
    auto& slot = format ? firstFormat : firstRow;
    if (!slot || row < slot->row) slot = Failure{row, format, std::move(error)};
    if (!format) m_firstRowAt = slot->row;
  }
  // Rows after one that is not a record need no reading into records.
  std::atomic<size_t> m_firstRowAt{SIZE_MAX};
};

// With a ready form, the list's rows may be made ready for their table instead of kept as
// records (see ReadyRows); ready < 0: records only.
template <auto Field, int Ready> class TypedRows final : public ParsedRows {
  using List = typename std::remove_reference_t<decltype(std::declval<SyncReceiveDbInfo&>().*Field)>::value_type;
  using Record = typename List::value_type;
  struct Part {
    RowBatch in;
    List out;
    ReadyRows::Batch ready;
    // The first row outside the sync bounds, and its field.
    std::optional<std::pair<size_t, const char*>> outOfRange;
    // Rows kept as records that were no record of the list: their places in `out` and why.
    std::vector<size_t> unreadable;
    QStringList unreadableWhy;
  };

public:
  TypedRows(const char* key, bool ready) : m_key(key), m_ready(Ready >= 0 && ready) {}

  std::function<void()> take(RowBatch batch) override {
    m_parts.push_back(std::make_unique<Part>(Part{std::move(batch), List(), {}, {}, {}, {}}));
    Part* part = m_parts.back().get();
    return [this, part] { read(*part); };
  }
  void moveTo(SyncReceiveDbInfo& to, ReadyLists& ready) override {
    if constexpr (Ready >= 0) {
      if (m_ready) {
        ReadyList list;
        for (auto& part : m_parts) {
          list.count += part->ready.rows;
          if (part->outOfRange && !list.outOfRange)
            list.outOfRange = SyncBounds::rowField(m_key, part->outOfRange->first, part->outOfRange->second);
          list.batches.push_back(std::move(part->ready));
          part.reset();
        }
        m_parts.clear();
        to.*Field = std::nullopt;
        ready.of(ReadyRows::List(Ready)) = std::move(list);
        return;
      }
    }
    qsizetype count = 0;
    for (const auto& part : m_parts) count += part->out.size();
    List all;
    all.reserve(count);
    // Each part is freed once moved, so that two copies of the array never stand together.
    for (auto& part : m_parts) {
      size_t skip = 0;
      for (qsizetype i = 0; i < part->out.size(); ++i) {
        if (skip < part->unreadable.size() && part->unreadable[skip] == size_t(i)) {
          ++skip;
          continue;
        }
        all.push_back(std::move(part->out[i]));
      }
      to.unreadableRows += part->unreadable.size();
      for (const QString& why : std::as_const(part->unreadableWhy)) ReadyRows::logRefusal(why);
      part.reset();
    }
    m_parts.clear();
    to.*Field = std::move(all);
  }

private:
  void read(Part& part) {
    const std::vector<Span>& spans = part.in.spans;
    const char* text = part.in.text.data();
    if (!m_ready) part.out.resize(qsizetype(spans.size()));
    Record* records = part.out.data();
    for (size_t i = 0; i < spans.size(); ++i) {
      const size_t row = part.in.first + i;
      OrderedJson json;
      try {
        if (!FlatRowReader(text + spans[i].begin, text + spans[i].end).read(json))
          json = OrderedJson::parse(text + spans[i].begin, text + spans[i].end);
      } catch (const std::exception& e) {
        failed(row, true, std::make_exception_ptr(JsonFormatError(e.what())));
        continue;
      }
      if (m_firstRowAt.load(std::memory_order_relaxed) < row) continue;  // the answer is refused anyway
      try {
        if constexpr (Ready >= 0) {
          if (m_ready) {
            // Only the row made ready is kept: the record's texts go with it.
            const Record record = Record::fromJson(json);
            json = OrderedJson();
            if (const char* field = SyncBounds::fieldOutOfRange(record); field && !part.outOfRange)
              part.outOfRange = std::make_pair(row, field);
            ReadyRows::add(part.ready, record);
            continue;
          }
        }
        records[i] = Record::fromJson(json);
      } catch (const JsonTypeError& e) {
        // A row that is no record of its list (a name that is a number, a list that is not
        // one) is left out and counted; the rest of the answer still goes in.
        const QString why = QString::fromUtf8(m_key) + u'[' + QString::number(row) + u"] cannot be read: " +
                            QString::fromUtf8(e.what());
        if (m_ready) {
          ReadyRows::addUnreadable(part.ready, why);
        } else {
          part.unreadable.push_back(i);
          part.unreadableWhy << why;
        }
      } catch (...) {
        failed(row, false, std::current_exception());
      }
    }
    // The bytes are read: only the records stay (assigning an empty string would keep the
    // buffer).
    std::string().swap(part.in.text);
    std::vector<Span>().swap(part.in.spans);
    if (m_ready) part.ready.bytes.shrink_to_fit();
  }

  const char* m_key;
  bool m_ready;
  std::vector<std::unique_ptr<Part>> m_parts;
};

// The large lists, each with the reader of its rows.
struct RowList {
  const char* key;
  std::unique_ptr<ParsedRows> (*rows)(const char* key, bool ready);
};

// Ready: the list's ReadyRows::List, or -1 for a list always kept as records (rules, whose
// terms are read against the tags stored before them; the whole lists stored as rows).
template <auto Field, int Ready> RowList rowList(const char* key) {
  return {key, [](const char* name, bool ready) -> std::unique_ptr<ParsedRows> {
            return std::make_unique<TypedRows<Field, Ready>>(name, ready);
          }};
}

constexpr int ready(ReadyRows::List list) { return int(list); }

const std::array<RowList, 8>& rowLists() {
  using L = ReadyRows::List;
  static const std::array<RowList, 8> lists{
      rowList<&SyncReceiveDbInfo::planList, ready(L::plan)>("planList"),
      rowList<&SyncReceiveDbInfo::recipeList, ready(L::recipe)>("recipeList"),
      rowList<&SyncReceiveDbInfo::experienceList, ready(L::experience)>("experienceList"),
      rowList<&SyncReceiveDbInfo::tagList, ready(L::tag)>("tagList"),
      rowList<&SyncReceiveDbInfo::inventoryList, ready(L::inventory)>("inventoryList"),
      rowList<&SyncReceiveDbInfo::planConditionList, -1>("planConditionList"),
      rowList<&SyncReceiveDbInfo::recipeTagLinkList, ready(L::recipeTagLink)>("recipeTagLinkList"),
      rowList<&SyncReceiveDbInfo::otherList, -1>("otherList"),
  };
  return lists;
}

int rowListIndex(const std::string& key) {
  const auto& lists = rowLists();
  for (size_t i = 0; i < lists.size(); ++i)
    if (key == lists[i].key) return int(i);
  return -1;
}

// The parser's events for the answer {code, msg, data: {…, xList: [n], …}} whose large lists
// were cut out and read apart: each such list stands as [n], n indexing `apart`. Everything
// else is gathered as small trees and read by the ordinary readers at the end, so it fails
// as they do; a key given twice keeps its last value, as the parsed tree would.
class AnswerHandler {
public:
  using Json = OrderedJson;

  explicit AnswerHandler(std::vector<std::unique_ptr<ParsedRows>>& apart) : m_apart(apart) {}
  using string_t = Json::string_t;
  using binary_t = Json::binary_t;

  // Where the next value goes.
  enum class Slot { root, code, msg, ignored, data, dataField, row };

  bool null() { return value(nullptr); }
  bool boolean(bool v) { return value(v); }
  bool number_integer(Json::number_integer_t v) { return value(v); }
  bool number_unsigned(Json::number_unsigned_t v) { return value(v); }
  bool number_float(Json::number_float_t v, const string_t&) { return value(v); }
  bool string(string_t& v) { return value(std::move(v)); }
  bool binary(binary_t&) { throw JsonFormatError("binary value in JSON text"); }

  bool start_object(std::size_t) {
    if (m_building) {
      m_tree.start(Json::object());
      return true;
    }
    if (m_level == Level::before) {
      m_level = Level::envelope;
      m_rootIsObject = true;
      return true;
    }
    if (m_level == Level::envelope && m_slot == Slot::data) {
      m_level = Level::data;
      m_data = Data::object;
      m_fields = Json::object();
      m_streamed.fill(false);
      return true;
    }
    beginTree();
    m_tree.start(Json::object());
    return true;
  }
  bool start_array(std::size_t) {
    if (m_building) {
      m_tree.start(Json::array());
      return true;
    }
    if (m_level == Level::data && m_list >= 0) {
      m_level = Level::rows;
      m_streamed[size_t(m_list)] = true;
      return true;
    }
    beginTree();
    m_tree.start(Json::array());
    return true;
  }
  bool key(string_t& k) {
    if (m_building) {
      m_tree.key(k);
      return true;
    }
    if (m_level == Level::envelope) {
      m_slot = k == "code" ? Slot::code : k == "msg" ? Slot::msg : k == "data" ? Slot::data : Slot::ignored;
    } else {
      m_slot = Slot::dataField;
      m_list = rowListIndex(k);
      if (m_list >= 0) m_streamed[size_t(m_list)] = false;
      m_fields.erase(k);
      m_fieldKey = std::move(k);
    }
    return true;
  }
  bool end_object() {
    if (m_building) {
      m_tree.end();
      if (m_tree.done()) deliver();
      return true;
    }
    m_level = m_level == Level::data ? Level::envelope : Level::after;
    return true;
  }
  bool end_array() {
    if (m_building) {
      m_tree.end();
      if (m_tree.done()) deliver();
      return true;
    }
    m_level = Level::data;
    return true;
  }
  bool parse_error(std::size_t, const std::string&, const nlohmann::detail::exception& e) {
    throw JsonFormatError(e.what());
  }

  Result<SyncReceiveDbInfo> result() {
    if (!m_rootIsObject) throw JsonTypeError("the answer is not a JSON object");
    // The envelope's own checks, on the envelope without its data.
    Result<SyncReceiveDbInfo> r = Result<SyncReceiveDbInfo>::fromJson(m_envelope, [](const Json&) {
      return SyncReceiveDbInfo();
    });
    r.data.reset();
    if (r.code == 120 || m_data == Data::none) return r;
    if (m_data == Data::other) {
      r.data = SyncReceiveDbInfo::fromJson(m_otherData);
      return r;
    }
    // A row that is not a record fails the answer when its list is the one that stands (a
    // list given again replaces the earlier one, its rows and their failures).
    for (size_t i = 0; i < m_streamed.size(); ++i) {
      if (m_streamed[i] && m_apart[m_winner[i]]->firstRow)
        std::rethrow_exception(m_apart[m_winner[i]]->firstRow->error);
    }
    SyncReceiveDbInfo d = SyncReceiveDbInfo::fromJson(m_fields);
    auto ready = std::make_shared<ReadyLists>();
    for (size_t i = 0; i < m_streamed.size(); ++i)
      if (m_streamed[i]) m_apart[m_winner[i]]->moveTo(d, *ready);
    if (std::any_of(ready->lists.begin(), ready->lists.end(), [](const auto& l) { return l.has_value(); }))
      d.ready = std::move(ready);
    r.data = std::move(d);
    return r;
  }

private:
  enum class Level { before, envelope, data, rows, after };
  enum class Data { none, object, other };

  template <typename V> bool value(V&& v) {
    if (!m_building) beginTree();
    m_tree.value(std::forward<V>(v));
    if (m_tree.done()) deliver();
    return true;
  }

  void beginTree() {
    m_target = m_level == Level::rows ? Slot::row : m_level == Level::before ? Slot::root : m_slot;
    const bool discard = m_target == Slot::ignored || (m_target == Slot::dataField && !known(m_fieldKey));
    m_tree.begin(discard);
    m_building = true;
  }

  void deliver() {
    m_building = false;
    switch (m_target) {
    case Slot::root: break;  // not an object: result() says so
    case Slot::code: m_envelope["code"] = m_tree.take(); break;
    case Slot::msg: m_envelope["msg"] = m_tree.take(); break;
    case Slot::ignored: break;
    case Slot::data: {
      Json v = m_tree.take();
      m_data = v.is_null() ? Data::none : Data::other;
      m_otherData = std::move(v);
      break;
    }
    case Slot::dataField:
      if (known(m_fieldKey)) m_fields[m_fieldKey] = m_tree.take();
      break;
    case Slot::row: m_winner[size_t(m_list)] = m_tree.take().get<size_t>(); break;
    }
  }

  // The fields SyncReceiveDbInfo::fromJson reads; others are not kept.
  static bool known(const std::string& key) {
    static const char* const fields[] = {"serverMaxUsn",
                                         "allPlan",
                                         "allRecipe",
                                         "allExperience",
                                         "allTag",
                                         "allInventory",
                                         "allPlanCondition",
                                         "allRecipeTagLink",
                                         "allOther",
                                         "planDel",
                                         "recipeDel",
                                         "experienceDel",
                                         "tagDel",
                                         "inventoryDel",
                                         "planConditionDel",
                                         "recipeTagLinkDel"};
    for (const char* f : fields)
      if (key == f) return true;
    return rowListIndex(key) >= 0;
  }

  Level m_level = Level::before;
  Slot m_slot = Slot::ignored;
  Slot m_target = Slot::ignored;
  bool m_building = false;
  bool m_rootIsObject = false;
  TreeBuilder m_tree;
  Json m_envelope = Json::object();
  Data m_data = Data::none;
  Json m_otherData;
  Json m_fields = Json::object();
  std::string m_fieldKey;
  int m_list = -1;
  std::array<bool, 8> m_streamed{};
  std::vector<std::unique_ptr<ParsedRows>>& m_apart;
  std::array<size_t, 8> m_winner{};
};

bool isSpace(char c) { return c == ' ' || c == '\t' || c == '\n' || c == '\r'; }

// Follows one value of unknown shape across pieces of the answer, copying its bytes out. It
// only follows strings and nesting; the JSON reader later decides what the bytes are. A
// bare word (number, literal or anything else) runs up to the next delimiter, which is not
// part of it.
class ValueSkipper {
public:
  void begin() {
    m_fresh = true;
    m_bare = m_inString = m_escape = false;
    m_depth = 0;
    m_length = 0;
  }
  // Takes the value's bytes from p on into out; gives where it stopped and sets done when the
  // value ended there.
  const char* run(const char* p, const char* end, std::string& out, bool& done) {
    const char* from = p;
    done = false;
    if (m_fresh && p < end) {
      m_fresh = false;
      if (*p == '"') {
        m_inString = true;
        ++p;
      } else if (*p == '{' || *p == '[') {
        m_depth = 1;
        ++p;
      } else {
        m_bare = true;
      }
    }
    while (p < end) {
      if (m_bare) {
        while (p < end && !isSpace(*p) && *p != ',' && *p != '}' && *p != ']') ++p;
        done = p < end;
        break;
      }
      if (m_escape) {
        m_escape = false;
        ++p;
        continue;
      }
      if (m_inString) {
        while (p < end && *p != '"' && *p != '\\') ++p;
        if (p == end) break;
        if (*p++ == '\\') {
          m_escape = true;
          continue;
        }
        m_inString = false;
        if (m_depth == 0) {
          done = true;
          break;
        }
        continue;
      }
      const char c = *p++;
      if (c == '"') {
        m_inString = true;
      } else if (c == '{' || c == '[') {
        ++m_depth;
      } else if ((c == '}' || c == ']') && --m_depth == 0) {
        done = true;
        break;
      }
    }
    m_length += size_t(p - from);
    out.append(from, size_t(p - from));
    return p;
  }
  [[nodiscard]] size_t length() const { return m_length; }

private:
  bool m_fresh = true;
  bool m_bare = false;
  bool m_inString = false;
  bool m_escape = false;
  int m_depth = 0;
  size_t m_length = 0;
};

}  // namespace

// Cuts the rows of the large lists ({…, "data": {…, "xList": [row, …]}}) out of the answer as
// its bytes come, without reading them, and keeps the rest with each such list written as
// [n]. The rows go to the compute pool a batch at a time; the rest is read by the stream
// reader at the end, so the answer is refused exactly where reading it whole would refuse
// it. An answer that is not an object is kept whole and refused at the end.
struct SyncAnswerReader::Stream::Impl {
  Impl(size_t rowsPerJob, Form form) : m_rowsPerJob(std::max<size_t>(1, rowsPerJob)), m_ready(form == Form::ready) {}
  // An answer given up on (the call failed) leaves its batches not yet begun unread.
  ~Impl() { m_dropped.store(true, std::memory_order_relaxed); }
  Impl(const Impl&) = delete;
  Impl& operator=(const Impl&) = delete;

  // Only follows the bytes (the rows are read on the pool), so that the thread that receives
  // the answer, the main thread, is never held up by it.
  void feed(const char* p, size_t size) {
    const char* end = p + size;
    m_fed += size;
    while (p < end) {
      switch (m_mode) {
      case Mode::broken: return;
      case Mode::after:
      case Mode::whole: m_skeleton.append(p, size_t(end - p)); return;
      case Mode::before:
        if (isSpace(*p)) {
          m_skeleton.push_back(*p++);
        } else if (*p == '{') {
          m_skeleton.push_back(*p++);
          m_mode = Mode::scanning;
          m_step = Step::keyOrClose;
        } else {
          m_mode = Mode::whole;
        }
        break;
      case Mode::scanning: p = step(p, end); break;
      }
    }
  }

  Result<SyncReceiveDbInfo> finish() {
    // Every batch is read before anything is decided.
    for (auto& job : m_jobs) job->finish();
    m_jobs.clear();
#if defined(__GLIBC__)
    // The rows' bytes went through this thread's heap while the records grew in the pool's:
    // what the bytes took is given back now, before the writes need memory of their own.
    if (m_fed >= kTrimFrom) malloc_trim(0);
#endif
    switch (m_mode) {
    case Mode::broken:
      throw JsonFormatError("the answer is not JSON: unexpected byte at offset " + std::to_string(m_brokenAt));
    case Mode::before:
    case Mode::scanning: throw JsonFormatError("the answer ends early, after " + std::to_string(m_fed) + " bytes");
    case Mode::whole:
      if (!OrderedJson::accept(m_skeleton)) throw JsonFormatError("the answer is not JSON");
      throw JsonTypeError("the answer is not a JSON object");
    case Mode::after: break;
    }
    for (const auto& list : m_lists)
      if (list->firstFormat) std::rethrow_exception(list->firstFormat->error);
    AnswerHandler handler(m_lists);
    OrderedJson::sax_parse(m_skeleton.data(), m_skeleton.data() + m_skeleton.size(), &handler);
    return handler.result();
  }

private:
  enum class Mode { before, scanning, after, whole, broken };
  // Where the scan stands in the envelope's or the data's members, or in a list's rows.
  enum class Step {
    keyOrClose,
    key,
    inKey,
    colon,
    value,
    inValue,
    commaOrClose,
    rowOrClose,
    row,
    inRow,
    rowCommaOrClose
  };

  // Takes at least one byte.
  const char* step(const char* p, const char* end) {
    switch (m_step) {
    case Step::keyOrClose:
    case Step::key:
      if (isSpace(*p)) return copy(p);
      if (*p == '}' && m_step == Step::keyOrClose) return closeObject(p);
      if (*p != '"') return broken(p, end);
      m_key.clear();
      m_keyEscaped = m_escape = false;
      m_step = Step::inKey;
      return copy(p);
    case Step::inKey: return inKey(p, end);
    case Step::colon:
      if (isSpace(*p)) return copy(p);
      if (*p != ':') return broken(p, end);
      m_step = Step::value;
      return copy(p);
    case Step::value:
      if (isSpace(*p)) return copy(p);
      if (!m_inData && *p == '{' && m_key == "data") {
        m_inData = true;
        m_step = Step::keyOrClose;
        return copy(p);
      }
      if (m_inData && *p == '[') {
        const int list = rowListIndex(m_key);
        if (list >= 0) return openRows(list, p);
      }
      m_skip.begin();
      m_step = Step::inValue;
      return p;
    case Step::inValue: {
      bool done = false;
      p = m_skip.run(p, end, m_skeleton, done);
      if (done) {
        if (m_skip.length() == 0) return broken(p, end);
        m_step = Step::commaOrClose;
      }
      return p;
    }
    case Step::commaOrClose:
      if (isSpace(*p)) return copy(p);
      if (*p == ',') {
        m_step = Step::key;
        return copy(p);
      }
      if (*p == '}') return closeObject(p);
      return broken(p, end);
    case Step::rowOrClose:
    case Step::row:
      if (isSpace(*p)) return p + 1;
      if (*p == ']' && m_step == Step::rowOrClose) return closeRows(p);
      m_batch.spans.push_back({m_batch.text.size(), 0});
      m_skip.begin();
      m_step = Step::inRow;
      return p;
    case Step::inRow: {
      bool done = false;
      p = m_skip.run(p, end, m_batch.text, done);
      if (done) {
        if (m_skip.length() == 0) return broken(p, end);
        m_batch.spans.back().end = m_batch.text.size();
        if (m_batch.spans.size() >= m_rowsPerJob || m_batch.text.size() >= kBatchBytes) dispatch();
        m_step = Step::rowCommaOrClose;
      }
      return p;
    }
    case Step::rowCommaOrClose:
      if (isSpace(*p)) return p + 1;
      if (*p == ',') {
        m_step = Step::row;
        return p + 1;
      }
      if (*p == ']') return closeRows(p);
      return broken(p, end);
    }
    return broken(p, end);
  }

  const char* copy(const char* p) {
    m_skeleton.push_back(*p);
    return p + 1;
  }
  const char* broken(const char* p, const char* end) {
    m_mode = Mode::broken;
    m_brokenAt = m_fed - size_t(end - p);
    return end;
  }
  // A key's bytes up to its closing quote; a key with escapes is decoded by the JSON reader.
  const char* inKey(const char* p, const char* end) {
    const char* from = p;
    while (p < end) {
      if (m_escape) {
        m_escape = false;
      } else if (*p == '\\') {
        m_escape = m_keyEscaped = true;
      } else if (*p == '"') {
        break;
      }
      ++p;
    }
    m_key.append(from, size_t(p - from));
    m_skeleton.append(from, size_t(p - from));
    if (p == end) return p;
    if (m_keyEscaped) {
      try {
        m_key = OrderedJson::parse("\"" + m_key + "\"").get<std::string>();
      } catch (const std::exception&) {
        return broken(p, end);
      }
    }
    m_step = Step::colon;
    return copy(p);
  }
  const char* closeObject(const char* p) {
    if (m_inData) {
      m_inData = false;
      m_step = Step::commaOrClose;
    } else {
      m_mode = Mode::after;
    }
    return copy(p);
  }
  const char* openRows(int list, const char* p) {
    m_skeleton.push_back('[');
    m_skeleton += std::to_string(m_lists.size());
    const RowList& kind = rowLists()[size_t(list)];
    m_lists.push_back(kind.rows(kind.key, m_ready));
    m_batch = RowBatch();
    m_batch.text.reserve(kBatchBytes + kBatchBytes / 4);
    m_step = Step::rowOrClose;
    return p + 1;
  }
  const char* closeRows(const char* p) {
    dispatch();
    m_step = Step::commaOrClose;
    return copy(p);
  }
  // The batch goes to the compute pool; the next one follows on in the list.
  void dispatch() {
    if (m_batch.spans.empty()) return;
    const size_t next = m_batch.first + m_batch.spans.size();
    const size_t bytes = m_batch.text.size();
    m_unread.fetch_add(bytes, std::memory_order_relaxed);
    auto job = m_lists.back()->take(std::move(m_batch));
    m_jobs.push_back(std::make_unique<WorkerPools::AtOnce>(WorkerPools::compute(), 1,
                                                           [this, bytes, job = std::move(job)](size_t) {
                                                             if (!m_dropped.load(std::memory_order_relaxed)) job();
                                                             m_unread.fetch_sub(bytes, std::memory_order_relaxed);
                                                           }));
    m_batch = RowBatch();
    m_batch.first = next;
    m_batch.text.reserve(kBatchBytes + kBatchBytes / 4);
  }

public:
  [[nodiscard]] bool full() const { return m_unread.load(std::memory_order_relaxed) >= kMostUnread; }

private:
  // About the most bytes of rows in one job (a longer row is a job of its own).
  static constexpr size_t kBatchBytes = 128 * 1024;
  // The most bytes of rows waiting for the pool before the answer is read on.
  static constexpr size_t kMostUnread = 4 * 1024 * 1024;
  // An answer from this size on gives back the heap its bytes took once read.
  static constexpr size_t kTrimFrom = 4 * 1024 * 1024;

  size_t m_rowsPerJob;
  bool m_ready;
  std::atomic<bool> m_dropped{false};
  // The bytes of the rows handed to the pool and not yet read.
  std::atomic<size_t> m_unread{0};
  Mode m_mode = Mode::before;
  Step m_step = Step::keyOrClose;
  bool m_inData = false;
  size_t m_fed = 0;
  size_t m_brokenAt = 0;
  std::string m_key;
  bool m_keyEscaped = false;
  bool m_escape = false;
  ValueSkipper m_skip;
  std::string m_skeleton;
  std::vector<std::unique_ptr<ParsedRows>> m_lists;
  RowBatch m_batch;
  // Last, so that ending early waits for the jobs before their rows go.
  std::vector<std::unique_ptr<WorkerPools::AtOnce>> m_jobs;
};

SyncAnswerReader::Stream::Stream(size_t rowsPerJob, Form form) : m_impl(std::make_unique<Impl>(rowsPerJob, form)) {}
SyncAnswerReader::Stream::~Stream() = default;

void SyncAnswerReader::Stream::feed(const char* data, size_t size) { m_impl->feed(data, size); }

bool SyncAnswerReader::Stream::full() const { return m_impl->full(); }

Result<SyncReceiveDbInfo> SyncAnswerReader::Stream::finish() { return m_impl->finish(); }

Result<SyncReceiveDbInfo> SyncAnswerReader::read(const QByteArray& body, Form form) {
  return readInChunks(body, size_t(body.size()), kRowsPerJob, form);
}

Result<SyncReceiveDbInfo> SyncAnswerReader::readInChunks(const QByteArray& body, size_t chunkSize, size_t rowsPerJob,
                                                         Form form) {
  Stream stream(rowsPerJob, form);
  const size_t size = size_t(body.size());
  const size_t step = std::max<size_t>(1, chunkSize);
  for (size_t at = 0; at < size; at += step) stream.feed(body.constData() + at, std::min(step, size - at));
  return stream.finish();
}
