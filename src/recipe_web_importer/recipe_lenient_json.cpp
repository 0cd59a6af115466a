#include "recipe_web_importer/recipe_lenient_json.h"

#include "recipe_web_importer/recipe_page_limits.h"

using namespace Qt::StringLiterals;

namespace {

// Wrappers some sites still put around script content for very old browsers.
QStringView unwrap(QStringView text) {
  text = text.trimmed();
  for (const QStringView open : {u"<!--", u"//<![CDATA[", u"<![CDATA["})
    if (text.startsWith(open)) text = text.mid(open.size()).trimmed();
  for (const QStringView close : {u"-->", u"//]]>", u"]]>"})
    if (text.endsWith(close)) text = text.chopped(close.size()).trimmed();
  return text;
}

void appendControl(QString& out, QChar c) {
  switch (c.unicode()) {
  case u'\n': out += u"\\n"_s; return;
  case u'\r': out += u"\\r"_s; return;
  case u'\t': out += u"\\t"_s; return;
  default: out += u"\\u%1"_s.arg(int(c.unicode()), 4, 16, QChar(u'0'));
  }
}

// The last character written that is not white space, outside strings; its index or -1.
qsizetype lastSignificant(const QString& out) {
  for (qsizetype i = out.size() - 1; i >= 0; --i)
    if (!out.at(i).isSpace()) return i;
  return -1;
}

}  // namespace

QStringList RecipeLenientJson::repair(QStringView text) {
  QStringList values;
  QString out;
  out.reserve(text.size() + 16);
  int depth = 0;
  bool inString = false;
  const qsizetype n = text.size();
  auto endValue = [&] {
    if (!out.trimmed().isEmpty()) values.append(out);
    out.clear();
  };
  for (qsizetype i = 0; i < n; ++i) {
    const QChar c = text.at(i);
    if (inString) {
      if (c == u'\\') {
        if (i + 1 >= n) break;
        const QChar e = text.at(++i);
        if (QStringView(u"\"\\/bfnrtu").contains(e)) {
          out += c;
          out += e;
        } else if (e.unicode() < 0x20) {
          appendControl(out, e);  // a backslash before a raw line break
        } else {
          out += e;  // an escape JSON does not know ("\'", "\x") stands for the character itself
        }
      } else if (c == u'"') {
        out += c;
        inString = false;
      } else if (c.unicode() < 0x20) {
        appendControl(out, c);
      } else {
        out += c;
      }
      continue;
    }
    if (c == u'/' && i + 1 < n && (text.at(i + 1) == u'/' || text.at(i + 1) == u'*')) {
      if (text.at(i + 1) == u'/') {
        while (i < n && text.at(i) != u'\n') ++i;
      } else {
        const qsizetype end = text.indexOf(u"*/"_s, i + 2);
        i = end < 0 ? n : end + 1;
      }
      continue;
    }
    if (depth == 0 && (c == u',' || c == u';' || c.isSpace())) {
      // Between top-level values.
      continue;
    }
    if (c == u'"') {
      inString = true;
      out += c;
    } else if (c == u'{' || c == u'[') {
      ++depth;
      out += c;
    } else if (c == u'}' || c == u']') {
      const qsizetype last = lastSignificant(out);
      if (last >= 0 && out.at(last) == u',') out.remove(last, 1);
      out += c;
      if (depth > 0 && --depth == 0) endValue();
    } else {
      out += c;
    }
  }
  endValue();
  return values;
}

QList<OrderedJson> RecipeLenientJson::parseAll(const QString& text) {
  const QStringView body = unwrap(text);
  if (body.isEmpty()) return {};
  recipeCheckJsonDepth(body);
  OrderedJson strict = OrderedJson::parse(body.toString().toStdString(), nullptr, /*allow_exceptions=*/false);
  if (!strict.is_discarded()) return {std::move(strict)};
  QList<OrderedJson> values;
  for (const QString& piece : repair(body)) {
    // Checked again: text the check above took for a string (a quote inside a comment) may
    // nest once repaired.
    recipeCheckJsonDepth(piece);
    OrderedJson v = OrderedJson::parse(piece.toStdString(), nullptr, /*allow_exceptions=*/false);
    if (!v.is_discarded()) values.append(std::move(v));
  }
  return values;
}
