#include "recipe_web_importer/recipe_rule_extractor.h"

#include "recipe_web_importer/html_document.h"
#include "recipe_web_importer/recipe_import_error.h"
#include "recipe_web_importer/recipe_json_path.h"
#include "recipe_web_importer/recipe_lenient_json.h"
#include "recipe_web_importer/recipe_reading_choice.h"
#include "recipe_web_importer/recipe_text_clean.h"

#include <QRegularExpression>
#include <QSet>

#include <algorithm>

#include <vector>

using namespace Qt::StringLiterals;
using Opt = std::optional<QString>;

namespace {

bool blank(const Opt& s) { return !s || s->trimmed().isEmpty(); }

// JSON text taken from the page: its depth is checked on the text before any value is built, as
// copying a value recurses as deep as it nests. Discarded when it does not decode.
OrderedJson parseJson(const QString& text) {
  recipeCheckJsonDepth(text);
  return OrderedJson::parse(text.toStdString(), nullptr, /*allow_exceptions=*/false);
}

bool isNone(const OrderedJson& v) { return v.is_null() || v.is_discarded(); }

enum class Field { title, cover, description, images, finalUrl };

RecipeTextForm formOf(Field f) { return f == Field::description ? RecipeTextForm::lines : RecipeTextForm::line; }

// Structured data carries HTML in its texts; they are read as a browser would show them.
QString cleanJsonText(const QString& text, RecipeTextForm form) { return recipeCleanText(text, form, true); }

// "Recipe", "schema:Recipe" and "https://schema.org/Recipe" all name the recipe type.
bool isRecipeType(const QString& type) {
  const qsizetype cut = std::max(type.lastIndexOf(u'/'), type.lastIndexOf(u':'));
  return QStringView(type).mid(cut + 1).compare(u"recipe"_s, Qt::CaseInsensitive) == 0;
}

bool isRecipeNode(const OrderedJson& n) {
  if (!n.is_object()) return false;
  const auto t = n.find("@type");
  if (t == n.end()) return false;
  if (t->is_string()) return isRecipeType(QString::fromStdString(t->get<std::string>()));
  if (t->is_array()) {
    for (const auto& e : *t)
      if (isRecipeType(RecipeJsonPath::scalarText(e))) return true;
  }
  return false;
}

// The first recipe object nested inside a node ("mainEntity" of a WebPage, "about", "hasPart"
// or any other key), in document order; the node itself excluded. Walked with a stack.
const OrderedJson* nestedRecipe(const OrderedJson& node) {
  std::vector<const OrderedJson*> pending;
  auto pushChildren = [&](const OrderedJson& v) {
    if (!v.is_object() && !v.is_array()) return;
    const qsizetype at = static_cast<qsizetype>(pending.size());
    for (const auto& child : v)
      if (child.is_object() || child.is_array()) pending.push_back(&child);
    std::reverse(pending.begin() + at, pending.end());
  };
  pushChildren(node);
  while (!pending.empty()) {
    const OrderedJson* v = pending.back();
    pending.pop_back();
    if (isRecipeNode(*v)) return v;
    pushChildren(*v);
  }
  return nullptr;
}

// Lists and "@graph" lists give their elements, in document order; values are moved, never
// copied. An explicit stack instead of recursion.
void flattenJsonLd(OrderedJson value, QList<OrderedJson>& nodes) {
  std::vector<OrderedJson> pending;
  pending.push_back(std::move(value));
  while (!pending.empty()) {
    OrderedJson v = std::move(pending.back());
    pending.pop_back();
    OrderedJson* list = nullptr;
    if (v.is_array()) {
      list = &v;
    } else if (v.is_object()) {
      const auto graph = v.find("@graph");
      if (graph != v.end() && graph->is_array()) list = &*graph;
    }
    if (!list) {
      nodes.append(std::move(v));
      continue;
    }
    for (auto it = list->rbegin(); it != list->rend(); ++it) pending.push_back(std::move(*it));
  }
}

// A JSON-LD value object ({"@value": "…", "@language": "de"}) stands for its value, a list or
// set object ({"@list": […]}) for its list, as every reader of the data takes them. An explicit
// stack instead of recursion.
void unwrapValueObjects(OrderedJson& root) {
  std::vector<OrderedJson*> pending{&root};
  while (!pending.empty()) {
    OrderedJson* v = pending.back();
    pending.pop_back();
    if (v->is_object()) {
      auto value = v->find("@value");
      if (value == v->end()) value = v->find("@list");
      if (value == v->end()) value = v->find("@set");
      if (value != v->end()) {
        OrderedJson inner = std::move(*value);
        *v = std::move(inner);
        pending.push_back(v);
        continue;
      }
    }
    if (v->is_object() || v->is_array())
      for (auto& child : *v) pending.push_back(&child);
  }
}

QList<OrderedJson> readJsonLd(const HtmlDocument& doc, QDeadlineTimer deadline) {
  QList<OrderedJson> nodes;
  for (const HtmlNode script : doc.select(u"script[type=\"application/ld+json\"]"_s)) {
    if (deadline.hasExpired()) throw RecipeExtractionTimeout();
    for (OrderedJson& value : RecipeLenientJson::parseAll(doc.textContent(script))) {
      unwrapValueObjects(value);
      flattenJsonLd(std::move(value), nodes);
    }
  }
  for (qsizetype i = 0; i < nodes.size(); ++i) {
    if (isRecipeNode(nodes.at(i))) {
      if (i > 0) nodes.move(i, 0);
      return nodes;
    }
  }
  // No recipe node of its own: one inside a page node stands in front of the others.
  for (qsizetype i = 0; i < nodes.size(); ++i) {
    if (const OrderedJson* inner = nestedRecipe(nodes.at(i))) {
      OrderedJson copy = *inner;
      nodes.prepend(std::move(copy));
      return nodes;
    }
  }
  return nodes;
}

// One picture candidate of a structured-data "image": an address and its size when known.
struct ImageCandidate {
  QString url;
  qint64 area = 0;
};

qint64 jsonNumber(const OrderedJson& o, const char* key) {
  const auto it = o.find(key);
  if (it == o.end()) return 0;
  if (it->is_number()) return static_cast<qint64>(it->get<double>());
  if (it->is_string()) return QString::fromStdString(it->get<std::string>()).toLongLong();
  return 0;
}

// A size written into the address ("-1200x800.jpg"), when the data gives none.
qint64 areaInAddress(const QString& url) {
  static const QRegularExpression re(u"(?<![0-9])([1-9][0-9]{1,4})x([1-9][0-9]{1,4})(?![0-9])"_s);
  const auto m = re.match(url);
  return m.hasMatch() ? m.captured(1).toLongLong() * m.captured(2).toLongLong() : 0;
}

// A text, an ImageObject ("url" or "contentUrl", with "width" and "height") or a list of either.
// An object that only names another node ({"@id": …}, as graphs of site generators write the
// recipe's picture) stands for the node of the page with that "@id".
void imageCandidates(const OrderedJson& v, const QList<OrderedJson>& nodes, QList<ImageCandidate>& out,
                     bool followId = true) {
  if (v.is_string()) {
    const QString url = cleanJsonText(QString::fromStdString(v.get<std::string>()), RecipeTextForm::line);
    if (!url.isEmpty()) out.append({url, areaInAddress(url)});
  } else if (v.is_array()) {
    for (const auto& e : v)
      if (e.is_string() || e.is_object()) imageCandidates(e, nodes, out, followId);
  } else if (v.is_object()) {
    for (const char* key : {"url", "contentUrl"}) {
      const auto it = v.find(key);
      if (it == v.end() || !it->is_string()) continue;
      const QString url = cleanJsonText(QString::fromStdString(it->get<std::string>()), RecipeTextForm::line);
      if (url.isEmpty()) continue;
      const qint64 area = jsonNumber(v, "width") * jsonNumber(v, "height");
      out.append({url, area > 0 ? area : areaInAddress(url)});
      return;
    }
    const auto id = v.find("@id");
    if (!followId || id == v.end() || !id->is_string()) return;
    for (const auto& node : nodes) {
      const auto nodeId = node.is_object() ? node.find("@id") : node.end();
      if (node.is_object() && nodeId != node.end() && *nodeId == *id && &node != &v) {
        imageCandidates(node, nodes, out, false);
        return;
      }
    }
  }
}

// What a list item of an ItemList holds ({"@type": "ListItem", "position": 1, "item": …}): its
// item, when that is a thing or when the entry has no text of its own. None for anything else.
const OrderedJson* listItemValue(const OrderedJson& v) {
  const auto item = v.find("item");
  if (item == v.end() || !(item->is_object() || item->is_string() || item->is_array())) return nullptr;
  if (item->is_object() || item->is_array()) return &*item;
  return v.contains("text") || v.contains("name") ? nullptr : &*item;
}

// Heading words of the program's languages, lower case; a heading starts with one of them.
const QStringList& ingredientHeadingWords() {
  static const QStringList words{u"ingredients"_s,   u"ingredient"_s,   u"zutaten"_s,   u"ingrédients"_s,
                                 u"ingredientes"_s,  u"ingredienti"_s,  u"材料"_s,      u"食材"_s,
                                 u"用料"_s,          u"재료"_s,         u"준비물"_s,    u"what you need"_s,
                                 u"you will need"_s, u"ingredienser"_s, u"składniki"_s, u"ingrediënten"_s};
  return words;
}

const QStringList& stepHeadingWords() {
  static const QStringList words{u"instructions"_s,  u"directions"_s,  u"method"_s,        u"preparation"_s,
                                 u"steps"_s,         u"how to make"_s, u"zubereitung"_s,   u"anleitung"_s,
                                 u"préparation"_s,   u"étapes"_s,      u"instructions"_s,  u"preparación"_s,
                                 u"instrucciones"_s, u"pasos"_s,       u"elaboración"_s,   u"modo de preparo"_s,
                                 u"preparo"_s,       u"instruções"_s,  u"作り方"_s,        u"手順"_s,
                                 u"做法"_s,          u"步骤"_s,        u"步驟"_s,          u"制作步骤"_s,
                                 u"製作步驟"_s,      u"만드는 법"_s,   u"만드는법"_s,      u"조리법"_s,
                                 u"조리 순서"_s,     u"조리순서"_s,    u"preparazione"_s,  u"procedimento"_s,
                                 u"tillagning"_s,    u"gör så här"_s,  u"przygotowanie"_s, u"sposób przygotowania"_s,
                                 u"bereiding"_s};
  return words;
}

// What one extract call shares among its field rules: the page, its tree and its JSON-LD nodes.
class Context {
public:
  Context(const RecipeFetchedPage& fetched, const RecipePageReading& reading, QDeadlineTimer budget)
      : page(fetched), doc(*reading.document), nodes(reading.jsonLd), deadline(budget) {}

