#include "recipe_web_importer/recipe_rule_extractor.h"

#include "recipe_web_importer/html_document.h"
#include "recipe_web_importer/recipe_import_error.h"
#include "recipe_web_importer/recipe_json_path.h"

#include <QSet>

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

// What one extract call shares among its field rules: the page, its tree and its JSON-LD nodes.
class Context {
public:
  Context(const RecipeFetchedPage& fetched, QDeadlineTimer budget)
      : page(fetched), parsed(std::make_unique<HtmlDocument>(fetched.html, budget)), doc(*parsed), deadline(budget) {
    readJsonLd();
  }

  const RecipeFetchedPage& page;
  std::unique_ptr<HtmlDocument> parsed;
  HtmlDocument& doc;
  QList<OrderedJson> nodes;
  QDeadlineTimer deadline;

  void checkTime() const {
    if (deadline.hasExpired()) throw RecipeExtractionTimeout();
  }

  [[nodiscard]] Opt readElement(HtmlNode el, const Opt& attr) const {
    if (el.isNull()) return std::nullopt;
    if (!attr || *attr == u"text"_s) return doc.textContent(el);
    if (*attr == u"html"_s) return doc.innerHtml(el);
    return doc.attribute(el, *attr);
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

  [[nodiscard]] QStringList extractStringList(const RecipeFieldRule& rule) const {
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
      for (const QString& s : RecipeJsonPath::flattenStrings(readJsonPathObject(rule.path))) raw.append(s);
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
    if (v.is_string()) return QString::fromStdString(v.get<std::string>());
    if (v.is_array()) {
      for (const auto& e : v)
        if (auto r = readJsonImage(e)) return r;
      return std::nullopt;
    }
    if (v.is_object()) {
      const auto it = v.find("url");
      if (it == v.end() || isNone(*it)) return std::nullopt;
      return RecipeJsonPath::scalarText(*it);
    }
    return RecipeJsonPath::scalarText(v);
  }

  void jsonSteps(const OrderedJson& v, const RecipeFieldRule& rule, QList<RecipeImportStep>& out) const {
    if (v.is_array()) {
      for (const auto& e : v) jsonSteps(e, rule, out);
    } else if (v.is_string()) {
      out.append({applyTransforms(QString::fromStdString(v.get<std::string>()), rule.transforms), std::nullopt});
    } else if (v.is_object()) {
      const auto list = v.find("itemListElement");
      if (list != v.end()) {
        jsonSteps(*list, rule, out);
        return;
      }
      Opt text;
      auto t = v.find("text");
      if (t == v.end() || isNone(*t)) t = v.find("name");
      if (t != v.end() && !isNone(*t)) text = RecipeJsonPath::scalarText(*t);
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
      if (value->is_array() || value->is_object()) {
        jsonSteps(*value, rule, out);
      } else if (value->is_string()) {
        static const QRegularExpression lines(u"\n+"_s);
        for (const QString& line : QString::fromStdString(value->get<std::string>()).split(lines)) {
          const QString trimmed = line.trimmed();
          if (trimmed.isEmpty()) continue;
          out.append({applyTransforms(trimmed, rule.transforms), std::nullopt});
        }
      }
    } else if (rule.type == u"cssList"_s) {
      for (const HtmlNode el : doc.select(*rule.selector)) {
        checkTime();
        Opt text = applyTransforms(readElement(el, rule.attr), rule.transforms);
        if (text) text = text->trimmed();
        Opt image;
        if (rule.image)
          image = RecipeRuleExtractor::absoluteUrl(doc.attribute(doc.first(*rule.image, el), u"src"_s), page.url);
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

  [[nodiscard]] QList<RecipeImportIngredient> extractIngredients(const RecipeFieldRule& rule) const {
    QList<RecipeImportIngredient> out;
    if (rule.type == u"jsonLd"_s) {
      const auto value = readJsonPathObject(rule.path);
      QStringList pieces;
      if (value && value->is_string()) {
        static const QRegularExpression lines(u"\n+"_s);
        pieces = QString::fromStdString(value->get<std::string>()).split(lines);
      } else {
        pieces = RecipeJsonPath::flattenStrings(value);
      }
      for (const QString& piece : pieces) {
        const Opt t = applyTransforms(piece, rule.transforms);
        if (!t) continue;
        const QString trimmed = t->trimmed();
        if (trimmed.isEmpty()) continue;
        out.append(jsonIngredient(trimmed, rule));
      }
    } else if (rule.type == u"cssRows"_s) {
      for (const HtmlNode row : doc.select(*rule.selector)) {
        checkTime();
        const HtmlNode nameEl = doc.first(*rule.name, row);
        Opt name = nameEl.isNull() ? Opt() : applyTransforms(doc.textContent(nameEl), rule.transforms);
        if (name) name = name->trimmed();
        Opt amount;
        if (rule.amount) {
          const HtmlNode amountEl = doc.first(*rule.amount, row);
          if (!amountEl.isNull()) amount = doc.textContent(amountEl).trimmed();
        }
        out.append({name, amount, false});
      }
    }
    return out;
  }

private:
  void readJsonLd() {
    for (const HtmlNode script : doc.select(u"script[type=\"application/ld+json\"]"_s)) {
      checkTime();
      const QString text = doc.textContent(script).trimmed();
      if (text.isEmpty()) continue;
      OrderedJson decoded = parseJson(text);
      if (decoded.is_discarded()) continue;
      flatten(std::move(decoded));
    }
    auto isRecipe = [](const OrderedJson& n) {
      if (!n.is_object()) return false;
      const auto t = n.find("@type");
      if (t == n.end()) return false;
      if (t->is_string())
        return QString::fromStdString(t->get<std::string>()).compare(u"recipe"_s, Qt::CaseInsensitive) == 0;
      if (t->is_array()) {
        for (const auto& e : *t)
          if (RecipeJsonPath::scalarText(e).compare(u"recipe"_s, Qt::CaseInsensitive) == 0) return true;
      }
      return false;
    };
    for (qsizetype i = 0; i < nodes.size(); ++i) {
      if (isRecipe(nodes.at(i))) {
        if (i > 0) nodes.move(i, 0);
        break;
      }
    }
  }

  // Lists and "@graph" lists give their elements, in document order; values are moved, never
  // copied. An explicit stack instead of recursion.
  void flatten(OrderedJson value) {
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
};

}  // namespace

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

RecipeImportDraft RecipeRuleExtractor::extract(const RecipeFetchedPage& page, const RecipeImportRule& rule,
                                               const QString& sourceUrl, QDeadlineTimer deadline,
                                               std::unique_ptr<HtmlDocument>* parsedPage) const {
  Context ctx(page, deadline);
  auto firstString = [&](const QList<RecipeFieldRule>& rules) -> Opt {
    for (const auto& r : rules) {
      ctx.checkTime();
      for (const QString& v : ctx.extractStringList(r))
        if (!v.trimmed().isEmpty()) return v.trimmed();
    }
    return std::nullopt;
  };
  RecipeImportDraft d;
  d.title = firstString(rule.fields.title);
  d.coverImageUrl = firstString(rule.fields.cover);
  d.description = firstString(rule.fields.description);
  for (const auto& r : rule.fields.ingredients) {
    ctx.checkTime();
    QList<RecipeImportIngredient> lines;
    for (auto& line : ctx.extractIngredients(r))
      if (!blank(line.name)) lines.append(std::move(line));
    if (!lines.isEmpty()) {
      d.ingredients = std::move(lines);
      break;
    }
  }
  for (const auto& r : rule.fields.steps) {
    ctx.checkTime();
    QList<RecipeImportStep> steps;
    for (auto& step : ctx.extractSteps(r))
      if (!blank(step.text) || !blank(step.imageUrl)) steps.append(std::move(step));
    if (!steps.isEmpty()) {
      d.steps = std::move(steps);
      break;
    }
  }
  if (!rule.keepStepImages)
    for (auto& s : d.steps) s.imageUrl.reset();
  const Opt finalUrl = firstString(rule.fields.finalUrl);
  if (!rule.keepDescriptionWithStructuredFields && (!d.ingredients.isEmpty() || !d.steps.isEmpty()))
    d.description.reset();
  for (const auto& r : rule.fields.images) {
    ctx.checkTime();
    QStringList list;
    QSet<QString> seen;
    for (const QString& v : ctx.extractStringList(r)) {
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
  d.finalUrl = finalUrl ? *finalUrl : page.url.toString(QUrl::FullyEncoded);
  d.sourceUrl = sourceUrl;
  d.ruleId = rule.id;
  d.ruleVersion = rule.version;
  d.confidence = confidence(d);
  if (parsedPage) *parsedPage = std::move(ctx.parsed);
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
