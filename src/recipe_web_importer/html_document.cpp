#include "recipe_web_importer/html_document.h"

#include "recipe_web_importer/modest_library.h"
#include "recipe_web_importer/recipe_page_limits.h"

#include <QSet>

#include <algorithm>
#include <memory>
#include <vector>

using namespace Qt::StringLiterals;

namespace {

// Opened at the first page read; throws when the library is missing.
const ModestLibrary& parser() { return ModestLibrary::required(); }

// The parser, CSS engine and finder of one thread; Modest objects are not shared between threads.
struct ThreadEngines {
  myhtml_t* html = nullptr;
  mycss_t* css = nullptr;
  mycss_entry_t* entry = nullptr;
  modest_finder_t* finder = nullptr;

  ThreadEngines() {
    html = parser().myhtml_create();
    parser().myhtml_init(html, MyHTML_OPTIONS_PARSE_MODE_SINGLE, 1, 0);
    css = parser().mycss_create();
    parser().mycss_init(css);
    entry = parser().mycss_entry_create();
    parser().mycss_entry_init(css, entry);
    finder = parser().modest_finder_create_simple();
  }
  ~ThreadEngines() {
    parser().modest_finder_destroy(finder, true);
    parser().mycss_entry_destroy(entry, true);
    parser().mycss_destroy(css, true);
    parser().myhtml_destroy(html);
  }
};

ThreadEngines& engines() {
  thread_local ThreadEngines e;
  return e;
}

myhtml_tree_node_t* node(HtmlNode n) { return static_cast<myhtml_tree_node_t*>(n.ptr); }

struct SelectorList {
  mycss_selectors_list_t* list = nullptr;
  ~SelectorList() {
    if (list) parser().mycss_selectors_list_destroy(parser().mycss_entry_selectors(engines().entry), list, true);
  }
};

// The engine accepts some unfinished selectors ("div[", "a >") as matching nothing, and
// loops for ever on others; a rule with such a selector is broken, so these are refused
// before parsing.
bool looksComplete(const QString& text) {
  int brackets = 0, parens = 0;
  QChar quote;
  for (qsizetype i = 0; i < text.size(); ++i) {
    const QChar c = text.at(i);
    if (!quote.isNull()) {
      if (c == u'\\') {
        ++i;
      } else if (c == quote) {
        quote = QChar();
        // In an attribute test only a case flag may follow the value: the engine never
        // returns from a value followed by anything else ("[a="b".]").
        if (brackets > 0) {
          qsizetype j = i + 1;
          while (j < text.size() && text.at(j).isSpace()) ++j;
          if (j < text.size() && QStringView(u"iIsS").contains(text.at(j))) ++j;
          while (j < text.size() && text.at(j).isSpace()) ++j;
          if (j >= text.size() || text.at(j) != u']') return false;
        }
      }
      continue;
    }
    if (c == u'"' || c == u'\'')
      quote = c;
    else if (c == u'[')
      ++brackets;
    else if (c == u']')
      --brackets;
    else if (c == u'(')
      ++parens;
    else if (c == u')')
      --parens;
    if (brackets < 0 || parens < 0) return false;
  }
  if (!quote.isNull() || brackets != 0 || parens != 0) return false;
  const QChar last = text.back();
  return last != u'>' && last != u'+' && last != u'~' && last != u',';
}

std::unique_ptr<SelectorList> parseSelector(const QString& selector) {
  const QString trimmed = selector.trimmed();
  if (trimmed.isEmpty() || !looksComplete(trimmed)) throw HtmlSelectorError(selector);
  const QByteArray utf8 = trimmed.toUtf8();
  mystatus_t status = 0;
  auto parsed = std::make_unique<SelectorList>();
  parsed->list = parser().mycss_selectors_parse(parser().mycss_entry_selectors(engines().entry), MyENCODING_UTF_8, utf8.constData(),
                                       static_cast<size_t>(utf8.size()), &status);
  if (!parsed->list || status != MyCSS_STATUS_OK || (parsed->list->flags & MyCSS_SELECTORS_FLAGS_SELECTOR_BAD) ||
      parsed->list->entries_list_length == 0) {
    throw HtmlSelectorError(selector);
  }
  return parsed;
}

// Visits the nodes below root in document order without recursion: pages can nest deeply.
// visit(node, depth) gets depth 1 for root's children and returns whether to go into the node.
template <typename Visit> void walkBelow(myhtml_tree_node_t* root, Visit&& visit) {
  int depth = 1;
  myhtml_tree_node_t* c = root ? parser().myhtml_node_child(root) : nullptr;
  while (c) {
    if (visit(c, depth)) {
      if (myhtml_tree_node_t* first = parser().myhtml_node_child(c)) {
        c = first;
        ++depth;
        continue;
      }
    }
    while (c != root && !parser().myhtml_node_next(c)) {
      c = parser().myhtml_node_parent(c);
      --depth;
    }
    c = c == root ? nullptr : parser().myhtml_node_next(c);
  }
}

void appendText(myhtml_tree_node_t* textNode, QByteArray& out) {
  size_t len = 0;
  const char* text = parser().myhtml_node_text(textNode, &len);
  if (text) out.append(text, static_cast<qsizetype>(len));
}

void collectText(myhtml_tree_node_t* root, QByteArray& out) {
  walkBelow(root, [&out](myhtml_tree_node_t* c, int) {
    const myhtml_tag_id_t tag = parser().myhtml_node_tag_id(c);
    if (tag == MyHTML_TAG__TEXT) {
      appendText(c, out);
      return false;
    }
    return tag != MyHTML_TAG__COMMENT;
  });
}

// Elements a browser shows on lines of their own (and table cells, set apart): their text
// never runs into the text beside them.
bool isBlockTag(myhtml_tag_id_t tag) {
  switch (tag) {
  case MyHTML_TAG_P:
  case MyHTML_TAG_DIV:
  case MyHTML_TAG_LI:
  case MyHTML_TAG_UL:
  case MyHTML_TAG_OL:
  case MyHTML_TAG_DL:
  case MyHTML_TAG_DT:
  case MyHTML_TAG_DD:
  case MyHTML_TAG_H1:
  case MyHTML_TAG_H2:
  case MyHTML_TAG_H3:
  case MyHTML_TAG_H4:
  case MyHTML_TAG_H5:
  case MyHTML_TAG_H6:
  case MyHTML_TAG_TABLE:
  case MyHTML_TAG_TR:
  case MyHTML_TAG_TD:
  case MyHTML_TAG_TH:
  case MyHTML_TAG_SECTION:
  case MyHTML_TAG_ARTICLE:
  case MyHTML_TAG_BLOCKQUOTE:
  case MyHTML_TAG_HEADER:
  case MyHTML_TAG_FOOTER:
  case MyHTML_TAG_FIGURE:
  case MyHTML_TAG_FIGCAPTION:
  case MyHTML_TAG_PRE:
  case MyHTML_TAG_ADDRESS:
  case MyHTML_TAG_ASIDE:
  case MyHTML_TAG_MAIN:
  case MyHTML_TAG_NAV:
  case MyHTML_TAG_HR: return true;
  default: return false;
  }
}

void collectShownText(myhtml_tree_node_t* root, QByteArray& out) {
  std::vector<int> openBlocks;  // depths of the block elements the walk is inside
  walkBelow(root, [&](myhtml_tree_node_t* c, int depth) {
    while (!openBlocks.empty() && depth <= openBlocks.back()) {
      openBlocks.pop_back();
      out.append('\n');
    }
    const myhtml_tag_id_t tag = parser().myhtml_node_tag_id(c);
    if (tag == MyHTML_TAG__TEXT) {
      appendText(c, out);
      return false;
    }
    if (tag == MyHTML_TAG__COMMENT || tag == MyHTML_TAG_SCRIPT || tag == MyHTML_TAG_STYLE || tag == MyHTML_TAG_TEMPLATE)
      return false;
    if (tag == MyHTML_TAG_BR) {
      out.append('\n');
      return false;
    }
    if (isBlockTag(tag)) {
      out.append('\n');
      openBlocks.push_back(depth);
    }
    return true;
  });
}

// The parse is fed in pieces so that it can stop between them: a deep or huge page makes the
// parser's own work grow faster than its size, and that work cannot be interrupted.
constexpr qsizetype kParseChunkBytes = 16 * 1024;

struct ParseWatch {
  qsizetype nodes = 0;
  size_t deepestOpen = 0;
};

void watchInsert(myhtml_tree_t* tree, myhtml_tree_node_t*, void* ctx) {
  auto* watch = static_cast<ParseWatch*>(ctx);
  ++watch->nodes;
  if (!tree->open_elements) return;
  const size_t open = tree->open_elements->length;
  watch->deepestOpen = std::max(watch->deepestOpen, open);
}

[[noreturn]] void tooDeep() {
  throw RecipePageTooComplex(u"Page elements nest deeper than %1 levels"_s.arg(kRecipePageMaxDepth));
}

void checkParse(const ParseWatch& watch, QDeadlineTimer deadline) {
  if (watch.nodes > kRecipePageMaxNodes)
    throw RecipePageTooComplex(u"Page has more than %1 nodes"_s.arg(kRecipePageMaxNodes));
  if (watch.deepestOpen > static_cast<size_t>(kRecipePageMaxDepth)) tooDeep();
  if (deadline.hasExpired()) throw RecipeExtractionTimeout();
}

// The open-element count seen during the parse is a cheap early stop; the finished tree is
// measured exactly, since misnested markup can place nodes deeper than that count.
int treeDepth(myhtml_tree_t* tree) {
  int deepest = 0;
  walkBelow(parser().myhtml_tree_get_document(tree), [&deepest](myhtml_tree_node_t*, int depth) {
    deepest = std::max(deepest, depth);
    return true;
  });
  return deepest;
}

mystatus_t appendSerialized(const char* data, size_t size, void* ctx) {
  static_cast<QByteArray*>(ctx)->append(data, static_cast<qsizetype>(size));
  return MyCORE_STATUS_OK;
}

}  // namespace