  const RecipeFetchedPage& page;
  const HtmlDocument& doc;
  const QList<OrderedJson>& nodes;
  QDeadlineTimer deadline;

  void checkTime() const {
    if (deadline.hasExpired()) throw RecipeExtractionTimeout();
  }

  [[nodiscard]] Opt readElement(HtmlNode el, const Opt& attr) const {
    if (el.isNull()) return std::nullopt;
    if (!attr || *attr == u"text"_s) return doc.shownText(el);
    if (*attr == u"html"_s) return doc.innerHtml(el);
    if (*attr == u"src"_s) return pictureSource(el);
    return doc.attribute(el, *attr);
  }

  // A picture's address. Pages that load pictures late put a blank or an inline placeholder in
  // "src" and the real address in a data attribute or a srcset (the widest one is taken); a
  // placeholder alone is no picture.
  [[nodiscard]] Opt pictureSource(HtmlNode el) const {
    if (el.isNull()) return std::nullopt;
    const auto placeholder = [](const Opt& v) { return blank(v) || v->trimmed().startsWith(u"data:"_s, Qt::CaseInsensitive); };
    const Opt src = doc.attribute(el, u"src"_s);
    if (!placeholder(src)) return src;
    for (const QString& name : {u"data-src"_s, u"data-lazy-src"_s, u"data-original"_s}) {
      const Opt late = doc.attribute(el, name);
      if (!placeholder(late)) return late;
    }
    for (const QString& name : {u"data-srcset"_s, u"srcset"_s, u"data-lazy-srcset"_s}) {
      const Opt set = doc.attribute(el, name);
      if (placeholder(set)) continue;
      QString widest;
      double width = -1;
      for (const QString& entry : set->split(u',', Qt::SkipEmptyParts)) {
        const QStringList parts = entry.trimmed().split(u' ', Qt::SkipEmptyParts);
        if (parts.isEmpty() || placeholder(parts.first())) continue;
        const QString size = parts.size() > 1 ? parts.at(1) : QString();
        const double w = size.endsWith(u'w') || size.endsWith(u'x') ? size.chopped(1).toDouble() : 0;
        if (w > width) {
          width = w;
          widest = parts.first();
        }
      }
      if (!widest.isEmpty()) return widest;
    }
    return std::nullopt;
  }

