/*
 * Drives the recipe importer with pages built in memory and with saved fixture pages, and compares
 * the drafts, failures and trace events that come out. Most tests go through one of two paths:
 * extract() runs a single hand-written rule over a page text, while importRecipeSavedPage() takes
 * raw bytes through the built-in rule sets, decoding and the page limits as well. Further tests
 * call the smaller parts directly, such as decoding, JSON paths, text cleaning, page assessment
 * and the comparison of two readings. Nothing is fetched: each page is given as text or bytes,
 * with an address that serves for choosing the rule and for resolving relative links.
 */
#include "recipe_web_importer/html_document.h"
#include "recipe_web_importer/modest_library.h"
#include "recipe_web_importer/recipe_builtin_rules.h"
#include "recipe_web_importer/recipe_html_decoder.h"
#include "recipe_web_importer/recipe_import_error.h"
#include "recipe_web_importer/recipe_json_path.h"
#include "recipe_web_importer/recipe_lenient_json.h"
#include "recipe_web_importer/recipe_page_assessment.h"
#include "recipe_web_importer/recipe_rule_extractor.h"
#include "recipe_web_importer/recipe_reading_choice.h"
#include "recipe_web_importer/recipe_saved_page_import.h"
#include "recipe_web_importer/recipe_text_clean.h"
#include "recipe_web_importer/recipe_web_importer.h"

#include <QFile>
#include <QtTest>

#include <unicode/ucnv.h>

using namespace Qt::StringLiterals;

namespace {

// Puts a rule's fields into a fixed envelope, so a test has to spell out nothing else. The id "t"
// and version 2 matter: richerReading() and jsonLdGraphAndSections() look for them in the draft.
// `extra` is pasted right after the fields value and so has to begin with a comma, as in
// `,"keepStepImages":false`.
RecipeImportRule rule(const QString& fieldsJson, const QString& extra = {}) {
  const QString text =
      uR"~({"id":"t","version":2,"domains":["example.com"],"fields":)~"_s + fieldsJson + extra + u"}"_s;
  return RecipeImportRule::fromJson(OrderedJson::parse(text.toStdString()));
}

RecipeImportDraft extract(const QString& html, const QString& fieldsJson, const QString& extra = {},
                          const QString& url = u"https://example.com/r/1"_s) {
  // Status 200 and the plain http method stand for an ordinary answer, so the draft depends on the
  // html and the rule alone.
  const RecipeFetchedPage page{QUrl(url), html, RecipeFetchMethod::http, 200, false};
  return RecipeRuleExtractor().extract(page, rule(fieldsJson, extra), url);
}

// Gives the bytes of a text in a legacy charset by letting ICU convert from the string's own
// UTF-16 units. The source is named as little-endian while utf16() returns host order, so the
// helper expects a little-endian machine.
QByteArray encode(const QString& text, const char* charset) {
  // ICU functions return at once when the status they are handed already holds a failure, so it
  // has to start as U_ZERO_ERROR.
  UErrorCode status = U_ZERO_ERROR;
  // Four bytes for each UTF-16 unit plus eight spare. The 11 units of "<p>番茄炒蛋</p>" get 52 bytes,
  // more than GBK needs at two bytes a character.
  QByteArray out(text.size() * 4 + 8, '\0');
  const int32_t n =
      ucnv_convert(charset, "UTF-16LE", out.data(), static_cast<int32_t>(out.size()),
                   reinterpret_cast<const char*>(text.utf16()), static_cast<int32_t>(text.size() * 2), &status);
  // Cuts the zero padding off. Left in, it would reach the decoder as trailing NUL characters and
  // no row would compare equal.
  out.truncate(n);
  return out;
}

// Returns the message of the format error that decoding throws, or a null string when decoding
// succeeds. Other exception types pass through and fail the calling test.
QString decodeError(const QByteArray& body, const std::optional<QString>& header,
                    const std::optional<QString>& forced) {
  try {
    (void)decodeRecipeHtml(body, header, forced);
  } catch (const RecipeImportFormatError& e) {
    return e.message();
  }
  return {};
}

}  // namespace

// Qt Test runs the private slots in the order they are declared here, and a slot called X_data
// fills the table whose rows X is then run with. A new test therefore needs its declaration in
// this list as well as its body, and the data slot must carry the exact name of its test.
class TestExtraction : public QObject {
  Q_OBJECT
private Q_SLOTS:
  // Being declared first, this test runs before the others have parsed a page.
  void parserLibraryThatCannotServe_data();
  void parserLibraryThatCannotServe();
  void decoding_data();
  void decoding();
  void decodingErrors();
  void jsonPath_data();
  void jsonPath();
  void jsObjectLiteral();
  void jsonLdGraphAndSections();
  void cssRowsListsAndMeta();
  void scriptRules();
  void transforms();
  void descriptionAndStepImagesPolicy();
  void confidenceGolden();
  void selectorErrorThrows();
  void runawayPatternIsStopped();
  void assessment_data();
  void assessment();
  void savedPages_data();
  void savedPages();
  void jsonDepthCheck_data();
  void jsonDepthCheck();
  void hostilePagesImportNothing_data();
  void hostilePagesImportNothing();
  void hostilePageRunsOutOfTime();
  void largeSanePageStillImports();
  void emptyPage();
  void textAcrossParsePieces();
  void hiddenBodyIsGone();
  void lenientJsonLd_data();
  void lenientJsonLd();
  void lenientJsonLdKeepsTheDepthLimit();
  void cleanTexts();
  void sectionsAndTextLists();
  void pictureForms_data();
  void pictureForms();
  void listsUnderHeadings_data();
  void listsUnderHeadings();
  void richerReading_data();
  void richerReading();
  void moreComplete_data();
  void moreComplete();
};

// In the header and forced columns a null string means that nothing was given; decoding() turns it
// into an empty optional. The expected text keeps its meta tags, since decoding changes bytes into
// characters and removes no markup.
void TestExtraction::decoding_data() {
  QTest::addColumn<QByteArray>("body");
  QTest::addColumn<QString>("header");
  QTest::addColumn<QString>("forced");
  QTest::addColumn<QString>("expected");
  const QString zh = u"<p>番茄炒蛋</p>"_s;
  const QString tw = u"<p>三杯雞</p>"_s;
  QTest::newRow("utf-8 bom") << QByteArray("\xEF\xBB\xBF") + zh.toUtf8() << QString() << QString() << zh;
  // A mark with nothing behind it is an empty page, not an error. QString compares null and empty
  // as equal, so either result passes.
  QTest::newRow("bom only") << QByteArray("\xEF\xBB\xBF") << QString() << QString() << QString();
  // The length 2 is given so that the mark is taken as exactly two bytes; the text follows in the
  // string's own unit order, which has to match the little-endian mark.
  QTest::newRow("utf-16le bom") << QByteArray("\xFF\xFE", 2) +
                                       QByteArray(reinterpret_cast<const char*>(zh.utf16()), zh.size() * 2)
                                << QString() << QString() << zh;
  QTest::newRow("utf-16le bom only") << QByteArray("\xFF\xFE", 2) << QString() << QString() << QString();
  QTest::newRow("header gbk") << encode(zh, "GBK") << u"text/html; charset=GBK"_s << QString() << zh;
  // The bytes are GBK while the page's own meta tag claims utf-8. Following the meta tag would
  // fail or garble the text, so the row passes only if the header is asked first. It also covers a
  // quoted, lower-case charset name.
  QTest::newRow("header wins over meta") << encode(u"<meta charset=\"utf-8\">"_s + zh, "GBK")
                                         << u"text/html;charset=\"gbk\""_s << QString()
                                         << u"<meta charset=\"utf-8\">"_s + zh;
  // The page declares gb2312 but is encoded as GBK, which contains GB2312, so these characters
  // have the same bytes in both.
  QTest::newRow("meta http-equiv gb2312")
      << encode(u"<meta http-equiv=\"Content-Type\" content=\"text/html; charset=gb2312\">"_s + zh, "GBK") << QString()
      << QString() << u"<meta http-equiv=\"Content-Type\" content=\"text/html; charset=gb2312\">"_s + zh;
  // The blanks around the name inside the quotes must be trimmed before the charset is looked up.
  QTest::newRow("meta big5 spaced") << encode(u"<meta charset=\" big5 \">"_s + tw, "Big5") << QString() << QString()
                                    << u"<meta charset=\" big5 \">"_s + tw;
  // A charset forced by the caller goes before the header, which here wrongly says utf-8, and its
  // name is matched without regard to case.
  QTest::newRow("forced wins") << encode(tw, "Big5") << u"text/html; charset=utf-8"_s << u"BIG5"_s << tw;
  // 0xE9 followed by a space is not valid UTF-8, and nothing is declared, so the bytes are read as
  // windows-1252. The 0x80 tells that charset from Latin-1: it is the euro sign in the first and a
  // control character in the second.
  QTest::newRow("latin-1 falls back to 1252") << QByteArray("caf\xE9 \x80") << QString() << QString() << u"café €"_s;
  QTest::newRow("plain utf-8") << zh.toUtf8() << QString() << QString() << zh;
  // The padding pushes the meta tag beyond the first 4096 bytes. The tag names gbk while the text
  // behind it is UTF-8, so a decoder that did find the tag would spoil the text and fail the row.
  QByteArray late(5000, ' ');
  late.append("<meta charset=\"gbk\">");
  late.append(zh.toUtf8());
  QTest::newRow("meta after 4096 bytes unseen") << late << QString() << QString() << QString::fromUtf8(late);
}

void TestExtraction::decoding() {
  QFETCH(QByteArray, body);
  QFETCH(QString, header);
  QFETCH(QString, forced);
  QFETCH(QString, expected);
  // isNull() and not isEmpty(), so that a row could still pass an empty header as one that was
  // given.
  const auto h = header.isNull() ? std::nullopt : std::optional<QString>(header);
  const auto f = forced.isNull() ? std::nullopt : std::optional<QString>(forced);
  QCOMPARE(decodeRecipeHtml(body, h, f), expected);
}

// Covers the declared charsets that must not fall back silently, and the byte order chosen for
// UTF-16 without a mark.
void TestExtraction::decodingErrors() {
  // Five bytes cannot be divided into two-byte units; the odd byte is reported instead of being
  // dropped.
  QCOMPARE(decodeError(QByteArray("abcde"), u"text/html; charset=utf-16"_s, std::nullopt), u"Truncated UTF-16 HTML"_s);
  // An empty charset attribute counts as a declaration of an unknown charset, so it fails with an
  // empty name in the message, and the fallback for undeclared pages is not tried.
  QCOMPARE(decodeError(QByteArray("<meta charset=\"\">x"), std::nullopt, std::nullopt),
           u"Unsupported HTML charset: "_s);
  // The body is plain ASCII and would decode in many charsets, but the declared name decides. The
  // message repeats it as the header wrote it.
  QCOMPARE(decodeError(QByteArray("x"), u"text/html; charset=Shift_JIS"_s, std::nullopt),
           u"Unsupported HTML charset: Shift_JIS"_s);
  // A declared UTF-8 body that is not UTF-8 fails; only the undeclared case falls back.
  QVERIFY(!decodeError(QByteArray("caf\xE9"), u"text/html; charset=utf-8"_s, std::nullopt).isEmpty());
  // Without a byte order mark "utf-16" is read as little-endian, so 61 00 62 00 gives "ab". The
  // length 4 is needed because a plain C string would end at the first zero byte.
  QCOMPARE(decodeRecipeHtml(QByteArray("a\0b\0", 4), u"charset=utf-16"_s, std::nullopt), u"ab"_s);
  // The same two letters with the zero byte first, which reads as "ab" only when the named
  // big-endian order is followed.
  QCOMPARE(decodeRecipeHtml(QByteArray("\0a\0b", 4), u"charset=UTF-16BE"_s, std::nullopt), u"ab"_s);
}