HtmlDocument::HtmlDocument(const QString& html, QDeadlineTimer deadline) { parse(html.toUtf8(), deadline); }

HtmlDocument::HtmlDocument(const QByteArray& utf8, QDeadlineTimer deadline) { parse(utf8, deadline); }

void HtmlDocument::parse(const QByteArray& utf8, QDeadlineTimer deadline) {
  auto* tree = parser().myhtml_tree_create();
  parser().myhtml_tree_init(tree, engines().html);
  ParseWatch watch;
  try {
    parser().myhtml_callback_tree_node_insert_set(tree, watchInsert, &watch);
    parser().myhtml_encoding_set(tree, MyENCODING_UTF_8);
    // At least one piece, even an empty one: ending a parse that was never fed crashes.
    qsizetype at = 0;
    do {
      const qsizetype size = std::min(kParseChunkBytes, utf8.size() - at);
      parser().myhtml_parse_chunk(tree, utf8.constData() + at, static_cast<size_t>(size));
      at += size;
      checkParse(watch, deadline);
    } while (at < utf8.size());
    parser().myhtml_parse_chunk_end(tree);
    parser().myhtml_callback_tree_node_insert_set(tree, nullptr, nullptr);
    checkParse(watch, deadline);
    if (treeDepth(tree) > kRecipePageMaxDepth) tooDeep();
  } catch (...) {
    parser().myhtml_tree_destroy(tree);
    throw;
  }
  m_tree = tree;
}

