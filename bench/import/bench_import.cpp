// Extraction and assessment of 200 generated pages (10 KiB to 2 MiB, half with JSON-LD)
// through import_page's code path with the built-in rules, against parsing the same HTML with
// Modest alone (the floor). Reports the median and 95th percentile per page and their ratio.
// BM_JsonLdReaders: the lenient structured-data reader against the strict JSON parse of one 2 MB script.
#include "recipe_web_importer/html_document.h"
#include "recipe_web_importer/recipe_builtin_rules.h"
#include "recipe_web_importer/recipe_lenient_json.h"
#include "recipe_web_importer/recipe_saved_page_import.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QRandomGenerator>

#include <benchmark/benchmark.h>

#include <algorithm>
#include <cmath>

using namespace Qt::StringLiterals;

namespace {

struct Page {
  QString url;
  QByteArray html;
};

QByteArray filler(QRandomGenerator& rng, qsizetype bytes) {
  static const char* words[] = {"tomato", "garlic", "simmer", "crispy",  "ginger", "noodle", "season", "butter",
                                "roast",  "pepper", "basil",  "vinegar", "sesame", "broth",  "onion",  "toast"};
  QByteArray out;
  out.reserve(bytes + 256);
  int n = 0;
  while (out.size() < bytes) {
    out += "<div class=\"card c" + QByteArray::number(n % 7) + "\"><h3>Note " + QByteArray::number(n) + "</h3><p>";
    for (int w = 0; w < 40; ++w) {
      out += words[rng.bounded(16)];
      out += ' ';
    }
    out += "</p><ul><li><a href=\"/tag/" + QByteArray::number(n) + "\">tag</a></li><li>more</li></ul></div>\n";
    ++n;
  }
  return out;
}

QList<Page> generatePages() {
  QRandomGenerator rng(20261217);
  QList<Page> pages;
  const double lo = std::log(10.0 * 1024), hi = std::log(2.0 * 1024 * 1024);
  for (int i = 0; i < 200; ++i) {
    const auto size = static_cast<qsizetype>(std::exp(lo + (hi - lo) * i / 199.0));
    const bool jsonLd = i % 2 == 0;
    const bool site = i % 4 == 1;
    QByteArray html =
        "<!doctype html><html><head><meta charset=\"utf-8\"><title>Recipe " + QByteArray::number(i) + "</title>";
    if (jsonLd) {
      html +=
          R"(<script type="application/ld+json">{"@context":"https://schema.org","@graph":[{"@type":"WebSite","name":"Blog"},)"
          R"({"@type":"Recipe","name":"Soup )" +
          QByteArray::number(i) +
          R"(","image":["/img/cover.jpg"],"description":"Warm soup.","recipeIngredient":["2 tomatoes","1 onion","500 ml broth"],)"
          R"("recipeInstructions":[{"@type":"HowToStep","text":"Chop."},{"@type":"HowToStep","text":"Simmer."}]}]}</script>)";
    }
    html += "</head><body>";
    if (site) {
      html += R"(<div class="recipe-show"><h1 class="page-title">Dish</h1><div class="cover"><img src="/c.jpg"></div>)"
              R"(<div class="ings"><table><tr><td class="name">egg</td><td class="unit">2</td></tr></table></div>)"
              R"(<div class="steps"><ol><li><p>Beat.</p></li><li><p>Fry.</p></li></ol></div></div>)";
    } else {
      html += "<h1>Post " + QByteArray::number(i) + "</h1><meta property=\"og:image\" content=\"/og.jpg\">";
    }
    html += filler(rng, size - html.size());
    html += "</body></html>";
    const QString url =
        site ? u"https://www.xiachufang.com/recipe/%1/"_s.arg(i) : u"https://blog.example.org/p/%1"_s.arg(i);
    pages.append({url, html});
  }
  return pages;
}

const QList<Page>& pages() {
  static const QList<Page> all = generatePages();
  return all;
}

double percentile(QList<double> values, double p) {
  std::sort(values.begin(), values.end());
  const auto index = static_cast<qsizetype>(std::ceil(p * values.size())) - 1;
  return values.at(std::clamp<qsizetype>(index, 0, values.size() - 1));
}