// The expected column holds the texts that remain after a path's matches are flattened, so numbers
// and booleans show up as strings, and a path that finds nothing gives an empty list.
void TestExtraction::jsonPath_data() {
  QTest::addColumn<QString>("json");
  QTest::addColumn<QString>("path");
  QTest::addColumn<QStringList>("values");
  const QString doc =
      uR"~({"a":{"b":[{"c":1},{"c":2.5},{"d":3}]},"x.y":"dot","list":["p","q","r"],"n":null,"t":true})~"_s;
  // A plain key applied to a list is applied to each of its elements. Of the three objects under
  // "b" the last has only "d" and adds nothing, which leaves "1" and "2.5".
  QTest::newRow("nested through list") << doc << u"$.a.b.c"_s << QStringList{u"1"_s, u"2.5"_s};
  QTest::newRow("star index") << doc << u"a.b[*].c"_s << QStringList{u"1"_s, u"2.5"_s};
  QTest::newRow("index") << doc << u"list[1]"_s << QStringList{u"q"_s};
  // An index past the end is no match, not an error.
  QTest::newRow("index past end") << doc << u"list[9]"_s << QStringList{};
  // The C++ literal stands for the path x\.y. The backslash keeps the dot inside the key; without
  // it the path would look for "y" under "x".
  QTest::newRow("escaped dot") << doc << u"x\\.y"_s << QStringList{u"dot"_s};
  // On an object the star goes through the member values, and their order in the document is kept.
  QTest::newRow("star on object") << uR"~({"m":{"k1":{"v":"a"},"k2":{"v":"b"}}})~"_s << u"m.*.v"_s
                                  << QStringList{u"a"_s, u"b"_s};
  // A JSON null counts as no value, so it never turns into the text "null".
  QTest::newRow("null is none") << doc << u"n"_s << QStringList{};
  QTest::newRow("boolean text") << doc << u"t"_s << QStringList{u"true"_s};
  // A single bracket after a name is an index, but a part with two of them is looked up as a
  // literal key.
  QTest::newRow("two brackets is a key") << uR"~({"a[0][1]":"k"})~"_s << u"a[0][1]"_s << QStringList{u"k"_s};
  // "$" alone stands for the whole document, here a list that flattens into its two texts.
  QTest::newRow("whole value") << uR"~(["u","v"])~"_s << u"$"_s << QStringList{u"u"_s, u"v"_s};
}

void TestExtraction::jsonPath() {
  QFETCH(QString, json);
  QFETCH(QString, path);
  QFETCH(QStringList, values);
  QCOMPARE(RecipeJsonPath::flattenStrings(RecipeJsonPath::read(OrderedJson::parse(json.toStdString()), path)), values);
}

// Page scripts hold JavaScript values, in which `undefined` is legal, while JSON knows only null.
// The replacement has to happen outside strings, and only for the whole word.
void TestExtraction::jsObjectLiteral() {
  // One string with the forms that matter: bare values in an object and in a list, of which the
  // second keeps its blanks, the word inside double and single quotes, and a longer identifier
  // that merely begins with it. Only the first two change.
  const QString in =
      uR"~({"a":undefined,"b":[1, undefined ],"c":"undefined,","d":'x: undefined,',"e":undefinedness})~"_s;
  QCOMPARE(RecipeJsonPath::normalizeJsObjectLiteral(in),
           uR"~({"a":null,"b":[1, null ],"c":"undefined,","d":'x: undefined,',"e":undefinedness})~"_s);
  // Both uses of `undefined` would make a strict JSON parse fail. Once they are null the object
  // parses, and the null tag is skipped, so the images come out as "a" alone.
  const QString page =
      uR"~(<script>window.__S__={"note":{"title":"鸡翅","user":undefined,"tags":[undefined,"a"]}};</script>)~"_s;
  // The lazy `.*?` is held by the `});</script>` behind it, so the captured group runs to the end
  // of the object and does not stop at an inner brace.
  const auto d =
      extract(page,
              uR"~({"title":{"type":"scriptJsObjectRegex","pattern":"__S__=(\\{.*?\\});</script>","path":"note.title"},
      "images":{"type":"scriptJsObjectRegex","pattern":"__S__=(\\{.*?\\});</script>","path":"note.tags"}})~"_s);
  QCOMPARE(d.title, std::optional<QString>(u"鸡翅"_s));
  QCOMPARE(d.images, QStringList{u"a"_s});
}

// Reads a fixture whose recipe sits in a JSON-LD graph beside other nodes and whose steps are
// grouped in sections.
void TestExtraction::jsonLdGraphAndSections() {
  QFile f(QStringLiteral(IMPORTER_FIXTURE_DIR "/generic_jsonld_graph.html"));
  QVERIFY(f.open(QIODevice::ReadOnly));
  const QString html = QString::fromUtf8(f.readAll());
  const auto d =
      extract(html,
              uR"~({"title":{"type":"jsonLd","path":"name"},"description":{"type":"jsonLd","path":"description"},
      "cover":{"type":"jsonLd","path":"image.url","transforms":["absoluteUrl"]},
      "ingredients":{"type":"jsonLd","path":"recipeIngredient","pattern":"^(\\d+ g|\\d+) (.+)$"},
      "steps":{"type":"jsonLd","path":"recipeInstructions"}})~"_s,
              u",\"keepDescriptionWithStructuredFields\":true"_s);
  // The recipe node comes first, so "name" and "description" are the recipe's, not the site's.
  QCOMPARE(d.title, std::optional<QString>(u"Lemon cake"_s));
  QCOMPARE(d.description, std::optional<QString>(u"A soft cake."_s));
  QCOMPARE(d.coverImageUrl, std::optional<QString>(u"https://example.com/img/lemon.jpg"_s));
  QCOMPARE(d.ingredients.size(), 3);
  // The pattern's first group goes to the name and the second to the amount. The line "200 g
  // flour" therefore gives the name "200 g" and the amount "flour" under this rule.
  QCOMPARE(d.ingredients.at(0).name, std::optional<QString>(u"200 g"_s));
  QCOMPARE(d.ingredients.at(0).amount, std::optional<QString>(u"flour"_s));
  QCOMPARE(d.steps.size(), 3);  // two sections flattened, their names are not steps
  QCOMPARE(d.steps.at(0).text, std::optional<QString>(u"Mix the flour and sugar."_s));
  QCOMPARE(d.steps.at(0).imageUrl, std::optional<QString>(u""_s));  // the empty text comes first
  QCOMPARE(d.steps.at(1).imageUrl, std::optional<QString>(u"https://example.com/img/s2.jpg"_s));
  QCOMPARE(d.steps.at(2).text, std::optional<QString>(u"Bake 40 minutes at 180 degrees."_s));
  // The rule has no finalUrl field, so the draft keeps the address the page was given with.
  QCOMPARE(d.finalUrl, u"https://example.com/r/1"_s);
  QCOMPARE(d.ruleVersion, 2);
}

// One page for the selector-based rule types. It shows what each does with blank values, repeated
// addresses and rows that lack a part.
void TestExtraction::cssRowsListsAndMeta() {
  const QString html =
      uR"~(<html><head><meta property="og:title" content="OG title"><meta name="description" content="Desc">
    </head><body><h1>   </h1><h2>Second title</h2>
    <table><tr class="i"><td class="n"> Salt </td><td class="a"> 1 tsp </td></tr><tr class="i"><td class="n">Pepper</td></tr><tr class="i"><td class="a">orphan</td></tr></table>
    <div class="pics"><img src="/a.jpg"><img src=" /a.jpg "><img src="//cdn.example.net/b.jpg"></div>
    <ol><li class="s">One <img src="s1.jpg"></li><li class="s">  </li></ol></body></html>)~"_s;
  // A field may hold one rule or a list of alternatives. Alternatives are tried in order until one
  // gives a value that is not blank, which is how the title gets past the empty h1.
  const auto d = extract(html,
                         uR"~({
      "title":[{"type":"css","selector":"h1"},{"type":"css","selector":"h2"}],
      "description":{"type":"meta","attr":"description"},
      "cover":{"type":"meta","selector":"meta[property=\"og:title\"]"},
      "ingredients":{"type":"cssRows","selector":"tr.i","name":".n","amount":".a"},
      "images":{"type":"cssList","selector":".pics img","attr":"src","transforms":["absoluteUrl"]},
      "steps":{"type":"cssList","selector":"li.s","image":"img"}})~"_s,
                         u",\"keepDescriptionWithStructuredFields\":true"_s);
  QCOMPARE(d.title, std::optional<QString>(u"Second title"_s));  // the blank first rule falls through
  QCOMPARE(d.description, std::optional<QString>(u"Desc"_s));
  // The odd source is deliberate in its effect: a meta rule can name its tag with a full selector
  // as well as by attr, and either way its value is the tag's content.
  QCOMPARE(d.coverImageUrl, std::optional<QString>(u"OG title"_s));
  QCOMPARE(d.ingredients.size(), 2);  // the row without a name is dropped
  QCOMPARE(d.ingredients.at(0).name, std::optional<QString>(u"Salt"_s));
  QCOMPARE(d.ingredients.at(0).amount, std::optional<QString>(u"1 tsp"_s));
  // "Pepper" has no amount cell, so the amount stays unset instead of becoming an empty text.
  QCOMPARE(d.ingredients.at(1).amount, std::nullopt);
  // Three pictures give two addresses. "/a.jpg" and " /a.jpg " are the same once trimmed and are
  // kept once, and "//cdn.example.net/b.jpg" takes its scheme from the page.
  QCOMPARE(d.images, (QStringList{u"https://example.com/a.jpg"_s, u"https://cdn.example.net/b.jpg"_s}));
  // The second list item holds only blanks and no picture, so it makes no step.
  QCOMPARE(d.steps.size(), 1);
  QCOMPARE(d.steps.at(0).text, std::optional<QString>(u"One"_s));
  // The image of a step is resolved against the page address without an absoluteUrl transform in
  // the rule; /r/1 plus "s1.jpg" gives /r/s1.jpg.
  QCOMPARE(d.steps.at(0).imageUrl, std::optional<QString>(u"https://example.com/r/s1.jpg"_s));
  // A cssRows rule without an amount selector still reads its names and leaves each amount unset.
  const auto noAmount = extract(html, uR"~({"ingredients":{"type":"cssRows","selector":"tr.i","name":".n"}})~"_s);
  QCOMPARE(noAmount.ingredients.at(0).amount, std::nullopt);
}

// Covers values taken from script text by a pattern, with and without a JSON path applied to the
// captured group.
void TestExtraction::scriptRules() {
  // The line break after the object's closing `};` is part of the test: the patterns end in `\s`
  // and would not match without white space there.
  const QString html =
      uR"~(<script>var data = {"v":{"t":"Video","pics":["/p0.jpg","/p1.jpg","/p2.jpg"],"n":3}};
var plain = "raw text";</script>)~"_s;
  // With a path, the captured group is parsed as JSON and the path is read from it; without one,
  // the captured text is the value itself, as for the description.
  const auto d = extract(html,
                         uR"~({
      "title":{"type":"scriptJsonRegex","pattern":"var data = (\\{.*?\\});\\s","path":"v.t"},
      "description":{"type":"scriptJsonRegex","pattern":"var plain = \"([^\"]*)\""},
      "cover":{"type":"scriptJsonRegex","pattern":"var data = (\\{.*?\\});\\s","path":"v.n"},
      "steps":{"type":"imageListSteps","pattern":"var data = (\\{.*?\\});\\s","path":"v.pics","skip":1}})~"_s,
                         u",\"keepDescriptionWithStructuredFields\":true"_s);
  QCOMPARE(d.title, std::optional<QString>(u"Video"_s));
  QCOMPARE(d.description, std::optional<QString>(u"raw text"_s));
  // The value at v.n is the number 3, which comes out as the text "3".
  QCOMPARE(d.coverImageUrl, std::optional<QString>(u"3"_s));
  // The list holds three pictures and the rule skips one, so p1 and p2 become the two steps.
  QCOMPARE(d.steps.size(), 2);
  // Steps made from a list of pictures carry no text.
  QCOMPARE(d.steps.at(0).text, std::nullopt);
  QCOMPARE(d.steps.at(0).imageUrl, std::optional<QString>(u"https://example.com/p1.jpg"_s));
  // Group beyond the pattern's groups, or undecodable JSON: the rule yields nothing.
  const auto none = extract(html,
                            uR"~({"title":[{"type":"scriptJsonRegex","pattern":"var (plain)","group":3},
      {"type":"scriptJsonRegex","pattern":"var plain = (\"raw)","path":"x"}]})~"_s);
  // The first pattern matches but has one group where group 3 is asked for. The second captures
  // `"raw`, a string without its end, so the JSON parse fails. Neither throws, and the title stays
  // unset.
  QCOMPARE(none.title, std::nullopt);
}