HtmlDocument::~HtmlDocument() {
  if (m_tree) parser().myhtml_tree_destroy(static_cast<myhtml_tree_t*>(m_tree));
}

void HtmlDocument::checkSelector(const QString& selector) { (void)parseSelector(selector); }

HtmlNode HtmlDocument::root() const { return {parser().myhtml_tree_get_node_html(static_cast<myhtml_tree_t*>(m_tree))}; }

HtmlNode HtmlDocument::body() const {
  myhtml_tree_node_t* body = parser().myhtml_tree_get_node_body(static_cast<myhtml_tree_t*>(m_tree));
  // A body taken out of the tree (a hidden one) is no longer the page's body.
  if (body && !parser().myhtml_node_parent(body)) return {};
  return {body};
}

int HtmlDocument::orderOf(void* n) const {
  if (m_order.isEmpty()) {
    int index = 0;
    walkBelow(parser().myhtml_tree_get_document(static_cast<myhtml_tree_t*>(m_tree)), [&](myhtml_tree_node_t* c, int) {
      m_order.insert(c, index++);
      return true;
    });
  }
  return m_order.value(n, -1);
}

QList<HtmlNode> HtmlDocument::select(const QString& selector, HtmlNode scope) const {
  auto parsed = parseSelector(selector);
  myhtml_tree_node_t* start =
      scope.isNull() ? parser().myhtml_tree_get_node_html(static_cast<myhtml_tree_t*>(m_tree)) : node(scope);
  QList<HtmlNode> found;
  if (!start) return found;
  myhtml_collection_t* collection = nullptr;
  parser().modest_finder_by_selectors_list(engines().finder, start, parsed->list, &collection);
  if (collection) {
    // A selector list can find one element more than once.
    QSet<void*> seen;
    for (size_t i = 0; i < collection->length; ++i) {
      myhtml_tree_node_t* n = collection->list[i];
      if (!scope.isNull() && n == start) continue;
      if (seen.contains(n)) continue;
      seen.insert(n);
      found.append(HtmlNode{n});
    }
    parser().myhtml_collection_destroy(collection);
  }
  if (found.size() > 1) {
    std::stable_sort(found.begin(), found.end(),
                     [this](const HtmlNode& a, const HtmlNode& b) { return orderOf(a.ptr) < orderOf(b.ptr); });
  }
  return found;
}

