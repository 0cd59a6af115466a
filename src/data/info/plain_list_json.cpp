#include "data/info/plain_list_json.h"

#include "data/info/json_list_text.h"

#include <nlohmann/json.hpp>

#include <QByteArrayView>

#include <cstring>
#include <string>
#include <string_view>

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
  bool string(std::string& v) {
    const std::string_view view(v);
    return value(&view, nullptr);
  }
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
  bool value(const std::string_view* text, const bool* flag) {
    if (m_depth != 2) return false;
    return Fields::set(m_item, m_key, text, flag);
  }
  bool unknownKeyOnly() { return m_depth == 2 && !Fields::known(m_key); }

  int m_depth = 0;
  std::string m_key;
  T m_item;
};

std::optional<QString> text(const std::string_view* s) {
  if (!s) return std::nullopt;
  return QString::fromUtf8(s->data(), static_cast<qsizetype>(s->size()));
}

// A later value of the same key replaces the earlier one, as in the document reader.
struct FoodFields {
  static bool known(std::string_view k) { return k == "isGroup" || k == "name" || k == "proportion"; }
  static bool set(FoodInfo& f, std::string_view k, const std::string_view* s, const bool* b) {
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
  static bool known(std::string_view k) { return k == "imageUri" || k == "description"; }
  static bool set(StepInfo& st, std::string_view k, const std::string_view* s, const bool* b) {
    if (!known(k)) return true;
    if (b) return false;
    (k == "imageUri" ? st.imageUri : st.description) = text(s);
    return true;
  }
};

// The same fields kept as views into the text (the hand reader only: its strings are spans
// of the text, unlike the SAX reader's).
struct FoodViewFields {
  static bool set(PlainListJson::FoodLineView& f, std::string_view k, const std::string_view* s, const bool* b) {
    if (k == "isGroup") {
      if (s) return false;
      f.isGroup = b && *b;
    } else if (k == "name" || k == "proportion") {
      if (b) return false;
      (k == "name" ? f.name : f.proportion) = s ? std::optional<std::string_view>(*s) : std::nullopt;
    }
    return true;
  }
};

struct StepViewFields {
  static bool set(PlainListJson::StepView& st, std::string_view k, const std::string_view* s, const bool* b) {
    if (!StepFields::known(k)) return true;
    if (b) return false;
    (k == "imageUri" ? st.imageUri : st.description) = s ? std::optional<std::string_view>(*s) : std::nullopt;
    return true;
  }
};

// The text the program itself writes, read by hand: an array of objects whose values are
// strings without escapes or control characters, true, false or null, in valid UTF-8.
// Anything else (numbers, escapes, nesting, other whitespace or bytes) gives none and the
// SAX reader decides; what this accepts is read exactly as that reader would.
class PlainListReader {
public:
  PlainListReader(const char* begin, std::size_t size) : m_p(begin), m_end(begin + size) {}

