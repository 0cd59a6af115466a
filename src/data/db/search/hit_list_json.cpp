#include "data/db/search/hit_list_json.h"

#include <nlohmann/json.hpp>

#include <cstring>
#include <string>

namespace {

using Json = nlohmann::json;

// A SAX consumer for an array of flat objects. Fields::set takes the key and a string, a
// boolean or null (as std::nullopt of both) and answers false for a key it reads but a value
// of a kind it does not take; every refusal stops the parse, and the caller falls back.
template <typename T, typename Fields> class FlatObjectsSax {
public:
  QList<T> items;

  bool null() { return value(nullptr, nullptr); }
  bool boolean(bool v) { return value(nullptr, &v); }
  bool number_integer(Json::number_integer_t) { return unknownKeyOnly(); }
  bool number_unsigned(Json::number_unsigned_t) { return unknownKeyOnly(); }
  bool number_float(Json::number_float_t, const std::string&) { return unknownKeyOnly(); }
  bool string(std::string& v) { return value(&v, nullptr); }
  bool binary(Json::binary_t&) { return false; }
  bool start_object(std::size_t) {
    if (m_depth != 1) return false;
    m_depth = 2;
    m_item = T();
    return true;
  }
  bool key(std::string& k) {
    m_key = std::move(k);
    return true;
  }
  bool end_object() {
    m_depth = 1;
    items.append(std::move(m_item));
    return true;
  }
  bool start_array(std::size_t) {
    if (m_depth != 0) return false;
    m_depth = 1;
    return true;
  }
  bool end_array() {
    m_depth = 0;
    return true;
  }
  bool parse_error(std::size_t, const std::string&, const nlohmann::detail::exception&) { return false; }

private:
  bool value(const std::string* text, const bool* flag) {
    if (m_depth != 2) return false;
    return Fields::set(m_item, m_key, text, flag);
  }
  bool unknownKeyOnly() { return m_depth == 2 && !Fields::known(m_key); }

  int m_depth = 0;
  std::string m_key;
  T m_item;
};

std::optional<QString> text(const std::string* s) {
  if (!s) return std::nullopt;
  return QString::fromUtf8(s->data(), static_cast<qsizetype>(s->size()));
}

// A later value of the same key replaces the earlier one, as in the document reader.
struct FoodFields {
  static bool known(const std::string& k) { return k == "isGroup" || k == "name" || k == "proportion"; }
  static bool set(FoodInfo& f, const std::string& k, const std::string* s, const bool* b) {
    if (k == "isGroup") {
      if (s) return false;
      f.isGroup = b && *b;
    } else if (k == "name") {
      if (b) return false;
      f.name = text(s);
    } else if (k == "proportion") {
      if (b) return false;
      f.proportion = text(s);
    }
    return true;
  }
};

struct StepFields {
  static bool known(const std::string& k) { return k == "imageUri" || k == "description"; }
  static bool set(StepInfo& st, const std::string& k, const std::string* s, const bool* b) {
    if (!known(k)) return true;
    if (b) return false;
    (k == "imageUri" ? st.imageUri : st.description) = text(s);
    return true;
  }
};

template <typename T, typename Fields> std::optional<QList<T>> read(const char* utf8, std::size_t size) {
  if (size == 0) return QList<T>();
  FlatObjectsSax<T, Fields> sax;
  if (!Json::sax_parse(utf8, utf8 + size, &sax)) return std::nullopt;
  return std::move(sax.items);
}

}  // namespace

std::optional<QList<FoodInfo>> HitListJson::foodList(const char* utf8, std::size_t size) {
  auto list = read<FoodInfo, FoodFields>(utf8, size);
  // The default heading that the records' reader inserts is its business alone.
  if (list && list->size() >= 2 && !list->first().isGroup) return std::nullopt;
  return list;
}

std::optional<QList<StepInfo>> HitListJson::stepList(const char* utf8, std::size_t size) {
  return read<StepInfo, StepFields>(utf8, size);
}