HtmlNode HtmlDocument::first(const QString& selector, HtmlNode scope) const {
  const QList<HtmlNode> all = select(selector, scope);
  return all.isEmpty() ? HtmlNode{} : all.first();
}

QString HtmlDocument::textContent(HtmlNode n) const {
  if (n.isNull()) return {};
  QByteArray out;
  if (parser().myhtml_node_tag_id(node(n)) == MyHTML_TAG__TEXT) {
    size_t len = 0;
    const char* text = parser().myhtml_node_text(node(n), &len);
    return text ? QString::fromUtf8(text, static_cast<qsizetype>(len)) : QString();
  }
  collectText(node(n), out);
  return QString::fromUtf8(out);
}

QList<HtmlNode> HtmlDocument::outline() const {
  QList<HtmlNode> out;
  walkBelow(parser().myhtml_tree_get_document(static_cast<myhtml_tree_t*>(m_tree)), [&](myhtml_tree_node_t* c, int) {
    switch (parser().myhtml_node_tag_id(c)) {
    case MyHTML_TAG_H1:
    case MyHTML_TAG_H2:
    case MyHTML_TAG_H3:
    case MyHTML_TAG_H4:
    case MyHTML_TAG_H5:
    case MyHTML_TAG_H6: out.append({c}); return false;
    case MyHTML_TAG_UL:
    case MyHTML_TAG_OL: out.append({c}); return true;
    case MyHTML_TAG_STRONG:
    case MyHTML_TAG_B: {
      myhtml_tree_node_t* up = parser().myhtml_node_parent(c);
      if (up && parser().myhtml_node_tag_id(up) == MyHTML_TAG_P) out.append({c});
      return true;
    }
    case MyHTML_TAG__TEXT:
    case MyHTML_TAG__COMMENT:
    case MyHTML_TAG_SCRIPT:
    case MyHTML_TAG_STYLE: return false;
    default: return true;
    }
  });
  return out;
}

HtmlNode HtmlDocument::parent(HtmlNode n) const {
  if (n.isNull()) return {};
  return {parser().myhtml_node_parent(node(n))};
}

QString HtmlDocument::shownText(HtmlNode n) const {
  if (n.isNull()) return {};
  if (parser().myhtml_node_tag_id(node(n)) == MyHTML_TAG__TEXT) return textContent(n);
  QByteArray out;
  collectShownText(node(n), out);
  return QString::fromUtf8(out);
}

QString HtmlDocument::innerHtml(HtmlNode n) const {
  if (n.isNull()) return {};
  QByteArray out;
  for (myhtml_tree_node_t* c = parser().myhtml_node_child(node(n)); c; c = parser().myhtml_node_next(c))
    parser().myhtml_serialization_tree_callback(c, appendSerialized, &out);
  return QString::fromUtf8(out);
}

QString HtmlDocument::outerHtml(HtmlNode n) const {
  if (n.isNull()) return {};
  QByteArray out;
  parser().myhtml_serialization_tree_callback(node(n), appendSerialized, &out);
  return QString::fromUtf8(out);
}

std::optional<QString> HtmlDocument::attribute(HtmlNode n, const QString& name) const {
  if (n.isNull()) return std::nullopt;
  const QByteArray key = name.toLower().toUtf8();
  myhtml_tree_attr_t* attr = parser().myhtml_attribute_by_key(node(n), key.constData(), static_cast<size_t>(key.size()));
  if (!attr) return std::nullopt;
  size_t len = 0;
  const char* value = parser().myhtml_attribute_value(attr, &len);
  return value ? QString::fromUtf8(value, static_cast<qsizetype>(len)) : QString();
}

bool HtmlDocument::hasElementChildren(HtmlNode n) const {
  if (n.isNull()) return false;
  for (myhtml_tree_node_t* c = parser().myhtml_node_child(node(n)); c; c = parser().myhtml_node_next(c)) {
    const myhtml_tag_id_t tag = parser().myhtml_node_tag_id(c);
    if (tag != MyHTML_TAG__TEXT && tag != MyHTML_TAG__COMMENT) return true;
  }
  return false;
}

QString HtmlDocument::tagName(HtmlNode n) const {
  if (n.isNull()) return {};
  size_t len = 0;
  const char* name = parser().myhtml_tag_name_by_id(static_cast<myhtml_tree_t*>(m_tree), parser().myhtml_node_tag_id(node(n)), &len);
  return name ? QString::fromUtf8(name, static_cast<qsizetype>(len)) : QString();
}

void HtmlDocument::remove(HtmlNode n) {
  if (n.isNull()) return;
  // Only unlinked: the tree's memory goes with the tree. Freeing node by node costs time that
  // grows with the square of the count in the parser's allocator.
  parser().myhtml_node_remove(node(n));
}