  // Into a list the caller keeps (emptied first), so a reused one allocates once.
  template <typename T, typename Fields> bool readInto(QList<T>& items) {
    items.clear();
    items.reserve(countBraces());  // at least one per item, so the list never regrows
    if (!eat('[')) return false;
    if (!eat(']')) {
      do {
        if (!eat('{')) return false;
        T item;
        if (!eat('}')) {
          do {
            std::string_view key;
            if (!string(key) || !eat(':') || !value<T, Fields>(item, key)) return false;
          } while (eat(','));
          if (!eat('}')) return false;
        }
        items.append(std::move(item));
      } while (eat(','));
      if (!eat(']')) return false;
    }
    skipSpace();
    return m_p == m_end;
  }

private:
  qsizetype countBraces() const {
    qsizetype n = 0;
    for (const char* p = m_p; (p = static_cast<const char*>(std::memchr(p, '{', static_cast<std::size_t>(m_end - p))));
         ++p)
      ++n;
    return n;
  }
  void skipSpace() {
    while (m_p < m_end && (*m_p == ' ' || *m_p == '\n' || *m_p == '\r' || *m_p == '\t')) ++m_p;
  }
  bool eat(char c) {
    skipSpace();
    if (m_p == m_end || *m_p != c) return false;
    ++m_p;
    return true;
  }
  bool literal(std::string_view word) {
    if (static_cast<std::size_t>(m_end - m_p) < word.size() || std::memcmp(m_p, word.data(), word.size()) != 0)
      return false;
    m_p += word.size();
    return true;
  }
  bool string(std::string_view& out) {
    if (!eat('"')) return false;
    const char* start = m_p;
    for (; m_p < m_end; ++m_p) {
      const auto c = static_cast<unsigned char>(*m_p);
      if (c == '"') {
        out = std::string_view(start, static_cast<std::size_t>(m_p - start));
        ++m_p;
        return true;
      }
      if (c == '\\' || c < 0x20) return false;
    }
    return false;
  }
  template <typename T, typename Fields> bool value(T& item, std::string_view key) {
    skipSpace();
    if (m_p == m_end) return false;
    if (*m_p == '"') {
      std::string_view s;
      return string(s) && Fields::set(item, key, &s, nullptr);
    }
    bool flag = true;
    if (literal("true")) return Fields::set(item, key, nullptr, &flag);
    flag = false;
    if (literal("false")) return Fields::set(item, key, nullptr, &flag);
    if (literal("null")) return Fields::set(item, key, nullptr, nullptr);
    return false;
  }

  const char* m_p;
  const char* m_end;
};

// The hand reader alone, into a list the caller keeps (emptied first).
template <typename T, typename Fields> bool readViewsInto(const char* utf8, std::size_t size, QList<T>& into) {
  into.clear();
  if (size == 0) return true;
  if (!QByteArrayView(utf8, static_cast<qsizetype>(size)).isValidUtf8()) return false;
  return PlainListReader(utf8, size).readInto<T, Fields>(into);
}

template <typename T, typename Fields> std::optional<QList<T>> read(const char* utf8, std::size_t size) {
  if (QList<T> plain; readViewsInto<T, Fields>(utf8, size, plain)) return plain;
  FlatObjectsSax<T, Fields> sax;
  if (!Json::sax_parse(utf8, utf8 + size, &sax)) return std::nullopt;
  return std::move(sax.items);
}

// Appends JSON text the way the document writer dumps it: a key or a string value in quotes
// with `"`, `\\` and the controls escaped (\b \f \n \r \t, else \u00xx in lower case),
// everything else as is. A text with a lone surrogate is refused (the caller takes the
// document writer), as its UTF-8 conversion replaces it.
class PlainListWriter {
public:
  explicit PlainListWriter(qsizetype hint) { m_out.reserve(hint); }

  void raw(QStringView text) { m_out.append(text); }
  void boolean(bool v) { m_out.append(v ? u"true" : u"false"); }
  bool string(QStringView text) {
    m_out.append(u'"');
    const QChar* run = text.data();
    const QChar* end = text.data() + text.size();
    for (const QChar* p = run; p != end; ++p) {
      const char16_t c = p->unicode();
      if (c >= 0x20 && c != u'"' && c != u'\\') {
        if (QChar::isSurrogate(c)) {
          const bool paired = QChar::isHighSurrogate(c) && p + 1 != end && (p + 1)->isLowSurrogate();
          if (!paired) return false;
          ++p;
        }
        continue;
      }
      m_out.append(run, p - run);
      run = p + 1;
      switch (c) {
      case u'"': m_out.append(u"\\\""); break;
      case u'\\': m_out.append(u"\\\\"); break;
      case u'\b': m_out.append(u"\\b"); break;
      case u'\f': m_out.append(u"\\f"); break;
      case u'\n': m_out.append(u"\\n"); break;
      case u'\r': m_out.append(u"\\r"); break;
      case u'\t': m_out.append(u"\\t"); break;
      default: {
        static constexpr char16_t kHex[] = u"0123456789abcdef";
        const char16_t escaped[] = {u'\\', u'u', u'0', u'0', kHex[c >> 4], kHex[c & 0xF]};
        m_out.append(reinterpret_cast<const QChar*>(escaped), 6);
      }
      }
    }
    m_out.append(run, end - run);
    m_out.append(u'"');
    return true;
  }
  // ,"key":"text" for a present text (the key is plain ASCII).
  bool optText(QStringView key, const std::optional<QString>& text) {
    if (!text) return true;
    raw(key);
    return string(*text);
  }
  QString take() { return std::move(m_out); }

private:
  QString m_out;
};

}  // namespace