// Each field runs one transform, so a wrong value points to the transform at fault.
void TestExtraction::transforms() {
  const QString html =
      uR"~(<div id="a">  line one  

  line two </div><a id="u" href="https://x.org/p?q=1#frag">l</a><a id="r" href="/img.jpg">r</a><p id="m">price $10</p>)~"_s;
  // The title and the steps read the same element with the same transform. The difference between
  // their results therefore comes from the field: a title is folded into one line, a step is not.
  const auto d = extract(html,
                         uR"~({
      "title":{"type":"css","selector":"#a","transforms":["removeBlankLines"]},
      "steps":{"type":"cssList","selector":"#a","transforms":["removeBlankLines"]},
      "cover":{"type":"css","selector":"#u","attr":"href","transforms":["stripQuery"]},
      "description":{"type":"css","selector":"#m","transforms":[{"type":"regexReplace","pattern":"\\$(\\d+)","replacement":"$1 yuan"}]},
      "images":[{"type":"css","selector":"#r","attr":"href","transforms":[{"type":"prefixUrl","prefix":"https://cdn.org"}]},
                {"type":"css","selector":"#u","attr":"href","transforms":[{"type":"prefixUrl","prefix":"X"}]}],
      "finalUrl":{"type":"css","selector":"#r","attr":"href","transforms":["absoluteUrl"]}})~"_s,
                         u",\"keepDescriptionWithStructuredFields\":true"_s);
  // A title is one line; a step keeps its lines.
  QCOMPARE(d.title, std::optional<QString>(u"line one line two"_s));
  QCOMPARE(d.steps.size(), 1);
  QCOMPARE(d.steps.first().text, std::optional<QString>(u"line one\nline two"_s));
  // Only the query "?q=1" is taken away; the fragment behind it stays.
  QCOMPARE(d.coverImageUrl, std::optional<QString>(u"https://x.org/p#frag"_s));
  // "$10" is matched and replaced by the seven characters "$1 yuan". Had "$1" been read as a group
  // reference, the result would be "price 10 yuan".
  QCOMPARE(d.description, std::optional<QString>(u"price $1 yuan"_s));  // replacement taken literally
  // The prefix is put before the path "/img.jpg". The first alternative already has a value, so
  // nothing from the second, with its prefix "X", appears in the list.
  QCOMPARE(d.images, QStringList{u"https://cdn.org/img.jpg"_s});
  // A finalUrl field in the rule replaces the page's own address in the draft.
  QCOMPARE(d.finalUrl, u"https://example.com/img.jpg"_s);
  QCOMPARE(RecipeRuleExtractor::absoluteUrl(u"https://a.org/x"_s, QUrl(u"https://b.org"_s)),
           std::optional<QString>(u"https://a.org/x"_s));
  // A blank address is handed back as it is. Resolving it would turn it into the base address, and
  // a page would then pass for a picture.
  QCOMPARE(RecipeRuleExtractor::absoluteUrl(u"   "_s, QUrl(u"https://b.org"_s)), std::optional<QString>(u"   "_s));
}

// The same page and fields are read under two policies, so the differences come from the rule's
// flags alone.
void TestExtraction::descriptionAndStepImagesPolicy() {
  const QString html =
      uR"~(<h1>T</h1><p id="d">Desc</p><ul><li class="i"><b>egg</b></li></ul>
    <script>var s = {"p":["/a.jpg","/b.jpg"]};</script>)~"_s;
  // The steps here are pictures without text, which is the case in which the two policies below
  // are easiest to tell apart.
  const QString fields =
      uR"~({"title":{"type":"css","selector":"h1"},"description":{"type":"css","selector":"#d"},
      "ingredients":{"type":"cssRows","selector":"li.i","name":"b"},
      "steps":{"type":"imageListSteps","pattern":"var s = (\\{.*?\\});","path":"p"}})~"_s;
  // No keepDescriptionWithStructuredFields in this rule, so a draft that has ingredients and steps
  // loses the description it read.
  const auto dropped = extract(html, fields);
  QCOMPARE(dropped.description, std::nullopt);
  // The three parts belong to title, ingredient and steps. The dropped description adds nothing,
  // and the page has no cover, so the sum stays at 0.7.
  QCOMPARE(dropped.confidence, 0.25 + 0.25 + 0.2);
  // Turning the step images off clears the pictures but not the steps: two remain, each with
  // neither text nor image.
  const auto noImages = extract(html, fields, u",\"keepStepImages\":false"_s);
  QCOMPARE(noImages.steps.size(), 2);
  QCOMPARE(noImages.steps.at(0).imageUrl, std::nullopt);
  QCOMPARE(noImages.steps.at(0).text, std::nullopt);
}

// Fixes the confidence down to its last binary digit, because the number is also written into the
// trace as text.
void TestExtraction::confidenceGolden() {
  RecipeImportDraft d;
  d.title = u"T"_s;
  d.coverImageUrl = u"c"_s;
  d.steps.append({u"s"_s, std::nullopt});
  const double c = RecipeRuleExtractor::confidence(d);
  // The parts are added as doubles, and the sum for title, cover and steps lands just above 0.6.
  // Adding them in another order could end on a neighbouring double and change this text.
  QCOMPARE(recipeTraceNumber(c), u"0.6000000000000001"_s);
  // QCOMPARE treats nearly equal doubles as equal and would accept 0.6 here, so the strict
  // comparison is needed beside it.
  QVERIFY(c > 0.6);
  // A whole number keeps its ".0", so a trace shows 1.0 and not 1.
  QCOMPARE(recipeTraceNumber(1.0), u"1.0"_s);
  // With a description and an ingredient added, all five parts are present and the confidence
  // reaches exactly 1.0.
  d.description = u"x"_s;
  d.ingredients.append({u"i"_s, std::nullopt, false});
  QCOMPARE(RecipeRuleExtractor::confidence(d), 1.0);
  const auto json = d.toJson();
  // Checks the order of the keys, not only their values: the first 40 characters must be the
  // title, then the cover, then a key that begins with "source", although the description is set
  // as well.
  QCOMPARE(QString::fromStdString(json.dump()).left(40), uR"~({"title":"T","coverImageUrl":"c","source)~"_s);
}

// A fault in the rule and a page that takes too long both end the extraction early. They have to
// come out as different failures, because only the first says something about the rule.
void TestExtraction::selectorErrorThrows() {
  const RecipeFetchedPage page{QUrl(u"https://example.com/"_s), u"<p>x</p>"_s, RecipeFetchMethod::http, 200, false};
  // The quote inside the attribute name makes the selector for the meta tag invalid. After JSON
  // decoding the name is a"b.
  const auto r = RecipeImportRule::fromJson(OrderedJson::parse(
      R"~({"id":"bad","version":4,"domains":["example.com"],"fields":{"title":{"type":"meta","attr":"a\"b"}}})~"));
  // The selector error becomes a failed result here and does not leave the function as an
  // exception.
  const RecipeImportResult result =
      recipeImportFetchedPage(RecipeRuleExtractor(), page, r, u"u"_s, RecipeImportTrace());
  QVERIFY(result.isFailure(RecipeImportFailureReason::invalidRule));
  // The event carries the rule's id and version, which tells which rule to look at.
  QVERIFY(result.trace.events.last().startsWith(u"invalid-rule:bad:4:"_s));
  // A page whose reading outlives its time budget is a time-out, not a broken rule.
  const auto ok = RecipeImportRule::fromJson(OrderedJson::parse(
      R"~({"id":"slow","version":1,"domains":["example.com"],"fields":{"title":{"type":"css","selector":"p"}}})~"));
  // A deadline timer of 0 has expired from the start, so the time-out does not depend on the speed
  // of the machine.
  const RecipeImportResult late =
      recipeImportFetchedPage(RecipeRuleExtractor(), page, ok, u"u"_s, RecipeImportTrace(), QDeadlineTimer(0));
  // The reason is the general fetchFailed; the detail and the last trace event are what tell a
  // time-out from other failures with that reason.
  QVERIFY(late.isFailure(RecipeImportFailureReason::fetchFailed));
  QCOMPARE(late.detail, RecipeImportFailureDetail::pageTimedOut);
  QCOMPARE(late.trace.events.last(), u"page-timed-out:slow:1"_s);
}

void TestExtraction::runawayPatternIsStopped() {
  // Nested repetition over a long run that cannot match backtracks exponentially; the PCRE2
  // limits end the match, and the rule simply yields nothing.
  const QString html = u"<script>"_s + QString(5000, u'a') + u"!b</script><h1>Kept</h1>"_s;
  // The limit checked below is far above what a stopped match needs, so a slow machine passes,
  // while a match left to run through its backtracking would not.
  QElapsedTimer t;
  t.start();
  const auto d = extract(
      html, uR"~({"title":[{"type":"scriptJsonRegex","pattern":"((a+)+)+b"},{"type":"css","selector":"h1"}]})~"_s);
  // The alternative that was stopped counts as one without a value, so the next one, the h1,
  // supplies the title.
  QCOMPARE(d.title, std::optional<QString>(u"Kept"_s));
  QVERIFY(t.elapsed() < 5000);
}