  [[nodiscard]] Opt readMeta(const RecipeFieldRule& rule) const {
    if (rule.selector) return readElement(doc.first(*rule.selector), rule.attr ? rule.attr : Opt(u"content"_s));
    if (!rule.attr || rule.attr->isEmpty()) return std::nullopt;
    const QString sel = u"meta[name=\""_s + *rule.attr + u"\"], meta[property=\""_s + *rule.attr + u"\"]"_s;
    return doc.attribute(doc.first(sel), u"content"_s);
  }

  [[nodiscard]] std::optional<OrderedJson> readJsonPathObject(const Opt& path) const {
    if (blank(path)) {
      if (nodes.isEmpty()) return std::nullopt;
      return nodes.first();
    }
    for (const auto& n : nodes)
      if (auto r = RecipeJsonPath::read(n, *path)) return r;
    return std::nullopt;
  }

  [[nodiscard]] std::optional<QRegularExpressionMatch> scriptMatch(const RecipeFieldRule& rule) const {
    if (!rule.pattern) return std::nullopt;
    const QRegularExpression re = RuleRegex::compile(*rule.pattern, QRegularExpression::DotMatchesEverythingOption);
    if (!re.isValid()) throw RecipeImportFormatError(u"Invalid pattern: "_s + re.errorString());
    const auto m = re.match(page.html);
    if (!m.hasMatch() || re.captureCount() < rule.group) return std::nullopt;
    if (m.capturedStart(static_cast<int>(rule.group)) < 0) return std::nullopt;
    return m;
  }

  [[nodiscard]] Opt readScriptJsonRegex(const RecipeFieldRule& rule) const {
    const auto m = scriptMatch(rule);
    if (!m) return std::nullopt;
    const QString captured = m->captured(static_cast<int>(rule.group));
    if (!rule.path) return captured;
    const OrderedJson decoded = parseJson(captured);
    if (decoded.is_discarded()) return std::nullopt;
    const auto v = RecipeJsonPath::read(decoded, *rule.path);
    if (!v) return std::nullopt;
    if (v->is_string() || v->is_number() || v->is_boolean()) return RecipeJsonPath::scalarText(*v);
    if (v->is_array()) {
      QStringList parts;
      for (const auto& e : *v)
        if (!isNone(e)) parts.append(RecipeJsonPath::scalarText(e));
      return parts.join(u'\n');
    }
    return std::nullopt;
  }

