#include "sync/answer_envelope.h"

#include "sync/ready_rows.h"

#include <algorithm>
#include <array>
#include <utility>

namespace SyncAnswerReader::detail {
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
  std::array<bool, kRowLists> m_streamed{};
  std::vector<std::unique_ptr<ParsedRows>>& m_apart;
  std::array<size_t, kRowLists> m_winner{};
};
}  // namespace

Result<SyncReceiveDbInfo> readEnvelope(const std::string& skeleton, std::vector<std::unique_ptr<ParsedRows>>& lists) {
  AnswerHandler handler(lists);
  OrderedJson::sax_parse(skeleton.data(), skeleton.data() + skeleton.size(), &handler);
  return handler.result();
}
}  // namespace SyncAnswerReader::detail
