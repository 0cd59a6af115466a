#include "data/info/sync_answer_reader.h"

#include "base/task/worker_pools.h"

#include <array>
#include <atomic>
#include <climits>
#include <cstdint>
#include <cstring>
#include <exception>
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

// Where one value lies in the answer's bytes.
struct Span {
  size_t begin;
  size_t end;
};

// The rows of one list as given once in the answer, each read from its own bytes (so that
// they can be read side by side), with the first failure among them.
class ParsedRows {
public:
  virtual ~ParsedRows() = default;
  // Reads the rows [first, last); a failing row records its error and the rest of the range
  // is still read for text errors (which win over a row that is not a record).
  virtual void parse(const char* text, size_t first, size_t last) = 0;
  virtual void moveTo(SyncReceiveDbInfo& to) = 0;

  std::vector<Span> spans;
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

template <auto Field> class TypedRows final : public ParsedRows {
  using List = typename std::remove_reference_t<decltype(std::declval<SyncReceiveDbInfo&>().*Field)>::value_type;
  using Record = typename List::value_type;

public:
  explicit TypedRows(std::vector<Span> s) {
    spans = std::move(s);
    // The list itself is filled in place: a second array of the records, moved into the
    // list at the end, would stand beside it at the read's peak.
    m_rows.resize(qsizetype(spans.size()));
    m_slots = m_rows.data();  // detached here, once: each job writes only its own rows
  }
  void parse(const char* text, size_t first, size_t last) override {
    for (size_t i = first; i < last; ++i) {
      OrderedJson row;
      try {
        if (!FlatRowReader(text + spans[i].begin, text + spans[i].end).read(row))
          row = OrderedJson::parse(text + spans[i].begin, text + spans[i].end);
      } catch (const std::exception& e) {
        failed(i, true, std::make_exception_ptr(JsonFormatError(e.what())));
        continue;
      }
      if (m_firstRowAt.load(std::memory_order_relaxed) < i) continue;  // the answer is refused anyway
      try {
        m_slots[i] = Record::fromJson(row);
      } catch (...) {
        failed(i, false, std::current_exception());
      }
    }
  }
  void moveTo(SyncReceiveDbInfo& to) override {
    to.*Field = std::move(m_rows);
    m_rows = List();
    m_slots = nullptr;
  }

private:
  List m_rows;
  Record* m_slots = nullptr;
};

// The lists read row by row, each with its record's reader.
struct RowList {
  const char* key;
  void (*clear)(SyncReceiveDbInfo&);
  void (*append)(SyncReceiveDbInfo&, const OrderedJson&);
  void (*moveTo)(SyncReceiveDbInfo& from, SyncReceiveDbInfo& to);
  std::unique_ptr<ParsedRows> (*rowsApart)(std::vector<Span> spans);
};

template <auto Field> RowList rowList(const char* key) {
  return {key, [](SyncReceiveDbInfo& d) { (d.*Field).emplace(); },
          [](SyncReceiveDbInfo& d, const OrderedJson& row) {
            using List = typename std::remove_reference_t<decltype(d.*Field)>::value_type;
            (d.*Field)->push_back(List::value_type::fromJson(row));
          },
          [](SyncReceiveDbInfo& from, SyncReceiveDbInfo& to) { to.*Field = std::move(from.*Field); },
          [](std::vector<Span> spans) -> std::unique_ptr<ParsedRows> {
            return std::make_unique<TypedRows<Field>>(std::move(spans));
          }};
}

const std::array<RowList, 8>& rowLists() {
  static const std::array<RowList, 8> lists{
      rowList<&SyncReceiveDbInfo::planList>("planList"),
      rowList<&SyncReceiveDbInfo::recipeList>("recipeList"),
      rowList<&SyncReceiveDbInfo::experienceList>("experienceList"),
      rowList<&SyncReceiveDbInfo::tagList>("tagList"),
      rowList<&SyncReceiveDbInfo::inventoryList>("inventoryList"),
      rowList<&SyncReceiveDbInfo::planConditionList>("planConditionList"),
      rowList<&SyncReceiveDbInfo::recipeTagLinkList>("recipeTagLinkList"),
      rowList<&SyncReceiveDbInfo::otherList>("otherList"),
  };
  return lists;
}

int rowListIndex(const std::string& key) {
  const auto& lists = rowLists();
  for (size_t i = 0; i < lists.size(); ++i)
    if (key == lists[i].key) return int(i);
  return -1;
}

// The parser's events for the answer {code, msg, data: {…, xList: [row, …]}}. Everything
// but the rows of the large lists is gathered as small trees and read by the ordinary
// readers at the end, so it fails as they do; a key given twice keeps its last value, as
// the parsed tree would.
class AnswerHandler {
public:
  using Json = OrderedJson;