  [[nodiscard]] std::optional<OrderedJson> readScriptObject(const RecipeFieldRule& rule) const {
    const auto m = scriptMatch(rule);
    if (!m) return std::nullopt;
    const OrderedJson decoded =
        parseJson(RecipeJsonPath::normalizeJsObjectLiteral(m->captured(static_cast<int>(rule.group))));
    if (decoded.is_discarded()) return std::nullopt;
    return decoded;
  }

  [[nodiscard]] QStringList readScriptObjectPathStrings(const RecipeFieldRule& rule) const {
    const auto value = readScriptObject(rule);
    if (!value) return {};
    return RecipeJsonPath::flattenStrings(RecipeJsonPath::read(*value, rule.path.value_or(u"$"_s)));
  }

  [[nodiscard]] Opt applyTransforms(Opt value, const QList<RecipeTransformRule>& transforms) const {
    for (const auto& t : transforms) {
      if (!value) return value;
      if (t.type == u"trim"_s) {
        value = value->trimmed();
      } else if (t.type == u"removeBlankLines"_s) {
        QStringList kept;
        for (const QString& line : value->split(u'\n')) {
          const QString trimmed = line.trimmed();
          if (!trimmed.isEmpty()) kept.append(trimmed);
        }
        value = kept.join(u'\n');
      } else if (t.type == u"absoluteUrl"_s) {
        value = RecipeRuleExtractor::absoluteUrl(value, page.url);
      } else if (t.type == u"prefixUrl"_s) {
        if (t.prefix && !value->startsWith(u"http"_s)) value = *t.prefix + *value;
      } else if (t.type == u"stripQuery"_s) {
        value = RecipeRuleExtractor::stripQuery(*value);
      } else if (t.type == u"regexReplace"_s) {
        if (t.pattern) {
          const QRegularExpression re = RuleRegex::compile(*t.pattern);
          if (!re.isValid()) throw RecipeImportFormatError(u"Invalid pattern: "_s + re.errorString());
          // The replacement is taken literally: no group references.
          const QString replacement = t.replacement.value_or(QString());
          QString out;
          qsizetype at = 0;
          auto it = re.globalMatch(*value);
          while (it.hasNext()) {
            const auto m = it.next();
            out += QStringView(*value).mid(at, m.capturedStart() - at);
            out += replacement;
            at = m.capturedEnd();
          }
          out += QStringView(*value).mid(at);
          value = out;
        }
      }
    }
    return value;
  }

  // Structured-data values of a text field: a picture's largest form for the cover, every
  // picture for the list, cleaned texts for the others.
  [[nodiscard]] QList<Opt> jsonLdValues(const RecipeFieldRule& rule, Field field) const {
    QList<Opt> raw;
    const auto value = readJsonPathObject(rule.path);
    if (!value) return raw;
    if (field == Field::cover || field == Field::images) {
      QList<ImageCandidate> found;
      imageCandidates(*value, nodes, found);
      if (field == Field::images) {
        for (const auto& c : found) raw.append(c.url);
      } else if (!found.isEmpty()) {
        const auto best = std::max_element(found.cbegin(), found.cend(),
                                           [](const ImageCandidate& a, const ImageCandidate& b) { return a.area < b.area; });
        raw.append(best->url);
      }
      if (!raw.isEmpty()) return raw;
    }
    for (const QString& s : RecipeJsonPath::flattenStrings(value)) raw.append(cleanJsonText(s, formOf(field)));
    return raw;
  }

  [[nodiscard]] QStringList extractStringList(const RecipeFieldRule& rule, Field field) const {
    QList<Opt> raw;
    if (rule.type == u"css"_s) {
      raw.append(readElement(doc.first(*rule.selector), rule.attr));
    } else if (rule.type == u"cssList"_s) {
      for (const HtmlNode el : doc.select(*rule.selector)) {
        checkTime();
        raw.append(readElement(el, rule.attr));
      }
    } else if (rule.type == u"meta"_s) {
      raw.append(readMeta(rule));
    } else if (rule.type == u"jsonLd"_s) {
      raw = jsonLdValues(rule, field);
    } else if (rule.type == u"scriptJsonRegex"_s) {
      raw.append(readScriptJsonRegex(rule));
    } else if (rule.type == u"scriptJsObjectRegex"_s) {
      for (const QString& s : readScriptObjectPathStrings(rule)) raw.append(s);
    }
    QStringList out;
    for (const Opt& v : raw) {
      if (!v) continue;
      const Opt t = applyTransforms(v, rule.transforms);
      if (t) out.append(*t);
    }
    return out;
  }

  [[nodiscard]] Opt readJsonImage(const OrderedJson& v) const {
    if (isNone(v)) return std::nullopt;
    if (v.is_string()) return cleanJsonText(QString::fromStdString(v.get<std::string>()), RecipeTextForm::line);
    if (v.is_array()) {
      for (const auto& e : v)
        if (auto r = readJsonImage(e)) return r;
      return std::nullopt;
    }
    if (v.is_object()) {
      auto it = v.find("url");
      if (it == v.end() || isNone(*it)) it = v.find("contentUrl");
      if (it == v.end() || isNone(*it)) return std::nullopt;
      return cleanJsonText(RecipeJsonPath::scalarText(*it), RecipeTextForm::line);
    }
    return RecipeJsonPath::scalarText(v);
  }