bool PlainListJson::foodLineViews(const char* utf8, std::size_t size, QList<FoodLineView>& into) {
  return readViewsInto<FoodLineView, FoodViewFields>(utf8, size, into);
}

bool PlainListJson::stepViews(const char* utf8, std::size_t size, QList<StepView>& into) {
  return readViewsInto<StepView, StepViewFields>(utf8, size, into);
}

namespace {
// The array of the entries, each written by item (false: refused, and the document writer
// writes the whole list).
template <typename T, typename Item> QString writeList(const QList<T>& list, qsizetype perItem, Item item) {
  PlainListWriter w(list.size() * perItem + 2);
  w.raw(u"[");
  for (qsizetype i = 0; i < list.size(); ++i) {
    if (i) w.raw(u",");
    if (!item(w, list[i])) return JsonListText::encode(list);
  }
  w.raw(u"]");
  return w.take();
}
}  // namespace

QString PlainListJson::foodListText(const QList<FoodInfo>& list) {
  return writeList(list, 64, [](PlainListWriter& w, const FoodInfo& f) {
    w.raw(u"{\"isGroup\":");
    w.boolean(f.isGroup);
    if (!w.optText(u",\"name\":", f.name) || !w.optText(u",\"proportion\":", f.proportion)) return false;
    w.raw(u",\"isSelect\":");
    w.boolean(f.isSelect);
    w.raw(u"}");
    return true;
  });
}

QString PlainListJson::stepListText(const QList<StepInfo>& list) {
  return writeList(list, 96, [](PlainListWriter& w, const StepInfo& st) {
    w.raw(u"{");
    // The first present key opens the object without a comma.
    bool first = true;
    const auto key = [&](QStringView name) {
      if (!first) w.raw(u",");
      first = false;
      w.raw(name);
    };
    if (st.imageUri) {
      key(u"\"imageUri\":");
      if (!w.string(*st.imageUri)) return false;
    }
    if (st.description) {
      key(u"\"description\":");
      if (!w.string(*st.description)) return false;
    }
    if (st.isCookFile) {
      key(u"\"isCookFile\":");
      w.boolean(*st.isCookFile);
    }
    w.raw(u"}");
    return true;
  });
}

namespace {
// Walks a text in the writer's exact form: no space, keys in the writer's order, strings
// with only the escapes it writes. A literal that does not match leaves the position where
// it was (the optional keys are tried that way).
class WrittenFormScan {
public:
  explicit WrittenFormScan(QStringView text) : m_p(text.data()), m_end(text.data() + text.size()) {}

