/*
 * Looks values up in parsed JSON by a dotted path, and separately rewrites script object literals
 * so that a JSON parser can take them. A path is first split into segments, then a recursive walk
 * uses them up and copies out what it reaches; a dead end gives nullopt. What was read can then be
 * flattened into a plain list of texts.
 */
#include "recipe_web_importer/recipe_json_path.h"

#include "base/util/number_util.h"

#include <QRegularExpression>

using namespace Qt::StringLiterals;

namespace RecipeJsonPath {

namespace {

bool isNone(const OrderedJson& v) { return v.is_null() || v.is_discarded(); }

// Resolves segs from index i on. A missing key, a wrong type and a null all give nullopt, and
// where the walk fans out over several elements, those that give nullopt are dropped.
std::optional<OrderedJson> apply(const OrderedJson& value, const QStringList& segs, qsizetype i) {
  if (isNone(value)) return std::nullopt;
  if (i >= segs.size()) return value;
  // The same i is passed on, so the list uses up no segment: a.b on
  // {"a":[{"b":1},{"c":2},{"b":3}]} gives [1,3]. As the end-of-path test comes first, a list named
  // by the last segment is returned whole.
  if (value.is_array()) {
    OrderedJson out = OrderedJson::array();
    for (const auto& e : value)
      if (auto r = apply(e, segs, i)) out.push_back(std::move(*r));
    if (out.empty()) return std::nullopt;
    return out;
  }
  const QString& seg = segs.at(i);
  if (seg == u"*"_s && value.is_object()) {
    OrderedJson out = OrderedJson::array();
    for (const auto& [k, v] : value.items())
      if (auto r = apply(v, segs, i + 1)) out.push_back(std::move(*r));
    if (out.empty()) return std::nullopt;
    return out;
  }
  // Splits a segment such as list[2] into the key "list" and the index "2".
  static const QRegularExpression bracket(uR"(^([^\[]*)\[(\d+|\*)\]$)"_s);
  const auto m = bracket.match(seg);
  if (m.hasMatch()) {
    const OrderedJson* current = &value;
    const QString name = m.captured(1);
    if (!name.isEmpty()) {
      if (!value.is_object()) return std::nullopt;
      const auto it = value.find(name.toStdString());
      if (it == value.end()) return std::nullopt;
      current = &*it;
    }
    if (!current->is_array()) return std::nullopt;
    if (m.captured(2) == u"*"_s) {
      OrderedJson out = OrderedJson::array();
      for (const auto& e : *current)
        if (auto r = apply(e, segs, i + 1)) out.push_back(std::move(*r));
      if (out.empty()) return std::nullopt;
      return out;
    }
    bool ok = false;
    // Digits too large for the type clear ok, so they end like an index past the end.
    const qulonglong index = m.captured(2).toULongLong(&ok);
    if (!ok || index >= current->size()) return std::nullopt;
    return apply((*current)[static_cast<size_t>(index)], segs, i + 1);
  }
  if (!value.is_object()) return std::nullopt;
  const auto it = value.find(seg.toStdString());
  if (it == value.end()) return std::nullopt;
  return apply(*it, segs, i + 1);
}

// Depth first, so nested lists keep their reading order: [1,["a",null]] gives "1" and "a".
void flattenInto(const OrderedJson& v, QStringList& out) {
  if (isNone(v)) return;
  if (v.is_array()) {
    for (const auto& e : v) flattenInto(e, out);
  } else if (v.is_string()) {
    out.append(QString::fromStdString(v.get<std::string>()));
  } else if (v.is_number() || v.is_boolean()) {
    out.append(scalarText(v));
  }
}

}  // namespace

// Escapes are resolved here, so a\.b.c gives the segments "a.b" and "c". An empty path still gives
// one segment, the empty key.
QStringList splitPath(const QString& path) {
  QStringList segs;
  QString cur;
  for (qsizetype i = 0; i < path.size(); ++i) {
    const QChar c = path.at(i);
    if (c == u'\\') {
      if (i + 1 < path.size()) {
        cur.append(path.at(++i));
      } else {
        // A lone backslash at the end has nothing to escape and stays in the key.
        cur.append(c);
      }
    } else if (c == u'.') {
      segs.append(cur);
      cur.clear();
    } else {
      cur.append(c);
    }
  }
  segs.append(cur);
  return segs;
}

std::optional<OrderedJson> read(const OrderedJson& value, const QString& path) {
  // Handled apart because the walk would look for a key named "$".
  if (path == u"$"_s) return isNone(value) ? std::nullopt : std::optional<OrderedJson>(value);
  const QString rest = path.startsWith(u"$."_s) ? path.mid(2) : path;
  return apply(value, splitPath(rest), 0);
}

QStringList flattenStrings(const std::optional<OrderedJson>& value) {
  QStringList out;
  if (value) flattenInto(*value, out);
  return out;
}

QString scalarText(const OrderedJson& v) {
  if (v.is_string()) return QString::fromStdString(v.get<std::string>());
  if (v.is_boolean()) return v.get<bool>() ? u"true"_s : u"false"_s;
  if (v.is_number_integer()) return QString::number(v.get<qint64>());
  if (v.is_number_unsigned()) return QString::number(v.get<quint64>());
  if (v.is_number_float()) return NumberUtil::doubleToString(v.get<double>());
  return QString::fromStdString(v.dump());
}

QString normalizeJsObjectLiteral(const QString& text) {
  static const QString word = u"undefined"_s;
  QString out;
  out.reserve(text.size());
  // A null quote means outside a string; otherwise it holds the character that closes the current
  // one.
  QChar quote;
  bool escape = false;
  QChar last;
  for (qsizetype i = 0; i < text.size(); ++i) {
    const QChar c = text.at(i);
    if (!quote.isNull()) {
      out.append(c);
      if (escape) {
        escape = false;
      } else if (c == u'\\') {
        escape = true;
      } else if (c == quote) {
        quote = QChar();
      }
      if (!c.isSpace()) last = c;
      continue;
    }
    if (c == u'"' || c == u'\'') {
      quote = c;
      out.append(c);
      last = c;
      continue;
    }
    // last is the previous character that is not white space, so a key or a longer expression is
    // left alone. The check after the word keeps names like undefinedValue intact.
    if ((last == u':' || last == u'[' || last == u',') && QStringView(text).mid(i).startsWith(word)) {
      qsizetype j = i + word.size();
      while (j < text.size() && text.at(j).isSpace()) ++j;
      if (j < text.size() && (text.at(j) == u',' || text.at(j) == u'}' || text.at(j) == u']')) {
        out.append(u"null"_s);
        // The loop's own ++i skips the ninth letter, so the delimiter is copied next.
        i += word.size() - 1;
        last = u'l';
        continue;
      }
    }
    out.append(c);
    if (!c.isSpace()) last = c;
  }
  return out;
}

}  // namespace RecipeJsonPath