  // A step's text keeps its paragraphs as lines.
  [[nodiscard]] Opt jsonStepText(const OrderedJson& v) const {
    if (isNone(v)) return std::nullopt;
    return cleanJsonText(RecipeJsonPath::scalarText(v), RecipeTextForm::lines);
  }

  void jsonSteps(const OrderedJson& v, const RecipeFieldRule& rule, QList<RecipeImportStep>& out) const {
    if (v.is_array()) {
      for (const auto& e : v) jsonSteps(e, rule, out);
    } else if (v.is_string()) {
      out.append({applyTransforms(jsonStepText(v), rule.transforms), std::nullopt});
    } else if (v.is_object()) {
      // A section's steps join the list in order; its own name is not a step.
      for (const char* key : {"itemListElement", "steps"}) {
        const auto list = v.find(key);
        if (list != v.end() && (list->is_array() || list->is_object())) {
          jsonSteps(*list, rule, out);
          return;
        }
      }
      if (const OrderedJson* item = listItemValue(v)) {
        jsonSteps(*item, rule, out);
        return;
      }
      Opt text;
      auto t = v.find("text");
      if (t == v.end() || isNone(*t)) t = v.find("name");
      if (t != v.end()) text = jsonStepText(*t);
      Opt image;
      const auto img = v.find("image");
      if (img != v.end()) image = RecipeRuleExtractor::absoluteUrl(readJsonImage(*img), page.url);
      out.append({applyTransforms(text, rule.transforms), image});
    }
  }

  [[nodiscard]] QList<RecipeImportStep> extractSteps(const RecipeFieldRule& rule) const {
    QList<RecipeImportStep> out;
    if (rule.type == u"jsonLd"_s) {
      const auto value = readJsonPathObject(rule.path);
      if (!value) return out;
      // One text for every step (alone or as the list's only element): its paragraphs and line
      // breaks part the steps.
      const OrderedJson* whole = value->is_string() ? &*value : nullptr;
      if (value->is_array() && value->size() == 1 && value->front().is_string()) whole = &value->front();
      if (!whole && (value->is_array() || value->is_object())) {
        jsonSteps(*value, rule, out);
        // One step holding the recipe's every step on lines of its own: the page marked its
        // steps with those line breaks.
        if (out.size() == 1 && out.front().text && out.front().text->contains(u'\n')) {
          const RecipeImportStep all = out.takeFirst();
          for (const QString& line : all.text->split(u'\n', Qt::SkipEmptyParts))
            out.append({line, out.isEmpty() ? all.imageUrl : std::nullopt});
        }
      } else if (whole) {
        const QString all = cleanJsonText(QString::fromStdString(whole->get<std::string>()), RecipeTextForm::lines);
        for (const QString& line : all.split(u'\n', Qt::SkipEmptyParts))
          out.append({applyTransforms(line, rule.transforms), std::nullopt});
      }
    } else if (rule.type == u"cssList"_s) {
      for (const HtmlNode el : doc.select(*rule.selector)) {
        checkTime();
        Opt text = applyTransforms(readElement(el, rule.attr), rule.transforms);
        if (text) text = text->trimmed();
        Opt image;
        if (rule.image)
          image = RecipeRuleExtractor::absoluteUrl(pictureSource(doc.first(*rule.image, el)), page.url);
        out.append({text, image});
      }
    } else if (rule.type == u"imageListSteps"_s) {
      const QStringList pictures = readScriptObjectPathStrings(rule);
      for (qsizetype i = rule.skip; i < pictures.size(); ++i) {
        const Opt picture =
            RecipeRuleExtractor::absoluteUrl(applyTransforms(pictures.at(i), rule.transforms), page.url);
        out.append({std::nullopt, picture});
      }
    }
    return out;
  }

  [[nodiscard]] RecipeImportIngredient jsonIngredient(const QString& line, const RecipeFieldRule& rule) const {
    if (rule.pattern) {
      const QRegularExpression re = RuleRegex::compile(*rule.pattern);
      if (!re.isValid()) throw RecipeImportFormatError(u"Invalid pattern: "_s + re.errorString());
      const auto m = re.match(line);
      if (m.hasMatch() && re.captureCount() >= 2) {
        auto group = [&](int g) -> Opt { return m.capturedStart(g) < 0 ? Opt() : Opt(m.captured(g).trimmed()); };
        return {group(1), group(2), false};
      }
    }
    return {line, std::nullopt, false};
  }

  // One text of the page's list is one line: its line breaks (a note the page put under the
  // line, after a comma) stay inside it. Only a text that holds the whole list parts lines.
  void jsonIngredientLines(const QString& text, const RecipeFieldRule& rule, QList<RecipeImportIngredient>& out,
                           bool wholeList) const {
    const QString clean = cleanJsonText(text, wholeList ? RecipeTextForm::lines : RecipeTextForm::line);
    for (const QString& piece : clean.split(u'\n')) {
      const Opt t = applyTransforms(piece, rule.transforms);
      if (!t) continue;
      const QString trimmed = t->trimmed();
      if (trimmed.isEmpty()) continue;
      out.append(jsonIngredient(trimmed, rule));
    }
  }