  // Reads an answer whose large lists were cut out and read apart: each such list stands as
  // [n], n indexing `apart`.
  explicit AnswerHandler(std::vector<std::unique_ptr<ParsedRows>>* apart = nullptr) : m_apart(apart) {}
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
      m_rows = SyncReceiveDbInfo();
      m_streamed.fill(false);
      m_rowErrors.fill(nullptr);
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
      rowLists()[size_t(m_list)].clear(m_rows);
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
      if (m_list >= 0) {
        m_streamed[size_t(m_list)] = false;
        m_rowErrors[size_t(m_list)] = nullptr;
      }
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
    for (size_t i = 0; i < m_rowErrors.size(); ++i) {
      if (!m_streamed[i]) continue;
      if (m_apart && (*m_apart)[m_winner[i]]->firstRow)
        std::rethrow_exception((*m_apart)[m_winner[i]]->firstRow->error);
      if (m_rowErrors[i]) std::rethrow_exception(m_rowErrors[i]);
    }
    SyncReceiveDbInfo d = SyncReceiveDbInfo::fromJson(m_fields);
    const auto& lists = rowLists();
    for (size_t i = 0; i < lists.size(); ++i) {
      if (!m_streamed[i]) continue;
      if (m_apart)
        (*m_apart)[m_winner[i]]->moveTo(d);
      else
        lists[i].moveTo(m_rows, d);
    }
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
    // A row after one that failed is not read: the answer is refused anyway.
    const bool discard = m_target == Slot::ignored || (m_target == Slot::row && m_rowErrors[size_t(m_list)]) ||
                         (m_target == Slot::dataField && !known(m_fieldKey));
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
      m_rowErrors.fill(nullptr);
      break;
    }
    case Slot::dataField:
      if (known(m_fieldKey)) m_fields[m_fieldKey] = m_tree.take();
      break;
    case Slot::row:
      if (m_apart) {
        const Json id = m_tree.take();
        const size_t at = id.get<size_t>();
        m_winner[size_t(m_list)] = at;
        break;
      }
      if (m_rowErrors[size_t(m_list)]) break;
      try {
        rowLists()[size_t(m_list)].append(m_rows, m_tree.take());
      } catch (...) {
        m_rowErrors[size_t(m_list)] = std::current_exception();
      }
      break;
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
  SyncReceiveDbInfo m_rows;
  std::array<bool, 8> m_streamed{};
  // The first failing row of each list as last given.
  std::array<std::exception_ptr, 8> m_rowErrors{};
  std::vector<std::unique_ptr<ParsedRows>>* m_apart;
  std::array<size_t, 8> m_winner{};
};

}  // namespace

namespace {

// Finds the rows of the large lists ({…, "data": {…, "xList": [row, …]}}) without reading
// them, and copies the rest of the answer with each such list written as [n]. It only
// follows strings and nesting: the rows are read strictly on their own and the rest by the
// stream reader, so the answer is refused exactly where reading it whole would refuse it.
// Gives false where the shape is not the expected one; the whole answer is read then.
class RowFinder {
public:
  explicit RowFinder(const QByteArray& body) : m_text(body.constData()), m_size(size_t(body.size())) {}

  bool run() {
    skipSpace();
    if (!at('{')) return false;
    const bool read =
        object([this](const std::string& key) { return key == "data" && at('{') ? data() : skipValue(); });
    return read && finish();
  }