// The rows are mostly about precedence: which signal decides when a status, a title, a marker text
// and extracted content point to different answers. Changing the order of the checks shows up here
// first.
void TestExtraction::assessment_data() {
  QTest::addColumn<QString>("html");
  QTest::addColumn<QString>("url");
  QTest::addColumn<int>("status");
  QTest::addColumn<QString>("policy");
  QTest::addColumn<int>("extracted");  // 0 nothing, 1 a title, 2 a title and an ingredient
  QTest::addColumn<QString>("expected");
  const QString none = u"{}"_s;
  // The style has mixed case, a blank after the colon and another property before it; the element
  // still counts as hidden, so its password field is no sign of a login wall.
  QTest::newRow("hidden login form")
      << uR"~(<title>Pasta</title><div style="color:red; DISPLAY: none"><input type="password"></div>)~"_s
      << u"https://e.com/p"_s << 200 << none << 0 << u"ok"_s;
  // The same field, now visible. A title alone is not enough content to outweigh it, so the page
  // is taken for a login wall.
  QTest::newRow("password with title only") << uR"~(<title>Pasta</title><input type="password">)~"_s
                                            << u"https://e.com/p"_s << 200 << none << 1 << u"loginRequired"_s;
  QTest::newRow("login title") << uR"~(<title>Log in — Site</title>)~"_s << u"https://e.com/p"_s << 200 << none << 0
                               << u"loginRequired"_s;
  // A gateway error in the title decides even with status 200 and with a title and an ingredient
  // extracted.
  QTest::newRow("gateway title 200") << uR"~(<title>502 Bad Gateway</title>)~"_s << u"https://e.com/p"_s << 200 << none
                                     << 2 << u"temporaryFailure"_s;
  // The address alone would mean a verification page, but a 503 goes before it. With 403 in the
  // next row the order is the other way round.
  QTest::newRow("503 and captcha path") << u"<p>x</p>"_s << u"https://e.com/captcha"_s << 503 << none << 0
                                        << u"temporaryFailure"_s;
  QTest::newRow("403 and captcha path") << u"<p>x</p>"_s << u"https://e.com/captcha"_s << 403 << none << 0
                                        << u"needsVerification"_s;
  // Without a verification sign the 403 stands, whatever was extracted.
  QTest::newRow("403 plain") << u"<p>x</p>"_s << u"https://e.com/p"_s << 403 << none << 2 << u"accessDenied"_s;
  // The text contains a verification marker, yet the 429 decides.
  QTest::newRow("429") << u"<p>please verify</p>"_s << u"https://e.com/p"_s << 429 << none << 0 << u"rateLimited"_s;
  // Marker texts are matched without regard to case. This row and the next differ only in what was
  // extracted: the marker counts on a page that gave nothing and is ignored on one that gave a
  // title and an ingredient.
  QTest::newRow("marker in capitals") << u"<p>PLEASE VERIFY you are human</p>"_s << u"https://e.com/p"_s << 200 << none
                                      << 0 << u"needsVerification"_s;
  QTest::newRow("marker with content") << u"<p>PLEASE VERIFY you are human</p>"_s << u"https://e.com/p"_s << 200 << none
                                       << 2 << u"ok"_s;
  // The words of a gateway error count in the title but not in the running text, where an article
  // may well use them.
  QTest::newRow("gateway words in article")
      << u"<p>The Bad Gateway story</p>"_s << u"https://e.com/p"_s << 200 << none << 0 << u"ok"_s;
  // A marker may also stand inside a script, which a search in the visible text alone would not
  // find.
  QTest::newRow("script marker") << u"<script>var jsvmprt=1</script><p>x</p>"_s << u"https://e.com/p"_s << 200 << none
                                 << 0 << u"needsVerification"_s;
  // In contrast to a marker in the text, a verification title decides even when content was
  // extracted.
  QTest::newRow("verify title") << u"<title>请完成安全检查</title>"_s << u"https://e.com/p"_s << 200 << none << 2
                                << u"needsVerification"_s;
  // Both signals of this policy match. Verification is asked before login, and signals set by a
  // policy count although content was extracted. "WALL" finds "wall", so these patterns ignore
  // case too.
  QTest::newRow("verification beats login")
      << u"<p>wall</p>"_s << u"https://e.com/p"_s << 200
      << uR"~({"verification":{"textPatterns":["WALL"]},"login":{"selectors":["p"]}})~"_s << 2
      << u"needsVerification"_s;
  // The pattern is written in capitals and the address in small letters; the match has to ignore
  // case.
  QTest::newRow("blocked signal") << u"<p>denied</p>"_s << u"https://e.com/p"_s << 200
                                  << uR"~({"blocked":{"urlPatterns":["E\\.COM/P"]}})~"_s << 2 << u"accessDenied"_s;
  // The selector names an element that exists but carries `hidden`, so the signal does not fire.
  QTest::newRow("hidden element gives no signal") << uR"~(<p hidden class="w">x</p>)~"_s << u"https://e.com/p"_s << 200
                                                  << uR"~({"login":{"selectors":[".w"]}})~"_s << 2 << u"ok"_s;
  // With the default detection off, the gateway title no longer decides, while a page with status
  // 401 still ends as loginRequired.
  QTest::newRow("defaults off") << uR"~(<title>502 Bad Gateway</title><input type="password">)~"_s
                                << u"https://e.com/p"_s << 401 << uR"~({"useDefaultDetection":false})~"_s << 0
                                << u"loginRequired"_s;
}

void TestExtraction::assessment() {
  QFETCH(QString, html);
  QFETCH(QString, url);
  QFETCH(int, status);
  QFETCH(QString, policy);
  QFETCH(int, extracted);
  QFETCH(QString, expected);
  // fromJson() takes a pointer. The temporary object behind it lives until the end of this full
  // expression, long enough for the call.
  const RecipePagePolicy p =
      RecipePagePolicy::fromJson(std::make_unique<OrderedJson>(OrderedJson::parse(policy.toStdString())).get());
  RecipeImportDraft d;
  // The levels build on each other: 2 sets the title as well as the ingredient.
  if (extracted >= 1) d.title = u"T"_s;
  if (extracted >= 2) d.ingredients.append({u"egg"_s, std::nullopt, false});
  const RecipeFetchedPage page{QUrl(url), html, RecipeFetchMethod::http, status, false};
  const RecipePageAssessment a = assessRecipePage(page, d, p);
  // needsVerification is a flag of its own beside the optional failure reason, so it is asked
  // first; "ok" stands for neither being set.
  const QString got = a.needsVerification ? u"needsVerification"_s
                      : a.failureReason   ? recipeImportFailureReasonName(*a.failureReason)
                                          : u"ok"_s;
  QCOMPARE(got, expected);
}

// Each row is one fixture file with the address it is imported under. The address selects the site
// rule, so the expected rule id shows whether the selection worked. An empty cover means that the
// draft must have none.
void TestExtraction::savedPages_data() {
  QTest::addColumn<QString>("url");
  QTest::addColumn<QString>("file");
  QTest::addColumn<QString>("ruleId");
  QTest::addColumn<QString>("title");
  QTest::addColumn<int>("ingredients");
  QTest::addColumn<int>("steps");
  QTest::addColumn<QString>("cover");
  // The file name doubles as the row's name, so a failing row names its fixture.
  auto row = [](const char* file, const char* url, const char* id, const QString& title, int ingredients, int steps,
                const QString& cover) {
    QTest::newRow(file) << QString::fromUtf8(url) << QString::fromUtf8(file) << QString::fromUtf8(id) << title
                        << ingredients << steps << cover;
  };
  row("generic_jsonld_graph.html", "https://example.com/r/lemon", "generic_web_page", u"Lemon cake"_s, 3, 3,
      u"https://example.com/img/lemon.jpg"_s);
  row("generic_microdata.html", "https://example.com/r/soup", "generic_web_page", u"Tomato soup"_s, 2, 2,
      u"https://example.com/r/photos/soup.jpg"_s);
  // A page that offers only meta tags still imports as a success, with a title and a cover but no
  // lines and no steps.
  row("generic_meta_only.html", "https://example.com/ice", "generic_web_page", u"Green tea ice cream"_s, 0, 0,
      u"https://cdn.example.net/icecream.jpg"_s);
  row("xiachufang.html", "https://www.xiachufang.com/recipe/100001/", "xiachufang", u"番茄炒蛋"_s, 2, 2,
      u"https://i2.chuimg.com/cover.jpg?imageView2/1"_s);
  row("lanfan.html", "https://www.lanfanapp.com/recipe/7", "lanfan", u"红烧肉"_s, 2, 2,
      u"https://www.lanfanapp.com/media/hsr.jpg"_s);
  row("kitchenstories.html", "https://www.kitchenstories.com/en/recipes/pancakes", "kitchenstories",
      u"Fluffy pancakes"_s, 2, 2, u"https://images.kitchenstories.io/pancakes-ld.jpg"_s);
  row("kyounoryouri.html", "https://www.kyounoryouri.jp/recipe/1234_nikujaga.html", "kyounoryouri", u"肉じゃが"_s, 2, 2,
      u"https://www.kyounoryouri.jp/upfile/r/nikujaga.jpg"_s);
  row("cookpad.html", "https://cookpad.com/recipe/555", "cookpad", u"卵焼き"_s, 2, 2,
      u"https://img.cpcdn.com/recipes/1/main.jpg"_s);
  row("icook.html", "https://icook.tw/recipes/42", "icook", u"三杯雞"_s, 1, 1, QString());
  row("kurashiru.html", "https://www.kurashiru.com/recipes/abc", "kurashiru", u"親子丼"_s, 2, 2,
      u"https://video.kurashiru.com/oyakodon.jpg"_s);
  row("xiaohongshu.html", "https://www.xiaohongshu.com/explore/64f0", "xiaohongshu", u"空气炸锅鸡翅"_s, 0, 2,
      u"https://sns-img.xhscdn.com/a.jpg"_s);
  row("bilibili.html", "https://www.bilibili.com/video/BV1xx411c7mD", "bilibili", u"十分钟学会糖醋排骨"_s, 0, 0,
      u"https://i0.hdslb.com/bfs/archive/cover.jpg"_s);
  row("youtube.html", "https://www.youtube.com/watch?v=abc", "youtube", u"Perfect risotto"_s, 0, 0,
      u"https://i.ytimg.com/vi/abc/default.jpg"_s);
  row("douyin.html", "https://www.douyin.com/video/7", "douyin", u"五分钟葱油拌面 #美食"_s, 0, 0,
      u"https://p3.douyinpic.com/cover.jpeg"_s);
  row("tiktok.html", "https://www.tiktok.com/@cook/video/1", "tiktok", u"Garlic butter shrimp in 10 minutes"_s, 0, 0,
      u"https://p16-sign.tiktokcdn.com/cover.jpeg"_s);
  row("wechat_mp.html", "https://mp.weixin.qq.com/s/AbCd", "wechat_mp", u"可乐鸡翅的做法"_s, 0, 0,
      u"https://mmbiz.qpic.cn/cover/0?wx_fmt=jpeg"_s);
  // Pages that used to lose their recipe: raw line breaks in JSON-LD strings, HTML in its texts,
  // grouped lines and sectioned steps, texts instead of lists, a site rule that reads less than
  // the generic reading, a recipe given only as lists under headings.
  row("jsonld_control_chars.html", "https://weeknight.example/curry", "generic_web_page", u"Chickpea curry"_s, 3, 3,
      u"https://weeknight.example/img/curry.jpg"_s);
  // The title and the cover have their entities decoded; in the address that matters for the `&`
  // between the two query values.
  row("jsonld_entities.html", "https://grandmere.example/boeuf", "generic_web_page",
      u"B\u0153uf bourguignon & pur\u00e9e"_s, 3, 3, u"https://grandmere.example/img/boeuf.jpg?w=800&h=600"_s);
  // The six ingredients are two group headings and four lines, as sectionsAndTextLists() spells
  // out, while the section names of the steps are not counted among the four.
  row("jsonld_sections.html", "https://bakeclub.example/layer-cake", "generic_web_page", u"Layer cake"_s, 6, 4,
      u"https://bakeclub.example/img/cake.jpg"_s);
  row("jsonld_text_lists.html", "https://ramen.example/miso", "generic_web_page", u"Quick miso ramen"_s, 3, 3,
      u"https://ramen.example/miso.jpg"_s);
  // The address belongs to a site with its own rule, yet the generic rule id is expected, because
  // the site rule reads less from this page.
  row("site_rule_poorer.html", "https://www.kitchenstories.com/en/recipes/shakshuka", "generic_web_page",
      u"Shakshuka"_s, 3, 4, u"https://img.example/shakshuka.jpg"_s);
  row("html_only.html", "https://teatime.example/scones", "generic_web_page", u"Grandma's scones"_s, 3, 3,
      u"https://teatime.example/scones.jpg"_s);
}

void TestExtraction::savedPages() {
  QFETCH(QString, url);
  QFETCH(QString, file);
  QFETCH(QString, ruleId);
  QFETCH(QString, title);
  QFETCH(int, ingredients);
  QFETCH(int, steps);
  QFETCH(QString, cover);
  // Static, so the rule files are loaded once for all rows of the table and not again for each.
  static const RecipeImportRuleSet rules = RecipeBuiltinRules::loadAllRecipeRuleSets();
  QFile f(QStringLiteral(IMPORTER_FIXTURE_DIR "/") + file);
  QVERIFY(f.open(QIODevice::ReadOnly));
  const RecipeImportResult result = importRecipeSavedPage(url, f.readAll(), rules);
  // The draft is dereferenced right after this check. On a failure the joined trace events say how
  // far the import came.
  QVERIFY2(result.kind == RecipeImportResult::Kind::success, qPrintable(result.trace.events.join(u' ')));
  const RecipeImportDraft& d = *result.draft;
  QCOMPARE(d.ruleId, ruleId);
  QCOMPARE(d.title.value_or(QString()), title);
  QCOMPARE(d.ingredients.size(), ingredients);
  QCOMPARE(d.steps.size(), steps);
  QCOMPARE(d.coverImageUrl.value_or(QString()), cover);
}