  // Texts are lines (a text that is the whole list, alone or as its only element, gives one line
  // per line break); a group ({"name", and its lines under "itemListElement",
  // "recipeIngredient" or "ingredients"}) gives a heading line and then its lines; a list item
  // ({"@type": "ListItem", "item": …}) gives what its item gives; nested lists give their lines.
  void jsonIngredients(const OrderedJson& v, const RecipeFieldRule& rule, QList<RecipeImportIngredient>& out,
                       bool wholeList) const {
    if (v.is_array()) {
      const bool onlyText = v.size() == 1 && v.front().is_string();
      for (const auto& e : v) jsonIngredients(e, rule, out, onlyText);
    } else if (v.is_string() || v.is_number() || v.is_boolean()) {
      jsonIngredientLines(RecipeJsonPath::scalarText(v), rule, out, wholeList);
    } else if (v.is_object()) {
      const auto name = v.find("name");
      for (const char* key : {"itemListElement", "recipeIngredient", "ingredients"}) {
        const auto list = v.find(key);
        if (list == v.end()) continue;
        if (name != v.end() && name->is_string()) {
          const QString heading = cleanJsonText(QString::fromStdString(name->get<std::string>()), RecipeTextForm::line);
          if (!heading.isEmpty()) out.append({heading, std::nullopt, true});
        }
        jsonIngredients(*list, rule, out, list->is_string());
        return;
      }
      if (const OrderedJson* item = listItemValue(v)) {
        jsonIngredients(*item, rule, out, false);
        return;
      }
      auto text = v.find("text");
      if (text == v.end() || !text->is_string()) text = name;
      if (text != v.end() && text->is_string())
        jsonIngredientLines(QString::fromStdString(text->get<std::string>()), rule, out, false);
    }
  }

  [[nodiscard]] QList<RecipeImportIngredient> extractIngredients(const RecipeFieldRule& rule) const {
    QList<RecipeImportIngredient> out;
    if (rule.type == u"jsonLd"_s) {
      const auto value = readJsonPathObject(rule.path);
      if (value) jsonIngredients(*value, rule, out, value->is_string());
    } else if (rule.type == u"cssRows"_s) {
      for (const HtmlNode row : doc.select(*rule.selector)) {
        checkTime();
        const HtmlNode nameEl = doc.first(*rule.name, row);
        Opt name = nameEl.isNull() ? Opt() : applyTransforms(doc.shownText(nameEl), rule.transforms);
        if (name) name = name->trimmed();
        Opt amount;
        if (rule.amount) {
          const HtmlNode amountEl = doc.first(*rule.amount, row);
          if (!amountEl.isNull()) amount = doc.shownText(amountEl).trimmed();
        }
        out.append({name, amount, false});
      }
    } else if (rule.type == u"cssList"_s) {
      // One line per element, as the page shows it: amount, name and note in their own order.
      for (const HtmlNode el : doc.select(*rule.selector)) {
        checkTime();
        Opt line = applyTransforms(readElement(el, rule.attr), rule.transforms);
        if (line) line = recipeCleanText(*line, RecipeTextForm::line, false);
        out.append({line, std::nullopt, false});
      }
    }
    return out;
  }

  // The items of the first plain list after a heading that names the part (ingredients or
  // preparation), for pages whose recipe has no structured form; empty when there is none.
  // One walk over the headings serves both parts; the lists are looked up only after a heading
  // matched, as most pages have none.
  struct HeadingLists {
    QList<RecipeImportIngredient> ingredients;
    QStringList steps;
  };
  [[nodiscard]] HeadingLists listsUnderHeadings(bool wantIngredients, bool wantSteps) const {
    HeadingLists out;
    // Blogs often write the heading as a bold line instead of a heading element. One walk gives
    // the headings and lists in order: most pages have many headings and none of them matches.
    const QList<HtmlNode> marks = doc.outline();
    // h1 to h6 by their number; a bold line below every heading element.
    auto levelOf = [&](HtmlNode n) {
      const QString tag = doc.tagName(n);
      return tag.size() == 2 && tag.startsWith(u'h') ? tag.at(1).digitValue() : 7;
    };
    auto isList = [&](HtmlNode n) {
      const QString tag = doc.tagName(n);
      return tag == u"ul"_s || tag == u"ol"_s;
    };
    auto headingText = [&](HtmlNode n) {
      const QString raw = doc.textContent(n);
      return raw.size() > 200 ? QString() : raw.simplified();
    };
    auto named = [](const QString& text, const QStringList& words) {
      return std::any_of(words.cbegin(), words.cend(),
                         [&](const QString& w) { return text.startsWith(w, Qt::CaseInsensitive); });
    };
    auto inside = [&](HtmlNode n, HtmlNode box) {
      for (HtmlNode up = doc.parent(n); !up.isNull(); up = doc.parent(up))
        if (up == box) return true;
      return false;
    };
    for (qsizetype at = 0; at < marks.size(); ++at) {
      if (!wantIngredients && !wantSteps) break;
      const HtmlNode heading = marks.at(at);
      if (isList(heading)) continue;
      checkTime();
      const QString text = headingText(heading);
      if (text.isEmpty() || text.size() > 40) continue;
      const bool ingredients = wantIngredients && named(text, ingredientHeadingWords());
      if (!ingredients && !(wantSteps && named(text, stepHeadingWords()))) continue;
      // The lists after it: for ingredients also those under its sub-headings, each naming its
      // group, inside the element that holds the heading and its first list, up to a heading of
      // its rank or above or one naming a part; for steps the first list. A heading of its rank
      // or above before any list ends the search.
      const int level = levelOf(heading);
      QSet<void*> nested;  // lists inside a list already read
      HtmlNode box;        // holds the heading and its first list
      std::optional<QString> group;
      QList<RecipeImportIngredient> lines;
      QStringList items;
      for (qsizetype i = at + 1; i < marks.size(); ++i) {
        const HtmlNode mark = marks.at(i);
        if (!box.isNull() && !inside(mark, box)) break;
        if (!isList(mark)) {
          const QString sub = headingText(mark);
          if (levelOf(mark) <= level || sub.size() > 60 || named(sub, ingredientHeadingWords()) ||
              named(sub, stepHeadingWords()) || (!ingredients && !items.isEmpty()))
            break;
          if (!sub.isEmpty()) group = sub;
          continue;
        }
        if (nested.contains(mark.ptr)) continue;
        for (const HtmlNode inner : doc.select(u"ul,ol"_s, mark)) nested.insert(inner.ptr);
        QStringList found;
        for (const HtmlNode li : doc.select(u"li"_s, mark)) {
          if (!doc.first(u"ul,ol"_s, li).isNull()) continue;  // its own items follow
          const QString item = recipeCleanText(doc.shownText(li), RecipeTextForm::lines, false);
          if (!item.isEmpty()) found.append(item);
        }
        if (found.isEmpty()) continue;
        if (!ingredients) {
          items = found;
          break;
        }
        if (box.isNull()) {
          box = doc.parent(mark);
          while (!box.isNull() && !inside(heading, box)) box = doc.parent(box);
        }
        if (group) lines.append({*group, std::nullopt, true});
        group.reset();
        for (const QString& item : found) lines.append({item, std::nullopt, false});
      }
      if (ingredients && !lines.isEmpty()) {
        out.ingredients = lines;
        wantIngredients = false;
      } else if (!ingredients && !items.isEmpty()) {
        out.steps = items;
        wantSteps = false;
      }
    }
    return out;
  }
};

}  // namespace

