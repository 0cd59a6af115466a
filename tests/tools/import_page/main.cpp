// import_page URL HTML_FILE       one JSON object for one saved page
// import_page --jsonl LIST         one JSON object per line of {"url": ..., "page": ...}
// Runs the real decoding, extraction and assessment with the built-in rules; no network.
#include "import_page_output.h"

#include "recipe_web_importer/recipe_builtin_rules.h"
#include "recipe_web_importer/recipe_saved_page_import.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QTextStream>

#include <cstdio>

using namespace Qt::StringLiterals;

namespace {

// Indent -1 keeps the object on one line, and invalid UTF-8 is replaced because the default
// handling would throw. Flushing after each line lets a reader follow a long list and keeps
// finished results if the run stops early.
void writeLine(const OrderedJson& value) {
  const std::string text = value.dump(-1, ' ', false, nlohmann::ordered_json::error_handler_t::replace);
  std::fwrite(text.data(), 1, text.size(), stdout);
  std::fputc('\n', stdout);
  std::fflush(stdout);
}

// Turns a bad url, an unreadable file or an exception from the import into an error object, so one
// page cannot end a whole list. The page value is echoed in the output while pagePath is the file
// opened; the two differ when a relative path was resolved beside the list.
OrderedJson importOne(const RecipeImportRuleSet& rules, const OrderedJson& url, const OrderedJson& page,
                      const QString& pagePath) {
  if (!url.is_string()) return importPageError(url, page, u"url must be a string"_s);
  QFile file(pagePath);
  if (!file.open(QIODevice::ReadOnly)) return importPageError(url, page, u"cannot read page: "_s + pagePath);
  // Passed on as raw bytes, since finding the page's text encoding is part of the import.
  const QByteArray body = file.readAll();
  try {
    return importPageOutput(url, page, importRecipeSavedPage(Json::str(url.get<std::string>()), body, rules));
  } catch (const std::exception& e) {
    return importPageError(url, page, QString::fromUtf8(e.what()));
  }
}

int usage() {
  std::fputs("usage: import_page URL HTML_FILE\n       import_page --jsonl LIST\n", stderr);
  return 2;
}

}  // namespace

// The exit code speaks only of the setup: 2 for wrong arguments, 1 when the rules or the list
// cannot be read. A page that fails is reported in its own JSON line and the code stays 0.
int main(int argc, char** argv) {
  QCoreApplication app(argc, argv);
  const QStringList args = app.arguments().mid(1);
  if (args.size() != 2) return usage();
  // Loaded once and shared by all pages of a list.
  RecipeImportRuleSet rules;
  try {
    rules = RecipeBuiltinRules::loadAllRecipeRuleSets();
  } catch (const std::exception& e) {
    std::fprintf(stderr, "import_page: built-in rules did not load: %s\n", e.what());
    return 1;
  }
  if (args.at(0) != u"--jsonl"_s) {
    writeLine(
        importOne(rules, OrderedJson(args.at(0).toStdString()), OrderedJson(args.at(1).toStdString()), args.at(1)));
    return 0;
  }
  QFile list(args.at(1));
  if (!list.open(QIODevice::ReadOnly | QIODevice::Text)) {
    std::fprintf(stderr, "import_page: cannot read %s\n", qPrintable(args.at(1)));
    return 1;
  }
  const QDir listDir = QFileInfo(args.at(1)).absoluteDir();
  while (!list.atEnd()) {
    const QByteArray line = list.readLine().trimmed();
    // Blank lines give no output. Every other line gives exactly one, so results can be matched to
    // the list by order.
    if (line.isEmpty()) continue;
    // With exceptions turned off, broken JSON comes back as a discarded value, which the next
    // check catches together with arrays and plain values.
    const OrderedJson entry = OrderedJson::parse(line.toStdString(), nullptr, false);
    if (entry.is_discarded() || !entry.is_object()) {
      writeLine(importPageError(OrderedJson(), OrderedJson(), u"line is not a JSON object"_s));
      continue;
    }
    // The entry is const, and reading a missing key of a const object is undefined, so contains()
    // has to come first. A missing key is then treated as null.
    const OrderedJson url = entry.contains("url") ? entry["url"] : OrderedJson();
    const OrderedJson page = entry.contains("page") ? entry["page"] : OrderedJson();
    if (!page.is_string()) {
      writeLine(importPageError(url, page, u"page must be a string"_s));
      continue;
    }
    // A relative page path is read from the current folder, else beside the list.
    QString path = Json::str(page.get<std::string>());
    // With the list at /data/list.jsonl, "a.html" becomes /data/a.html unless the current folder
    // has an a.html.
    if (QFileInfo(path).isRelative() && !QFileInfo::exists(path)) path = listDir.filePath(path);
    writeLine(importOne(rules, url, page, path));
  }
  return 0;
}