// The check works on the raw text before any JSON parse, so the rows need not be valid JSON;
// several leave their brackets open.
void TestExtraction::jsonDepthCheck_data() {
  QTest::addColumn<QString>("json");
  QTest::addColumn<bool>("refused");
  const int limit = kRecipePageMaxDepth;
  // This row and the next mark the boundary: a depth equal to the limit passes and one level more
  // is refused.
  QTest::newRow("at the limit") << QString(QString(limit, u'[') + QString(limit, u']')) << false;
  QTest::newRow("one deeper") << QString(QString(limit + 1, u'[') + QString(limit + 1, u']')) << true;
  // Lists and objects share one count. With a limit of 10 this would be 6 lists and 5 objects, 11
  // levels in all, though neither kind reaches the limit by itself.
  QTest::newRow("mixed objects and lists")
      << QString(QString(limit / 2 + 1, u'[') + u"{\"a\":"_s.repeated(limit / 2) + u"1"_s) << true;
  // Brackets inside strings, escaped quotes included, are text.
  QTest::newRow("brackets in strings") << QString(u"[\""_s + QString(2000, u'[') + u"\\\"{{\"]"_s) << false;
  // 10,000 opening brackets, but never more than two open at once. The check has to measure depth,
  // not the number of brackets.
  QTest::newRow("closed levels do not add up") << u"[[]]"_s.repeated(5000) << false;
}

// Only RecipePageTooComplex counts as a refusal; another exception escapes and fails the row.
void TestExtraction::jsonDepthCheck() {
  QFETCH(QString, json);
  QFETCH(bool, refused);
  bool threw = false;
  try {
    recipeCheckJsonDepth(json);
  } catch (const RecipePageTooComplex&) {
    threw = true;
  }
  QCOMPARE(threw, refused);
}