  std::string skeleton;
  std::vector<std::unique_ptr<ParsedRows>> lists;

private:
  bool finish() {
    skeleton.append(m_text + m_copied, m_size - m_copied);
    return true;
  }
  [[nodiscard]] bool at(char c) const { return m_at < m_size && m_text[m_at] == c; }
  void skipSpace() {
    while (m_at < m_size) {
      const char c = m_text[m_at];
      if (c != ' ' && c != '\t' && c != '\n' && c != '\r') return;
      ++m_at;
    }
  }
  bool skipString() {
    if (!at('"')) return false;
    ++m_at;
    while (m_at < m_size) {
      const char c = m_text[m_at++];
      if (c == '\\') {
        ++m_at;
      } else if (c == '"') {
        return true;
      }
    }
    return false;
  }
  bool skipValue() {
    if (at('"')) return skipString();
    if (at('{') || at('[')) {
      int depth = 0;
      while (m_at < m_size) {
        const char c = m_text[m_at];
        if (c == '"') {
          if (!skipString()) return false;
          continue;
        }
        ++m_at;
        if (c == '{' || c == '[') {
          ++depth;
        } else if (c == '}' || c == ']') {
          if (--depth == 0) return true;
        }
      }
      return false;
    }
    const size_t start = m_at;
    while (m_at < m_size) {
      const char c = m_text[m_at];
      if (c == ',' || c == '}' || c == ']' || c == ' ' || c == '\t' || c == '\n' || c == '\r') break;
      ++m_at;
    }
    return m_at > start;
  }
  // A key and its colon; a key with escapes is decoded by the JSON reader.
  bool readKey(std::string& key) {
    const size_t start = m_at;
    if (!skipString()) return false;
    if (std::memchr(m_text + start, '\\', m_at - start)) {
      try {
        key = OrderedJson::parse(m_text + start, m_text + m_at).get<std::string>();
      } catch (const std::exception&) {
        return false;
      }
    } else {
      key.assign(m_text + start + 1, m_at - start - 2);
    }
    skipSpace();
    if (!at(':')) return false;
    ++m_at;
    skipSpace();
    return true;
  }
  // The members of the object starting here, each value read by `member` (given its key).
  template <typename Member> bool object(Member member) {
    ++m_at;
    skipSpace();
    if (at('}')) {
      ++m_at;
      return true;
    }
    for (;;) {
      std::string key;
      if (!readKey(key) || !member(key)) return false;
      skipSpace();
      if (at(',')) {
        ++m_at;
        skipSpace();
        continue;
      }
      if (!at('}')) return false;
      ++m_at;
      return true;
    }
  }
  bool data() {
    return object([this](const std::string& key) {
      const int list = rowListIndex(key);
      return list >= 0 && at('[') ? rows(list) : skipValue();
    });
  }
  bool rows(int list) {
    ++m_at;
    skeleton.append(m_text + m_copied, m_at - m_copied);
    skeleton += std::to_string(lists.size());
    std::vector<Span> spans;
    skipSpace();
    if (!at(']')) {
      for (;;) {
        const size_t start = m_at;
        if (!skipValue()) return false;
        spans.push_back({start, m_at});
        skipSpace();
        if (at(',')) {
          ++m_at;
          skipSpace();
          continue;
        }
        if (!at(']')) return false;
        break;
      }
    }
    m_copied = m_at;  // from the closing bracket on
    ++m_at;
    lists.push_back(rowLists()[size_t(list)].rowsApart(std::move(spans)));
    return true;
  }

  const char* m_text;
  size_t m_size;
  size_t m_at = 0;
  size_t m_copied = 0;
};

// Below this many rows reading them on one thread is as quick.
constexpr size_t kRowsApartFrom = 512;
constexpr size_t kRowsPerJob = 256;

}  // namespace

Result<SyncReceiveDbInfo> SyncAnswerReader::read(const QByteArray& body) {
  return readWithRowsApartFrom(body, kRowsApartFrom);
}

Result<SyncReceiveDbInfo> SyncAnswerReader::readWithRowsApartFrom(const QByteArray& body, size_t rowsApartFrom) {
  const char* begin = body.constData();
  RowFinder finder(body);
  size_t rowCount = 0;
  const bool found = finder.run();
  if (found)
    for (const auto& list : finder.lists) rowCount += list->spans.size();
  if (!found || rowCount < rowsApartFrom) {
    AnswerHandler handler;
    OrderedJson::sax_parse(begin, begin + body.size(), &handler);
    return handler.result();
  }
  // The rows on the compute pool, in jobs of a few hundred; the rest as a stream here.
  struct Job {
    ParsedRows* list;
    size_t first;
    size_t last;
  };
  std::vector<Job> jobs;
  for (const auto& list : finder.lists)
    for (size_t first = 0; first < list->spans.size(); first += kRowsPerJob)
      jobs.push_back({list.get(), first, std::min(list->spans.size(), first + kRowsPerJob)});
  WorkerPools::runAtOnce(WorkerPools::compute(), jobs.size(),
                         [&](size_t i) { jobs[i].list->parse(begin, jobs[i].first, jobs[i].last); });
  for (const auto& list : finder.lists)
    if (list->firstFormat) std::rethrow_exception(list->firstFormat->error);
  AnswerHandler handler(&finder.lists);
  const std::string& rest = finder.skeleton;
  OrderedJson::sax_parse(rest.data(), rest.data() + rest.size(), &handler);
  return handler.result();
}