RecipePageReading::RecipePageReading(const QString& html, QDeadlineTimer deadline)
    : document(std::make_unique<HtmlDocument>(html, deadline)), jsonLd(readJsonLd(*document, deadline)) {}

RecipePageReading::~RecipePageReading() = default;

std::optional<QString> RecipeRuleExtractor::absoluteUrl(const std::optional<QString>& value, const QUrl& page) {
  if (blank(value)) return value;
  QString v = value->trimmed();
  if (v.startsWith(u"//"_s)) v = page.scheme() + u":"_s + v;
  const QUrl url(v, QUrl::StrictMode);
  if (!url.isValid()) return value;
  if (!url.scheme().isEmpty()) return v;
  return page.resolved(url).toString(QUrl::FullyEncoded);
}

QString RecipeRuleExtractor::stripQuery(const QString& value) {
  const qsizetype q = value.indexOf(u'?');
  if (q < 0) return value;
  const qsizetype hash = value.indexOf(u'#', q);
  return value.left(q) + (hash < 0 ? QString() : value.mid(hash));
}

double RecipeRuleExtractor::confidence(const RecipeImportDraft& d) {
  double sum = 0;
  if (!blank(d.title)) sum += 0.25;
  if (!blank(d.coverImageUrl)) sum += 0.15;
  if (!blank(d.description)) sum += 0.15;
  if (!d.ingredients.isEmpty()) sum += 0.25;
  if (!d.steps.isEmpty()) sum += 0.2;
  return sum;
}

namespace {
// The white space of every text field, whichever way it was read.
void cleanDraftTexts(RecipeImportDraft& d) {
  auto clean = [](std::optional<QString>& text, RecipeTextForm form) {
    if (text) text = recipeCleanText(*text, form, false);
  };
  clean(d.title, RecipeTextForm::line);
  clean(d.description, RecipeTextForm::lines);
  for (auto& line : d.ingredients) {
    clean(line.name, RecipeTextForm::line);
    clean(line.amount, RecipeTextForm::line);
  }
  for (auto& step : d.steps) clean(step.text, RecipeTextForm::lines);
}
}  // namespace

RecipeImportDraft RecipeRuleExtractor::extract(const RecipeFetchedPage& page, const RecipeImportRule& rule,
                                               const QString& sourceUrl, QDeadlineTimer deadline,
                                               std::unique_ptr<HtmlDocument>* parsedPage) const {
  RecipePageReading reading(page.html, deadline);
  RecipeImportDraft d = extract(reading, page, rule, sourceUrl, deadline);
  if (parsedPage) *parsedPage = std::move(reading.document);
  return d;
}