// Each row passes a limit in its own way: nested JSON in different places of a recipe, nested
// elements, or a mere number of scripts or elements. They are large enough that a recursive walk
// without a limit could exhaust the stack.
void TestExtraction::hostilePagesImportNothing_data() {
  QTest::addColumn<QString>("url");
  QTest::addColumn<QString>("html");
  const QString ld = u"<html><body><script type=\"application/ld+json\">%1</script></body></html>"_s;
  const QString page = u"https://example.com/r/1"_s;
  // Repeats the opening part, then the inner text, then the closing part n times. An empty closing
  // part, as in the table row, leaves all the tags open.
  auto nested = [](const QString& open, const QString& inner, const QString& close, int n) -> QString {
    return open.repeated(n) + inner + close.repeated(n);
  };
  QTest::newRow("JSON-LD arrays 50,000 deep") << page << ld.arg(nested(u"["_s, QString(), u"]"_s, 50'000));
  QTest::newRow("JSON-LD objects 100,000 deep") << page << ld.arg(nested(u"{\"a\":"_s, u"1"_s, u"}"_s, 100'000));
  QTest::newRow("@graph 100,000 levels") << page << ld.arg(nested(u"{\"@graph\":["_s, u"{}"_s, u"]}"_s, 100'000));
  // The nesting sits inside an otherwise good recipe with a name, so the row fails if the import
  // settles for the part it can read.
  QTest::newRow("recipeInstructions 100,000 deep")
      << page
      << ld.arg(QString(u"{\"@type\":\"Recipe\",\"name\":\"Soup\",\"recipeInstructions\":"_s +
                        nested(u"["_s, u"\"Stir\""_s, u"]"_s, 100'000) + u"}"_s));
  QTest::newRow("image 100,000 deep") << page
                                      << ld.arg(QString(u"{\"@type\":\"Recipe\",\"name\":\"Soup\",\"image\":"_s +
                                                        nested(u"["_s, u"\"a.jpg\""_s, u"]"_s, 100'000) + u"}"_s));
  // Here the nested object is a script variable and not JSON-LD, and the address is that of a site
  // whose pages keep their data in such a state object.
  QTest::newRow("script state object 100,000 deep")
      << u"https://www.xiaohongshu.com/explore/64f0"_s
      << QString(u"<html><body><script>window.__INITIAL_STATE__="_s +
                 nested(u"{\"note\":"_s, u"1"_s, u"}"_s, 100'000) + u"</script></body></html>"_s);
  QTest::newRow("tables 50,000 deep") << page << nested(u"<table><tr><td>"_s, u"x"_s, QString(), 50'000);
  QTest::newRow("div 100,000 deep") << page << nested(u"<div>"_s, u"x"_s, u"</div>"_s, 100'000);
  // Unclosed b elements are nested by the HTML parser, so the tree gets deep although no closing
  // tag is ever written. The title alone would be enough for a draft, and none may appear.
  QTest::newRow("1,000,000 unclosed b") << page << QString(u"<title>Soup</title>"_s + u"<b>"_s.repeated(1'000'000));
  // Each script is small and shallow; it is their number that goes beyond the limit.
  QTest::newRow("100,000 JSON-LD scripts") << page
                                           << u"<script type=\"application/ld+json\">{\"@type\":\"Thing\"}</script>"_s
                                                  .repeated(100'000);
  // Nothing is nested here at all. The row is about the number of elements.
  QTest::newRow("250,000 flat elements") << page << QString(u"<title>Soup</title>"_s + u"<i></i>"_s.repeated(250'000));
}

// Pages beyond the page limits: nothing is imported, the result says why, nothing crashes.
void TestExtraction::hostilePagesImportNothing() {
  QFETCH(QString, url);
  QFETCH(QString, html);
  static const RecipeImportRuleSet rules = RecipeBuiltinRules::loadAllRecipeRuleSets();
  const RecipeImportResult result = importRecipeSavedPage(url, html.toUtf8(), rules);
  // A refused page shares the reason fetchFailed with a time-out, so the detail and the event
  // below are needed to tell them apart.
  QVERIFY2(result.isFailure(RecipeImportFailureReason::fetchFailed), qPrintable(result.trace.events.join(u' ')));
  QCOMPARE(result.detail, RecipeImportFailureDetail::pageTooComplex);
  QVERIFY2(result.trace.events.last().startsWith(u"page-too-complex:"_s), qPrintable(result.trace.events.last()));
  // No partial draft may be left beside the failure.
  QVERIFY(!result.draft);
}

// A page within the limits whose reading needs longer than its budget ends as a time-out.
void TestExtraction::hostilePageRunsOutOfTime() {
  static const RecipeImportRuleSet rules = RecipeBuiltinRules::loadAllRecipeRuleSets();
  // 40,000 scripts stay within the page limits, which the 100,000 of the table above exceed. The
  // page is therefore accepted and only the time runs out.
  const QString script =
      u"<script type=\"application/ld+json\">{\"@type\":\"Recipe\",\"name\":\"Soup\",\"recipeIngredient\":[\"salt\"]}</script>"_s;
  const QByteArray html = (u"<title>Soup</title>"_s + script.repeated(40'000)).toUtf8();
  // The budget of 5 ms is far too short for reading that many recipes, so the result does not hang
  // on the exact speed of the machine.
  const RecipeImportResult result =
      importRecipeSavedPage(u"https://example.com/r/1"_s, html, rules, std::nullopt, std::chrono::milliseconds(5));
  QVERIFY2(result.isFailure(RecipeImportFailureReason::fetchFailed), qPrintable(result.trace.events.join(u' ')));
  QCOMPARE(result.detail, RecipeImportFailureDetail::pageTimedOut);
  QCOMPARE(result.trace.events.last(), u"page-timed-out:generic_web_page:3"_s);
}

// Deep but legal nesting, a script far longer than one parse piece and nested JSON: the page
// limits leave such a page alone.
void TestExtraction::largeSanePageStillImports() {
  static const RecipeImportRuleSet rules = RecipeBuiltinRules::loadAllRecipeRuleSets();
  // Twelve levels are kept free for the elements around and inside the nested divs, such as html,
  // body and the script.
  const int depth = kRecipePageMaxDepth - 12;
  // Eight characters repeated 12,000 times make 96,000 bytes in one JSON string, so this script
  // alone is longer than 64 KiB.
  const QString description = u"Slowly. "_s.repeated(12'000);
  // Lists nested just below the limit (the object around them is one more level).
  auto deepList = [](const QString& inner) -> QString {
    // One level fewer than the limit, because the recipe object around the lists counts too: the
    // sum is exactly the limit, the deepest JSON that is still accepted.
    const int levels = kRecipePageMaxDepth - 1;
    return QString(levels, u'[') + inner + QString(levels, u']');
  };
  const QString html = u"<html><head><title>Soup</title></head><body>"_s + u"<div>"_s.repeated(depth) +
                       u"<script type=\"application/ld+json\">{\"@type\":\"Recipe\",\"name\":\"Deep soup\","_s +
                       u"\"description\":\""_s + description + u"\",\"recipeIngredient\":"_s +
                       deepList(u"\"salt\",\"water\""_s) + u",\"recipeInstructions\":"_s +
                       deepList(u"\"Boil\""_s) + u"}</script>"_s + u"<p>text</p>"_s + u"</div>"_s.repeated(depth) +
                       u"</body></html>"_s;
  // Guards the page itself: if the description were shortened, the test would otherwise go on
  // passing without covering a long page.
  QVERIFY(html.toUtf8().size() > 64 * 1024);
  const RecipeImportResult result = importRecipeSavedPage(u"https://example.com/r/1"_s, html.toUtf8(), rules);
  QVERIFY2(result.kind == RecipeImportResult::Kind::success, qPrintable(result.trace.events.join(u' ')));
  QCOMPARE(result.draft->title, std::optional<QString>(u"Deep soup"_s));
  // The two texts at the bottom of the nested lists come out as two lines; the empty levels around
  // them add nothing.
  QCOMPARE(result.draft->ingredients.size(), 2);
  QCOMPARE(result.draft->steps.size(), 1);
}

// No bytes at all is not a decoding error and not a refused page: it is read like any other and
// ends as emptyResult.
void TestExtraction::emptyPage() {
  static const RecipeImportRuleSet rules = RecipeBuiltinRules::loadAllRecipeRuleSets();
  const RecipeImportResult result = importRecipeSavedPage(u"https://example.com/r/1"_s, QByteArray(), rules);
  QVERIFY2(result.isFailure(RecipeImportFailureReason::emptyResult), qPrintable(result.trace.events.join(u' ')));
  // Parsing an empty text still gives a document with a body node, so code that asks for the body
  // need not treat the empty page as a special case.
  QVERIFY(HtmlDocument(QString()).body().ptr);
}

// The parse takes the page in pieces; characters, attributes and texts cut by a piece's end
// come out whole.
void TestExtraction::textAcrossParsePieces() {
  // 45,000 characters of three UTF-8 bytes each, about 135,000 bytes, so that the ends of the
  // pieces fall inside the text and can fall inside a character.
  const QString text = u"番茄炒蛋。"_s.repeated(9000);
  // An attribute of some 21,000 bytes. A value that is cut has to be joined again just like a
  // text.
  const QString link = u"https://example.com/"_s + u"路"_s.repeated(7000);
  const HtmlDocument doc(u"<html><body><p id=\"a\">"_s + text + u"</p><a href=\""_s + link +
                         u"\">x</a><p id=\"b\">after</p></body></html>"_s);
  QCOMPARE(doc.textContent(doc.first(u"#a"_s)), text);
  QCOMPARE(doc.attribute(doc.first(u"a"_s), u"href"_s), std::optional<QString>(link));
  // The paragraph behind the long link shows that the parser found its way back to ordinary
  // markup.
  QCOMPARE(doc.textContent(doc.first(u"#b"_s)), u"after"_s);
}

// The visible document has hidden elements removed, and that includes the body itself. body() then
// gives a null node that callers have to expect, while the head with its title is still there.
void TestExtraction::hiddenBodyIsGone() {
  const auto doc = visibleRecipeDocument(u"<html><head><title>T</title></head><body hidden><p>secret</p></body></html>"_s);
  QVERIFY(doc->body().isNull());
  QCOMPARE(doc->textContent(doc->first(u"title"_s)), u"T"_s);
  QVERIFY(doc->first(u"p"_s).isNull());
}

// Each row is the content of one JSON-LD script that a strict parser refuses or that keeps its
// recipe in an unusual place. lenientJsonLd() supplies the page around it, whose title "Page
// title" appears only when the JSON gives no name.
void TestExtraction::lenientJsonLd_data() {
  QTest::addColumn<QString>("scripts");
  QTest::addColumn<QString>("title");
  QTest::addColumn<int>("ingredients");
  const QString recipe = uR"({"@type":"Recipe","name":"Dal","recipeIngredient":["lentils","water"]})"_s;
  QTest::newRow("strict") << recipe << u"Dal"_s << 2;
  QTest::newRow("raw line break and tab in strings")
      << u"{\"@type\":\"Recipe\",\"name\":\"Red\tdal\",\"recipeIngredient\":[\"red\nlentils\",\"water\"]}"_s
      << u"Red dal"_s << 2;  // one text of the list, one line: "red lentils"
  // Both kinds are covered, a comma before the end of a list and one before the end of an object.
  // The extra comma must not add an empty ingredient.
  QTest::newRow("trailing commas") << uR"({"@type":"Recipe","name":"Dal","recipeIngredient":["lentils","water",],})"_s
                                   << u"Dal"_s << 2;
  // Two documents in one script, the first not a recipe. Both have to be parsed, and the recipe's
  // name is the one that counts.
  QTest::newRow("two objects in one script")
      << uR"({"@type":"WebSite","name":"Site"}
         {"@type":"Recipe","name":"Dal","recipeIngredient":["lentils"]})"_s
      << u"Dal"_s << 1;
  QTest::newRow("objects parted by a comma")
      << uR"({"@type":"WebSite","name":"Site"},{"@type":"Recipe","name":"Dal","recipeIngredient":["lentils"]})"_s
      << u"Dal"_s << 1;
  // `\'` is no escape in JSON and is read as the bare quote. Both comment styles are removed, the
  // second one in the middle of the object.
  QTest::newRow("unknown escape and comment")
      << uR"(/* data */ {"@type":"Recipe","name":"Mum\'s dal", // the name
         "recipeIngredient":["lentils"]})"_s
      << u"Mum's dal"_s << 1;
  QTest::newRow("html comment wrapper") << u"<!-- "_s + recipe + u" -->"_s << u"Dal"_s << 2;
  // The type may be written as a full address or, in the next row, with a prefix and as one entry
  // of a list; all of them mean a recipe.
  QTest::newRow("type as address") << uR"({"@type":"http://schema.org/Recipe","name":"Dal"})"_s << u"Dal"_s << 0;
  QTest::newRow("type list") << uR"({"@type":["HowTo","schema:Recipe"],"name":"Dal"})"_s << u"Dal"_s << 0;
  // The page node has a name of its own, "Site | Dal". The recipe inside it has to come first, or
  // the title would be the site's.
  QTest::newRow("mainEntity of a web page")
      << uR"({"@type":"WebPage","name":"Site | Dal","mainEntity":{"@type":"Recipe","name":"Dal","recipeIngredient":["lentils"]}})"_s
      << u"Dal"_s << 1;
  QTest::newRow("recipe deep in a graph node")
      << uR"({"@graph":[{"@type":"WebPage","name":"Site","hasPart":[{"@type":"Article","about":{"@type":"Recipe","name":"Dal"}}]}]})"_s
      << u"Dal"_s << 0;
  // "@value" and "@list" are wrappers of JSON-LD. The name is the text inside its wrapper, and a
  // list may mix plain and wrapped texts.
  QTest::newRow("value and list objects")
      << uR"({"@type":"Recipe","name":{"@value":"Dal","@language":"en"},"recipeIngredient":{"@list":["lentils",{"@value":"water"}]}})"_s
      << u"Dal"_s << 2;
  // The text ends where a value should stand. The script then gives nothing, and the title rule
  // falls through to the title element.
  QTest::newRow("beyond repair") << u"{\"@type\":\"Recipe\",\"name\":"_s << u"Page title"_s << 0;
}

void TestExtraction::lenientJsonLdKeepsTheDepthLimit() {
  // The strict check reads the comment's quote as a string's start and so misses the nesting
  // after it; the repaired text, without the comment, nests that deep.
  const QString deep = u"// \"\n"_s + QString(2000, u'[') + QString(2000, u']');
  QVERIFY_THROWS_EXCEPTION(RecipePageTooComplex, (void)RecipeLenientJson::parseAll(deep));
}

void TestExtraction::lenientJsonLd() {
  QFETCH(QString, scripts);
  QFETCH(QString, title);
  QFETCH(int, ingredients);
  const QString html = u"<html><head><title>Page title</title><script type=\"application/ld+json\">"_s + scripts +
                       u"</script></head><body></body></html>"_s;
  // The css alternative for the title is what makes a script that gives nothing visible as "Page
  // title" in the results.
  const auto d = extract(html, uR"~({"title":[{"type":"jsonLd","path":"name"},{"type":"css","selector":"title"}],
      "ingredients":{"type":"jsonLd","path":"recipeIngredient"}})~"_s);
  QCOMPARE(d.title.value_or(QString()), title);
  QCOMPARE(d.ingredients.size(), ingredients);
}

// First the cleaning as it shows in a finished draft, then the cleaning function alone with its
// two options: lines or one line, with or without markup.
void TestExtraction::cleanTexts() {
  static const RecipeImportRuleSet rules = RecipeBuiltinRules::loadAllRecipeRuleSets();
  QFile f(QStringLiteral(IMPORTER_FIXTURE_DIR "/jsonld_entities.html"));
  QVERIFY(f.open(QIODevice::ReadOnly));
  const RecipeImportResult result = importRecipeSavedPage(u"https://grandmere.example/boeuf"_s, f.readAll(), rules);
  QVERIFY2(result.draft, qPrintable(result.trace.events.join(u' ')));
  const RecipeImportDraft& d = *result.draft;
  QCOMPARE(d.ingredients.at(0).name, std::optional<QString>(u"1 kg de b\u0153uf"_s));
  // Encoded twice on the page, decoded twice here.
  QCOMPARE(d.ingredients.at(2).name, std::optional<QString>(u"2 carottes & 1 oignon"_s));
  QCOMPARE(d.steps.at(0).text, std::optional<QString>(u"Couper la viande en cubes."_s));
  // Line breaks inside a step stay lines of that step; no-break spaces become plain ones.
  QCOMPARE(d.steps.at(1).text, std::optional<QString>(u"Faire revenir.\nAjouter le vin.\nLaisser mijoter 3 h."_s));
  QCOMPARE(d.steps.at(2).text, std::optional<QString>(u"Servir avec la pur\u00e9e."_s));

  // The one cleaning, by itself: paragraphs as lines, or one line; without markup only white space.
  QCOMPARE(recipeCleanText(u"<p>Un plat mijot&#233;.</p>\n<p> Encore&nbsp;meilleur </p>"_s, RecipeTextForm::lines, true),
           u"Un plat mijot\u00e9.\nEncore meilleur"_s);
  // In the one-line form the line break and the blanks after it shrink to a single space, and the
  // tags disappear without leaving one.
  QCOMPARE(recipeCleanText(u"<b>Lemon</b>\n  cake"_s, RecipeTextForm::line, true), u"Lemon cake"_s);
  // With the last argument false the text is not treated as markup: the entity stays as written,
  // and only white space would change.
  QCOMPARE(recipeCleanText(u"a < b &amp; c"_s, RecipeTextForm::line, false), u"a < b &amp; c"_s);
  // Even when markup is expected, a `<` followed by a blank opens no tag and a lone `&` starts no
  // entity, so ordinary text survives.
  QCOMPARE(recipeCleanText(u"cook 5 < 10 min & rest"_s, RecipeTextForm::line, true), u"cook 5 < 10 min & rest"_s);
}

// Covers recipes whose lists are grouped under headings and recipes that give one text where a
// list is expected.
void TestExtraction::sectionsAndTextLists() {
  static const RecipeImportRuleSet rules = RecipeBuiltinRules::loadAllRecipeRuleSets();
  auto import = [](const char* file, const QString& url) {
    QFile f(QStringLiteral(IMPORTER_FIXTURE_DIR "/") + QString::fromUtf8(file));
    // Both returns must have the same type, so the failing one names the optional explicitly. The
    // caller's QVERIFY then reports the missing file as an absent draft.
    if (!f.open(QIODevice::ReadOnly)) return std::optional<RecipeImportDraft>();
    return importRecipeSavedPage(url, f.readAll(), rules).draft;
  };
  const auto cake = import("jsonld_sections.html", u"https://bakeclub.example/layer-cake"_s);
  QVERIFY(cake);
  QStringList lines;
  // The "# " prefix makes group headings visible in the comparison, so their place between the
  // lines is checked along with the texts.
  for (const auto& i : cake->ingredients) lines << (i.isGroup ? u"# "_s : QString()) + i.name.value_or(QString());
  QCOMPARE(lines, (QStringList{u"# For the sponge"_s, u"200 g flour"_s, u"4 eggs"_s, u"# For the cream"_s,
                               u"250 g mascarpone"_s, u"50 g sugar"_s}));
  QStringList steps;
  for (const auto& s : cake->steps) steps << s.text.value_or(QString());
  // The step model has no headings: section names are dropped, their steps kept in order.
  QCOMPARE(steps, (QStringList{u"Whisk the eggs."_s, u"Fold in the flour and bake."_s, u"Beat mascarpone and sugar."_s,
                               u"Fill and stack the layers."_s}));

  const auto ramen = import("jsonld_text_lists.html", u"https://ramen.example/miso"_s);
  QVERIFY(ramen);
  QCOMPARE(ramen->ingredients.at(2).name, std::optional<QString>(u"3 tbsp miso"_s));
  QCOMPARE(ramen->steps.at(1).text, std::optional<QString>(u"Whisk in the miso."_s));

  // The same text as a list's only element parts the steps too; a list of texts is one step each.
  const auto stepCount = [](const QString& instructions) {
    return extract(u"<script type=\"application/ld+json\">{\"@type\":\"Recipe\",\"recipeInstructions\":"_s +
                       instructions + u"}</script>"_s,
                   uR"({"steps":{"type":"jsonLd","path":"recipeInstructions"}})"_s)
        .steps.size();
  };
  // A list with a single text is treated like the bare text: its three list items become three
  // steps.
  QCOMPARE(stepCount(u"[\"<ol><li>Heat.</li><li>Whisk.</li><li>Serve.</li></ol>\"]"_s), 3);
  // With two texts in the list the split is already made, so the `<br>` inside the first stays a
  // line break within that step and the count is 2, not 3.
  QCOMPARE(stepCount(u"[\"Heat.<br>Keep warm.\",\"Serve.\"]"_s), 2);
}

// Each row is markup that pictureForms() puts into the head, with the one address that must become
// the cover.
void TestExtraction::pictureForms_data() {
  QTest::addColumn<QString>("head");
  QTest::addColumn<QString>("cover");
  auto ld = [](const QString& image) -> QString {
    return u"<script type=\"application/ld+json\">{\"@type\":\"Recipe\",\"name\":\"Pie\",\"image\":"_s + image +
           u"}</script>"_s;
  };
  QTest::newRow("text") << ld(u"\"/img/pie.jpg\""_s) << u"https://example.com/img/pie.jpg"_s;
  QTest::newRow("ImageObject") << ld(uR"({"@type":"ImageObject","url":"https://e.org/pie.jpg"})"_s)
                               << u"https://e.org/pie.jpg"_s;
  QTest::newRow("ImageObject with contentUrl") << ld(uR"({"@type":"ImageObject","contentUrl":"https://e.org/c.jpg"})"_s)
                                               << u"https://e.org/c.jpg"_s;
  // Sizes may be numbers or texts. 1200 by 800 beats 300 by 200 although the larger picture stands
  // second.
  QTest::newRow("list of ImageObjects, the largest")
      << ld(uR"([{"url":"https://e.org/s.jpg","width":300,"height":200},{"url":"https://e.org/l.jpg","width":"1200","height":"800"}])"_s)
      << u"https://e.org/l.jpg"_s;
  // Without width and height the sizes are read from the addresses. The aspect ratio "16x9" is
  // written in the same form, so 1200x675 has to be what decides.
  QTest::newRow("list of sizes in the addresses")
      << ld(uR"(["https://e.org/pie-1x1-150x150.jpg","https://e.org/pie-16x9-1200x675.jpg","https://e.org/pie-4x3-480x360.jpg"])"_s)
      << u"https://e.org/pie-16x9-1200x675.jpg"_s;
  // With no size to compare, the order of the page decides.
  QTest::newRow("list of texts without sizes, the first") << ld(uR"(["https://e.org/a.jpg","https://e.org/b.jpg"])"_s)
                                                           << u"https://e.org/a.jpg"_s;
  // The recipe names its picture only by "@id", and the address is in another node of the graph.
  // Once resolved, it goes before the og:image of the same page.
  QTest::newRow("reference to an ImageObject of the graph")
      << u"<script type=\"application/ld+json\">{\"@graph\":[{\"@type\":\"Recipe\",\"name\":\"Pie\",\"image\":{\"@id\":"
         u"\"https://e.org/#primaryimage\"}},{\"@type\":\"ImageObject\",\"@id\":\"https://e.org/#primaryimage\","
         u"\"url\":\"https://e.org/primary.jpg\"}]}</script><meta property=\"og:image\" content=\"https://e.org/og.jpg\">"_s
      << u"https://e.org/primary.jpg"_s;
  // The empty image list gives no cover, so the meta tag is asked; its relative address is
  // resolved against the page.
  QTest::newRow("only twitter:image") << ld(u"[]"_s) + u"<meta name=\"twitter:image\" content=\"/tw.jpg\">"_s
                                      << u"https://example.com/tw.jpg"_s;
  QTest::newRow("only og:image") << ld(u"[]"_s) + u"<meta property=\"og:image\" content=\"https://e.org/og.jpg\">"_s
                                 << u"https://e.org/og.jpg"_s;
  // The value closes the head and opens the body itself, because the microdata picture has to
  // stand in the body. The markup that pictureForms() adds afterwards repeats those tags, which an
  // HTML parser tolerates.
  QTest::newRow("og:image before a microdata picture")
      << u"<meta property=\"og:image\" content=\"https://e.org/og.jpg\"></head><body><div itemscope "
         u"itemtype=\"https://schema.org/Recipe\"><img itemprop=\"image\" src=\"/thumb.jpg\"></div>"_s
      << u"https://e.org/og.jpg"_s;
  // Pictures loaded late: the inline placeholder in "src" is never the cover.
  const auto lazy = [](const QString& attributes) -> QString {
    return u"</head><body><div itemscope itemtype=\"https://schema.org/Recipe\"><img itemprop=\"image\" "_s + attributes +
           u"></div>"_s;
  };
  const QString gif = u"src=\"data:image/gif;base64,R0lGODlhAQABAAAAACw=\" "_s;
  QTest::newRow("late picture in data-src") << lazy(gif + u"data-src=\"/img/pie.jpg\""_s)
                                            << u"https://example.com/img/pie.jpg"_s;
  QTest::newRow("late picture in data-lazy-src") << lazy(gif + u"data-lazy-src=\"https://e.org/pie.jpg\""_s)
                                                 << u"https://e.org/pie.jpg"_s;
  // The widest entry stands in the middle of the list, so neither taking the first nor taking the
  // last passes. 1200w beats 600w and 300w.
  QTest::newRow("late picture only in a srcset, the widest")
      << lazy(gif + u"data-srcset=\"/s.jpg 300w, /l.jpg 1200w, /m.jpg 600w\""_s) << u"https://example.com/l.jpg"_s;
  // A blank src counts as missing, and with densities in place of widths 2x beats 1x.
  QTest::newRow("blank src with a srcset") << lazy(u"src=\"\" srcset=\"/a.jpg 1x, /b.jpg 2x\""_s)
                                           << u"https://example.com/b.jpg"_s;
  // The argument ends the img tag early and opens a span whose last `>` comes from lazy(). The
  // ingredient gives the recipe some content, while the cover must stay empty.
  QTest::newRow("placeholder alone, no cover")
      << lazy(gif + u"><span itemprop=\"recipeIngredient\">2 eggs</span"_s) << QString();
}

void TestExtraction::pictureForms() {
  QFETCH(QString, head);
  QFETCH(QString, cover);
  static const RecipeImportRuleSet rules = RecipeBuiltinRules::loadAllRecipeRuleSets();
  const QString html = u"<html><head><title>Pie</title>"_s + head + u"</head><body><h1>Pie</h1></body></html>"_s;
  const RecipeImportResult result = importRecipeSavedPage(u"https://example.com/r/pie"_s, html.toUtf8(), rules);
  // The draft must exist even in the row without a cover, so a missing cover is not confused with
  // a failed import.
  QVERIFY2(result.draft, qPrintable(result.trace.events.join(u' ')));
  QCOMPARE(result.draft->coverImageUrl.value_or(QString()), cover);
}

// Headings in several languages, with the additions that real pages use, such as a number of
// servings or a colon. The ingredients stand under an h3 and the steps under an h4, so the heading
// level cannot be what is matched.
void TestExtraction::listsUnderHeadings_data() {
  QTest::addColumn<QString>("ingredientsHeading");
  QTest::addColumn<QString>("stepsHeading");
  auto row = [](const char* name, const QString& ingredients, const QString& steps) {
    QTest::newRow(name) << u"<h3>"_s + ingredients + u"</h3>"_s << u"<h4>"_s + steps + u"</h4>"_s;
  };
  row("en", u"Ingredients"_s, u"Instructions"_s);
  row("de", u"Zutaten für 4 Personen"_s, u"Zubereitung"_s);
  row("fr", u"Ingrédients :"_s, u"Préparation"_s);
  row("es", u"Ingredientes"_s, u"Preparación"_s);
  row("pt", u"Ingredientes"_s, u"Modo de preparo"_s);
  row("ja", u"材料（2人分）"_s, u"作り方"_s);
  row("ko", u"재료"_s, u"만드는 법"_s);
  row("zh_CN", u"用料"_s, u"做法步骤"_s);
  row("zh_TW", u"食材"_s, u"步驟"_s);
  // No heading element at all: a paragraph that consists of bold text has to serve as one.
  QTest::newRow("bold lines") << u"<p><strong>Ingredients:</strong></p>"_s << u"<p><b>Directions</b></p>"_s;
}

void TestExtraction::listsUnderHeadings() {
  QFETCH(QString, ingredientsHeading);
  QFETCH(QString, stepsHeading);
  static const RecipeImportRuleSet rules = RecipeBuiltinRules::loadAllRecipeRuleSets();
  // The page has two lists that must be left out: the menu before the first known heading, and the
  // one under "Notes", a heading that ends the ingredients.
  const QString html = u"<html><head><title>Blog</title></head><body><h1>Soup</h1><ul><li>Home</li></ul>"
                       u""_s + ingredientsHeading + u"<div><ul><li>leek</li><li>potato<ul><li>floury</li></ul></li></ul></div>"
                       u"<h3>Notes</h3><ul><li>not a line</li></ul>"_s + stepsHeading +
                       u"<ol><li>Chop.</li><li>Boil.</li><li>Blend.</li></ol></body></html>"_s;
  const RecipeImportResult result = importRecipeSavedPage(u"https://blog.example/soup"_s, html.toUtf8(), rules);
  QVERIFY2(result.kind == RecipeImportResult::Kind::success, qPrintable(result.trace.events.join(u' ')));
  QStringList lines;
  for (const auto& i : result.draft->ingredients) lines << i.name.value_or(QString());
  // "potato" contains a list of its own, and only the innermost item, "floury", is kept, so the
  // nested text is not counted twice.
  QCOMPARE(lines, (QStringList{u"leek"_s, u"floury"_s}));
  QCOMPARE(result.draft->steps.size(), 3);
  QCOMPARE(result.draft->steps.at(2).text, std::optional<QString>(u"Blend."_s));
  // The draft records that both fields come from lists under headings. richerReading() below shows
  // why: such steps have to prove more before they replace structured ones.
  QVERIFY(result.draft->ingredientsFromHeadings && result.draft->stepsFromHeadings);
  // A reading this weak counts like any other field: title, lines and steps.
  QCOMPARE(result.draft->confidence, 0.25 + 0.25 + 0.2);
}

// The kind column is the word expected in the trace: the site's reading stays, the generic one
// replaces it, or fields of both are merged. The title shows whose title won.
void TestExtraction::richerReading_data() {
  QTest::addColumn<QString>("siteFields");
  QTest::addColumn<QString>("kind");
  QTest::addColumn<int>("steps");
  QTest::addColumn<QString>("title");
  // The page: a structured recipe with a cover, two lines and three steps; three more lines
  // and all steps in one paragraph in its HTML.
  QTest::newRow("as rich")
      << uR"({"title":{"type":"jsonLd","path":"name"},"cover":{"type":"jsonLd","path":"image"},
          "ingredients":{"type":"jsonLd","path":"recipeIngredient"},"steps":{"type":"jsonLd","path":"recipeInstructions"}})"_s
      << u"site"_s << 3 << u"Stew"_s;
  // The site rule reads one paragraph as a single step and finds no cover and no lines. The
  // generic reading has all of them, and the title changes from "Stew - Site" to "Stew".
  QTest::newRow("one step holding all, no cover: generic")
      << uR"({"title":{"type":"css","selector":"title"},"steps":{"type":"css","selector":"#all"}})"_s << u"generic"_s << 3
      << u"Stew"_s;
  // The page has no h6, so the site rule gives an empty draft and the generic reading is taken
  // whole.
  QTest::newRow("nothing read: generic") << uR"({"title":{"type":"css","selector":"h6"}})"_s << u"generic"_s << 3
                                         << u"Stew"_s;
  // Each reading is better in one field: the site has three lines against two, the generic one has
  // three steps against one. The result takes the better of each.
  QTest::newRow("richer lines, fewer steps: merged")
      << uR"({"title":{"type":"css","selector":"title"},"cover":{"type":"jsonLd","path":"image"},
          "ingredients":{"type":"cssRows","selector":"#extra li","name":"span"},"steps":{"type":"css","selector":"#all"}})"_s
      << u"merged"_s << 3 << u"Stew"_s;  // "Stew - Site" only wraps the recipe's own title
}

void TestExtraction::richerReading() {
  QFETCH(QString, siteFields);
  QFETCH(QString, kind);
  QFETCH(int, steps);
  QFETCH(QString, title);
  const QString html =
      uR"~(<html><head><title>Stew - Site</title><script type="application/ld+json">{"@type":"Recipe","name":"Stew",
      "image":"https://e.org/stew.jpg","recipeIngredient":["beef","wine"],"recipeInstructions":["Brown.","Deglaze.","Braise."]}
      </script></head><body><p id="all">Brown. Deglaze. Braise.</p><ul id="extra"><li><span>beef</span></li>
      <li><span>wine</span></li><li><span>thyme</span></li></ul></body></html>)~"_s;
  const RecipeFetchedPage page{QUrl(u"https://example.com/r/1"_s), html, RecipeFetchMethod::http, 200, false};
  const RecipeImportRuleSet generic = RecipeBuiltinRules::loadAllRecipeRuleSets();
  // The generic rule is held by a shared handle and passed as a bare pointer below, so this
  // variable has to outlive the import.
  const RecipeImportRulePtr fallback = generic.fallbackFor(page.url);
  QVERIFY(fallback);
  const RecipeImportRule site = rule(siteFields);
  const RecipeImportResult r =
      recipeImportFetchedPage(RecipeRuleExtractor(), page, site, page.url.toString(), {}, QDeadlineTimer(5000), fallback.get());
  QVERIFY2(r.draft, qPrintable(r.trace.events.join(u' ')));
  // The choice between the readings is the first event of the trace, and the outcome of the
  // extraction is the last.
  QVERIFY2(r.trace.events.first().startsWith(u"reading-"_s + kind + u":"_s), qPrintable(r.trace.events.first()));
  QCOMPARE(r.draft->steps.size(), steps);
  QCOMPARE(r.draft->title.value_or(QString()), title);
  // Every row must end with a cover, including those in which the site rule reads none.
  QVERIFY(!r.draft->coverImageUrl.value_or(QString()).isEmpty());
  // A draft taken whole from the generic reading carries that rule's id. A merged one keeps the id
  // of the site rule, "t", although some of its fields come from the other.
  if (kind == u"generic"_s) {
    QCOMPARE(r.draft->ruleId, fallback->id);
    QCOMPARE(r.trace.events.last(), u"extract-ok:generic_web_page:3"_s);
  } else {
    QCOMPARE(r.draft->ruleId, u"t"_s);
  }
  if (kind == u"merged"_s) QCOMPARE(r.draft->ingredients.size(), 3);  // the site's three, not the generic two

  // Steps from a plain list under a heading replace structured ones only when they hold them
  // and more; a list that holds something else never does, however long.
  RecipeImportDraft structured;
  structured.ruleId = u"site"_s;
  structured.steps = {{u"Brown."_s, std::nullopt}, {u"Braise."_s, std::nullopt}};
  RecipeImportDraft outline = structured;
  // Starts as a copy of the structured draft, so the steps and their origin are the only content
  // that differs.
  outline.ruleId = u"generic"_s;
  outline.steps = {{u"Print."_s, std::nullopt}, {u"Share."_s, std::nullopt}, {u"Rate."_s, std::nullopt}};
  outline.stepsFromHeadings = true;
  // Three steps against two, but they come from a list under a heading and hold neither "Brown."
  // nor "Braise.", so the site's reading stays.
  QCOMPARE(recipeChooseRicherReading(structured, outline).kind, RecipeReadingChoice::Kind::site);
  // The very same steps, now marked as structured, win by their number. The origin alone turns the
  // decision.
  outline.stepsFromHeadings = false;
  QCOMPARE(recipeChooseRicherReading(structured, outline).kind, RecipeReadingChoice::Kind::generic);
  outline.steps = structured.steps;
  // Now the list begins with the two structured steps and adds two more, so it may win even with
  // its weak origin.
  outline.steps.append({{u"Serve."_s, std::nullopt}, {u"Enjoy."_s, std::nullopt}});
  outline.stepsFromHeadings = true;
  QCOMPARE(recipeChooseRicherReading(structured, outline).kind, RecipeReadingChoice::Kind::generic);

  // A site title is worth less than the recipe's own only when it wraps it with a site name.
  const QList<std::tuple<QString, QString, RecipeReadingChoice::Kind>> titles{
      {u"Stew | Site"_s, u"Stew"_s, RecipeReadingChoice::Kind::generic},
      {u"Site \u2014 Stew"_s, u"Stew"_s, RecipeReadingChoice::Kind::generic},
      {u"Beef stew"_s, u"Stew"_s, RecipeReadingChoice::Kind::site},
      {u"Stew"_s, u"Stew | Site"_s, RecipeReadingChoice::Kind::site},
  };
  for (const auto& [siteTitle, genericTitle, kind] : titles) {
    // Both drafts have the same steps and no other fields, so the titles alone decide which
    // reading is chosen.
    RecipeImportDraft a = structured, b = structured;
    a.title = siteTitle;
    b.title = genericTitle;
    QCOMPARE(recipeChooseRicherReading(a, b).kind, kind);
  }
}

// Readings of one field judged by content. An entry "# X" is a group heading, "name|amount" a
// line read as name and amount apart.
void TestExtraction::moreComplete_data() {
  // One table serves both comparisons; this column tells moreComplete() whether a row's texts are
  // steps or ingredient lines.
  QTest::addColumn<bool>("steps");
  QTest::addColumn<QStringList>("current");
  QTest::addColumn<QStringList>("challenger");
  // Set when the challenger comes from a plain list under a heading. The current reading is never
  // treated as weak in this test.
  QTest::addColumn<bool>("challengerWeak");
  QTest::addColumn<bool>("wins");
  auto lines = [](const char* name, const QStringList& current, const QStringList& challenger, bool weak, bool wins) {
    QTest::newRow(name) << false << current << challenger << weak << wins;
  };
  // Both readings name the same things, but only the challenger has the amounts.
  lines("whole lines over bare names", {u"Zwiebel"_s, u"Mehl"_s}, {u"1 Zwiebel"_s, u"500 g Mehl"_s}, false, true);
  // Three names against two whole lines: a higher count does not make up for lost amounts.
  lines("bare names never over whole lines", {u"1 Zwiebel"_s, u"500 g Mehl"_s}, {u"Zwiebel"_s, u"Mehl"_s, u"Salz"_s},
        false, false);
  lines("the whole list over a part", {u"2 eggs"_s, u"1 onion"_s}, {u"2 eggs"_s, u"1 onion"_s, u"50 ml cream"_s}, false,
        true);
  // The challenger has fewer entries, two against three, and still wins, because "in Stücken"
  // belongs to the line before it. The next row swaps the two sides and must give the opposite
  // answer.
  lines("a line kept whole over one cut at its comma", {u"250 g Schweinefleisch"_s, u"in Stücken"_s, u"2 Zwiebeln"_s},
        {u"250 g Schweinefleisch, in Stücken"_s, u"2 Zwiebeln"_s}, false, true);
  lines("a line cut at its comma never over the whole", {u"250 g Schweinefleisch, in Stücken"_s, u"2 Zwiebeln"_s},
        {u"250 g Schweinefleisch"_s, u"in Stücken"_s, u"2 Zwiebeln"_s}, false, false);
  // The texts differ only in their spaces. The reading that kept them is preferred, since they
  // cannot be recovered later.
  lines("the page's spaces kept", {u"150克鸡胸肉"_s, u"2个番茄"_s}, {u"150克 鸡胸肉"_s, u"2个 番茄"_s}, false, true);
  // Joined together, name and amount say the same as the challenger's single line. Without a gain
  // in content the current reading stays.
  lines("name and amount apart, the same content: the current stays", {u"鸡胸肉|150克"_s}, {u"150克 鸡胸肉"_s}, false,
        false);
  lines("group headings kept", {u"2 eggs"_s, u"1 onion"_s}, {u"# For the sauce"_s, u"2 eggs"_s, u"1 onion"_s}, false,
        true);
  // Two entries against one, but headings do not count as content.
  lines("headings alone hold nothing", {u"2 eggs"_s}, {u"# Sponge"_s, u"# Cream"_s}, false, false);
  // Three entries that share nothing with the current lines. As a weak reading the challenger must
  // contain the lines it replaces.
  lines("a plain list of other things never over structured lines", {u"2 eggs"_s, u"1 onion"_s},
        {u"Print"_s, u"Share"_s, u"Rate this recipe"_s}, true, false);
  // Also nothing in common, but a structured source: three lines with amounts beat two. In the
  // next row the same number without amounts does not.
  lines("a structured list of other things, more lines with amounts", {u"2 eggs"_s, u"1 onion"_s},
        {u"1 tsp salt"_s, u"2 tbsp oil"_s, u"3 garlic cloves"_s}, false, true);
  lines("a structured list of other things, more lines without amounts", {u"2 eggs"_s, u"1 onion"_s},
        {u"salt"_s, u"oil"_s, u"garlic"_s}, false, false);
  // A weak reading that holds both current lines and adds a heading and one more line is allowed
  // to win.
  lines("a plain list that holds the lines and more", {u"2 eggs"_s, u"1 onion"_s},
        {u"2 eggs"_s, u"1 onion"_s, u"# Sauce"_s, u"50 ml cream"_s}, true, true);
  auto steps = [](const char* name, const QStringList& current, const QStringList& challenger, bool weak, bool wins) {
    QTest::newRow(name) << true << current << challenger << weak << wins;
  };
  // The same words on both sides, so the finer parting decides. The next row is the reverse and
  // shows that joined steps never win back.
  steps("steps parted where the page parts them", {u"Heat the pan. Whisk the eggs. Serve."_s},
        {u"Heat the pan."_s, u"Whisk the eggs."_s, u"Serve."_s}, false, true);
  steps("steps run together never over parted ones", {u"Heat the pan."_s, u"Whisk the eggs."_s, u"Serve."_s},
        {u"Heat the pan. Whisk the eggs. Serve."_s}, false, false);
  // The weak list says exactly what the current text says, so its better parting is accepted.
  steps("a plain list parting the same steps", {u"Heat the pan. Whisk the eggs."_s},
        {u"Heat the pan."_s, u"Whisk the eggs."_s}, true, true);
  steps("all of the steps over some", {u"Heat the pan."_s}, {u"Heat the pan."_s, u"Whisk the eggs."_s}, false, true);
}

// Turns the short texts of a row into steps or ingredients and asks the matching comparison. The
// challenger is the first argument and the current reading the second, the reverse of the order of
// the columns.
void TestExtraction::moreComplete() {
  QFETCH(bool, steps);
  QFETCH(QStringList, current);
  QFETCH(QStringList, challenger);
  QFETCH(bool, challengerWeak);
  QFETCH(bool, wins);
  if (steps) {
    auto list = [](const QStringList& texts) {
      QList<RecipeImportStep> out;
      for (const QString& t : texts) out.append({t, std::nullopt});
      return out;
    };
    QCOMPARE(recipeStepsMoreComplete(list(challenger), challengerWeak, list(current), false), wins);
    // Step rows end here; what follows would read their texts as ingredient lines.
    return;
  }
  // Follows the notation of the table: "# Sauce" becomes a group heading named "Sauce", "鸡胸肉|150克"
  // a name with an amount of its own, and other texts a name alone.
  auto list = [](const QStringList& texts) {
    QList<RecipeImportIngredient> out;
    for (const QString& t : texts) {
      if (t.startsWith(u"# "_s))
        out.append({t.mid(2), std::nullopt, true});
      else if (t.contains(u'|'))
        out.append({t.section(u'|', 0, 0), t.section(u'|', 1), false});
      else
        out.append({t, std::nullopt, false});
    }
    return out;
  };
  QCOMPARE(recipeIngredientsMoreComplete(list(challenger), challengerWeak, list(current), false), wins);
}

// Supplies main() with an application object that needs no display. The generated file included
// below it is needed because the Q_OBJECT class is defined in this source file and not in a
// header; the member bodies that follow only need the class declaration.
QTEST_GUILESS_MAIN(TestExtraction)
#include "tst_extraction.moc"

// The HTML parser is opened at the first page; a library that is missing, or that is not the
// parser, serves nothing instead of half a parser, while the program's own opens whole.
void TestExtraction::parserLibraryThatCannotServe_data() {
  QTest::addColumn<QByteArray>("soname");
  QTest::addColumn<bool>("serves");
  QTest::newRow("the parser") << QByteArray("libmodest.so.0") << true;
  QTest::newRow("missing") << QByteArray("libsavorlark-no-such-library.so.0") << false;
  // This library can be loaded but does not have the parser's functions, so being able to open the
  // file is not enough to serve.
  QTest::newRow("another library") << QByteArray("libz.so.1") << false;
}
void TestExtraction::parserLibraryThatCannotServe() {
  QFETCH(QByteArray, soname);
  QFETCH(bool, serves);
  // The result is tested only for whether it holds a library; the same question is put to all
  // three names.
  QCOMPARE(bool(ModestLibrary::open(soname.constData())), serves);
}