  bool done() const { return m_p == m_end; }
  bool literal(QStringView word) {
    if (m_end - m_p < word.size() || QStringView(m_p, word.size()) != word) return false;
    m_p += word.size();
    return true;
  }
  bool boolean(bool& v) {
    if (literal(u"true"))
      v = true;
    else if (literal(u"false"))
      v = false;
    else
      return false;
    return true;
  }
  // A quoted string: no raw control, quote or lone surrogate, and only the escapes
  // PlainListWriter::string gives for them.
  bool string() {
    if (!literal(u"\"")) return false;
    while (m_p != m_end) {
      const char16_t c = m_p->unicode();
      if (c == u'"') {
        ++m_p;
        return true;
      }
      if (c < 0x20) return false;
      if (c == u'\\') {
        if (!escape()) return false;
        continue;
      }
      if (QChar::isSurrogate(c)) {
        if (!QChar::isHighSurrogate(c) || m_end - m_p < 2 || !m_p[1].isLowSurrogate()) return false;
        ++m_p;
      }
      ++m_p;
    }
    return false;
  }

private:
  bool escape() {
    if (m_end - m_p < 2) return false;
    switch (m_p[1].unicode()) {
    case u'"':
    case u'\\':
    case u'b':
    case u'f':
    case u'n':
    case u'r':
    case u't': m_p += 2; return true;
    case u'u': {
      // \u00xx in lower case, for a control without a short form.
      if (m_end - m_p < 6 || m_p[2] != u'0' || m_p[3] != u'0') return false;
      const char16_t high = m_p[4].unicode();
      const char16_t low = m_p[5].unicode();
      if (high != u'0' && high != u'1') return false;
      int lowValue = 0;
      if (low >= u'0' && low <= u'9')
        lowValue = low - u'0';
      else if (low >= u'a' && low <= u'f')
        lowValue = low - u'a' + 10;
      else
        return false;
      const int value = (high - u'0') * 16 + lowValue;
      if (value == '\b' || value == '\f' || value == '\n' || value == '\r' || value == '\t') return false;
      m_p += 6;
      return true;
    }
    default: return false;
    }
  }

  const QChar* m_p;
  const QChar* m_end;
};

// The array of the written form, each entry read by item (which answers false at a
// mismatch); gives the number of entries, none when the text is not of that form.
template <typename Item> std::optional<qsizetype> writtenList(QStringView text, Item item) {
  WrittenFormScan scan(text);
  if (!scan.literal(u"[")) return std::nullopt;
  qsizetype count = 0;
  if (!scan.literal(u"]")) {
    do {
      if (!item(scan, count)) return std::nullopt;
      ++count;
    } while (scan.literal(u","));
    if (!scan.literal(u"]")) return std::nullopt;
  }
  if (!scan.done()) return std::nullopt;
  return count;
}
}  // namespace

bool PlainListJson::isFoodListText(QStringView text) {
  bool firstIsGroup = false;
  const auto count = writtenList(text, [&](WrittenFormScan& scan, qsizetype index) {
    bool isGroup = false;
    if (!scan.literal(u"{\"isGroup\":") || !scan.boolean(isGroup)) return false;
    if (index == 0) firstIsGroup = isGroup;
    if (scan.literal(u",\"name\":") && !scan.string()) return false;
    if (scan.literal(u",\"proportion\":") && !scan.string()) return false;
    // A line is read unselected.
    return scan.literal(u",\"isSelect\":false}");
  });
  // A longer list that does not open with a heading is read with one inserted.
  return count && (*count < 2 || firstIsGroup);
}

bool PlainListJson::isStepListText(QStringView text) {
  // "isCookFile" is not read back, so a text that holds it is written again without it.
  return writtenList(text,
                     [](WrittenFormScan& scan, qsizetype) {
                       if (!scan.literal(u"{")) return false;
                       const bool hasImage = scan.literal(u"\"imageUri\":");
                       if (hasImage && !scan.string()) return false;
                       if (scan.literal(hasImage ? u",\"description\":" : u"\"description\":") && !scan.string())
                         return false;
                       return scan.literal(u"}");
                     })
      .has_value();
}

std::optional<QList<FoodInfo>> PlainListJson::foodList(const char* utf8, std::size_t size) {
  auto list = read<FoodInfo, FoodFields>(utf8, size);
  // The default heading that FoodInfo inserts is its document reader's business alone.
  if (list && list->size() >= 2 && !list->first().isGroup) return std::nullopt;
  return list;
}

std::optional<QList<StepInfo>> PlainListJson::stepList(const char* utf8, std::size_t size) {
  return read<StepInfo, StepFields>(utf8, size);
}