RecipeImportDraft RecipeRuleExtractor::extract(const RecipePageReading& reading, const RecipeFetchedPage& page,
                                               const RecipeImportRule& rule, const QString& sourceUrl,
                                               QDeadlineTimer deadline) const {
  const Context ctx(page, reading, deadline);
  auto firstString = [&](const QList<RecipeFieldRule>& rules, Field field) -> Opt {
    for (const auto& r : rules) {
      ctx.checkTime();
      for (const QString& v : ctx.extractStringList(r, field))
        if (!v.trimmed().isEmpty()) return v.trimmed();
    }
    return std::nullopt;
  };
  RecipeImportDraft d;
  d.title = firstString(rule.fields.title, Field::title);
  d.coverImageUrl = firstString(rule.fields.cover, Field::cover);
  d.description = firstString(rule.fields.description, Field::description);
  // Every field rule of a list reads the page, and the most complete reading by content is
  // kept: a page often has its lines or steps in several forms (structured data, microdata, the
  // site's own markup), not all of them whole. On equal terms the earlier rule stays.
  for (const auto& r : rule.fields.ingredients) {
    ctx.checkTime();
    QList<RecipeImportIngredient> lines;
    for (auto& line : ctx.extractIngredients(r))
      if (!blank(line.name)) lines.append(std::move(line));
    if (!lines.isEmpty() &&
        (d.ingredients.isEmpty() || recipeIngredientsMoreComplete(lines, false, d.ingredients, false)))
      d.ingredients = std::move(lines);
  }
  for (const auto& r : rule.fields.steps) {
    ctx.checkTime();
    QList<RecipeImportStep> steps;
    for (auto& step : ctx.extractSteps(r))
      if (!blank(step.text) || !blank(step.imageUrl)) steps.append(std::move(step));
    if (!steps.isEmpty() && (d.steps.isEmpty() || recipeStepsMoreComplete(steps, false, d.steps, false)))
      d.steps = std::move(steps);
  }
  // The rule for every site also reads plain lists under an ingredients or preparation heading,
  // a weaker reading that wins only with what the others have and more, or as their only form.
  if (rule.isFallback()) {
    auto lists = ctx.listsUnderHeadings(true, true);
    if (!lists.ingredients.isEmpty() &&
        (d.ingredients.isEmpty() || recipeIngredientsMoreComplete(lists.ingredients, true, d.ingredients, false))) {
      d.ingredients = std::move(lists.ingredients);
      d.ingredientsFromHeadings = true;
    }
    QList<RecipeImportStep> steps;
    for (const QString& item : lists.steps) steps.append({item, std::nullopt});
    if (!steps.isEmpty() && (d.steps.isEmpty() || recipeStepsMoreComplete(steps, true, d.steps, false))) {
      d.steps = std::move(steps);
      d.stepsFromHeadings = true;
    }
  }
  if (!rule.keepStepImages)
    for (auto& s : d.steps) s.imageUrl.reset();
  const Opt finalUrl = firstString(rule.fields.finalUrl, Field::finalUrl);
  if (!rule.keepDescriptionWithStructuredFields && (!d.ingredients.isEmpty() || !d.steps.isEmpty()))
    d.description.reset();
  for (const auto& r : rule.fields.images) {
    ctx.checkTime();
    QStringList list;
    QSet<QString> seen;
    for (const QString& v : ctx.extractStringList(r, Field::images)) {
      const QString t = v.trimmed();
      if (t.isEmpty() || seen.contains(t)) continue;
      seen.insert(t);
      list.append(t);
    }
    if (!list.isEmpty()) {
      d.images = list;
      break;
    }
  }
  cleanDraftTexts(d);
  d.finalUrl = finalUrl ? *finalUrl : page.url.toString(QUrl::FullyEncoded);
  d.sourceUrl = sourceUrl;
  d.ruleId = rule.id;
  d.ruleVersion = rule.version;
  d.confidence = confidence(d);
  return d;
}

// ---- draft records -------------------------------------------------------------------------

bool recipeIsBlank(const std::optional<QString>& text) { return blank(text); }

namespace {
OrderedJson optText(const Opt& s) { return s ? OrderedJson(s->toStdString()) : OrderedJson(); }
}  // namespace

OrderedJson RecipeImportIngredient::toJson() const {
  OrderedJson o = OrderedJson::object();
  o["name"] = optText(name);
  o["amount"] = optText(amount);
  o["isGroup"] = isGroup;
  return o;
}

OrderedJson RecipeImportStep::toJson() const {
  OrderedJson o = OrderedJson::object();
  o["text"] = optText(text);
  o["imageUrl"] = optText(imageUrl);
  return o;
}

bool RecipeImportDraft::isEmpty() const {
  return blank(title) && blank(coverImageUrl) && blank(description) && ingredients.isEmpty() && steps.isEmpty() &&
         images.isEmpty();
}

OrderedJson RecipeImportDraft::toJson() const {
  OrderedJson o = OrderedJson::object();
  o["title"] = optText(title);
  o["coverImageUrl"] = optText(coverImageUrl);
  o["sourceUrl"] = sourceUrl.toStdString();
  o["description"] = optText(description);
  o["ingredients"] = OrderedJson::array();
  for (const auto& i : ingredients) o["ingredients"].push_back(i.toJson());
  o["steps"] = OrderedJson::array();
  for (const auto& s : steps) o["steps"].push_back(s.toJson());
  o["images"] = OrderedJson::array();
  for (const auto& s : images) o["images"].push_back(s.toStdString());
  o["ruleId"] = ruleId.toStdString();
  o["ruleVersion"] = ruleVersion;
  o["finalUrl"] = finalUrl.toStdString();
  o["confidence"] = confidence;
  o["warnings"] = OrderedJson::array();
  for (const auto& s : warnings) o["warnings"].push_back(s.toStdString());
  return o;
}