void BM_ImportPages(benchmark::State& state) {
  const RecipeImportRuleSet rules = RecipeBuiltinRules::loadAllRecipeRuleSets();
  QList<double> importMs, parseMs;
  int succeeded = 0;
  for (auto _ : state) {
    importMs.clear();
    parseMs.clear();
    succeeded = 0;
    for (const Page& page : pages()) {
      QElapsedTimer t;
      t.start();
      const RecipeImportResult r =
          importRecipeSavedPage(page.url, page.html, rules, std::nullopt, std::chrono::seconds(60));
      importMs.append(t.nsecsElapsed() / 1e6);
      succeeded += r.kind == RecipeImportResult::Kind::success ? 1 : 0;
      t.restart();
      {
        // The floor: the decoded text parsed once, nothing else.
        const HtmlDocument doc(QString::fromUtf8(page.html));
        benchmark::DoNotOptimize(doc.body().ptr);
      }
      parseMs.append(t.nsecsElapsed() / 1e6);
    }
  }
  const double importMedian = percentile(importMs, 0.5), importP95 = percentile(importMs, 0.95);
  const double parseMedian = percentile(parseMs, 0.5), parseP95 = percentile(parseMs, 0.95);
  state.counters["import_median_ms"] = importMedian;
  state.counters["import_p95_ms"] = importP95;
  state.counters["modest_median_ms"] = parseMedian;
  state.counters["modest_p95_ms"] = parseP95;
  state.counters["ratio_median"] = importMedian / parseMedian;
  state.counters["ratio_p95"] = importP95 / parseP95;
  state.counters["succeeded"] = succeeded;
}
BENCHMARK(BM_ImportPages)->Unit(benchmark::kMillisecond)->Iterations(3);

// One JSON-LD script of about 2 MB: a recipe with many long steps. "clean" is strict JSON;
// "raw" keeps its line breaks and tabs inside the strings, as some sites write it.
QString bigJsonLd(bool raw) {
  QString text = u"{\"@context\":\"https://schema.org\",\"@type\":\"Recipe\",\"name\":\"Stock\",\"recipeInstructions\":["_s;
  const QString line = raw ? u"Simmer the bones\n\tfor six hours, skimming.   "_s : u"Simmer the bones\\n\\tfor six hours, skimming.   "_s;
  for (int i = 0; text.size() < 2 * 1024 * 1024; ++i) {
    if (i) text += u',';
    text += u"{\"@type\":\"HowToStep\",\"text\":\""_s + line.repeated(8) + u"\"}"_s;
  }
  text += u"]}"_s;
  return text;
}

// The lenient reader against the strict parse of the same script: on strict JSON it is the
// strict parse plus the depth check; on text that needs repair, one more pass and a parse.
void BM_JsonLdReaders(benchmark::State& state) {
  const bool raw = state.range(0) == 1;
  const QString text = bigJsonLd(raw);
  const QString strictText = bigJsonLd(false);
  QList<double> lenientMs, strictMs;
  for (auto _ : state) {
    QElapsedTimer t;
    t.start();
    const QList<OrderedJson> values = RecipeLenientJson::parseAll(text);
    lenientMs.append(t.nsecsElapsed() / 1e6);
    if (values.size() != 1) state.SkipWithError("the lenient reader lost the script");
    t.restart();
    const OrderedJson strict = OrderedJson::parse(strictText.toStdString(), nullptr, false);
    strictMs.append(t.nsecsElapsed() / 1e6);
    benchmark::DoNotOptimize(strict.is_discarded());
  }
  state.counters["lenient_median_ms"] = percentile(lenientMs, 0.5);
  state.counters["strict_median_ms"] = percentile(strictMs, 0.5);
  state.counters["ratio_median"] = percentile(lenientMs, 0.5) / percentile(strictMs, 0.5);
  state.SetLabel(raw ? "raw line breaks (repaired)" : "strict JSON");
}
BENCHMARK(BM_JsonLdReaders)->Arg(0)->Arg(1)->Unit(benchmark::kMillisecond)->Iterations(10);

}  // namespace

int main(int argc, char** argv) {
  QCoreApplication app(argc, argv);
  benchmark::Initialize(&argc, argv);
  benchmark::RunSpecifiedBenchmarks();
  benchmark::Shutdown();
  return 0;
}
