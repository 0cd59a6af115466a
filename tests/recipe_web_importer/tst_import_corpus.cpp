// Saved recipe pages, each built the way a kind of recipe site marks up its page, imported as
// the program imports them (decoding, extraction, assessment, built-in rules) and held to the
// draft the page's own data and text give. Each page prints how much of each field came in,
// and the whole corpus prints its totals, so a change to the reading can be measured.
#include "recipe_web_importer/recipe_builtin_rules.h"
#include "recipe_web_importer/recipe_saved_page_import.h"

#include <QFile>
#include <QtTest>

#include <algorithm>

using namespace Qt::StringLiterals;

namespace {

// The folder comes from a macro that the build has to define, so the test does not depend on the
// working directory.
const QString kCorpus = QStringLiteral(IMPORTER_CORPUS_DIR);

// 1 - edit distance / longer length: 1 for equal texts, 0 for nothing in common.
double similarity(const QString& a, const QString& b) {
  // Two empty texts count as equal and leave here, so the division at the end has a length above
  // zero.
  if (a == b) return 1;
  const qsizetype n = a.size(), m = b.size();
  if (n == 0 || m == 0) return 0;
  // One row of the edit distance table is enough. After pass i, row[j] is the distance between the
  // first i characters of a and the first j of b.
  QList<qsizetype> row(m + 1);
  for (qsizetype j = 0; j <= m; ++j) row[j] = j;
  for (qsizetype i = 1; i <= n; ++i) {
    qsizetype diagonal = row[0];
    row[0] = i;
    for (qsizetype j = 1; j <= m; ++j) {
      // Saves the previous row's value before it is overwritten, because the next column needs it
      // as its diagonal.
      const qsizetype above = row[j];
      row[j] = std::min({row[j] + 1, row[j - 1] + 1, diagonal + (a.at(i - 1) == b.at(j - 1) ? 0 : 1)});
      diagonal = above;
    }
  }
  // "soup" and "soap" differ by one edit in four characters, which gives 0.75.
  return 1.0 - double(row[m]) / double(std::max(n, m));
}

// In a text of 20 characters two edits give 0.9 and still match, while four give 0.8 and do not.
constexpr double kMatch = 0.85;

// How many of the expected entries the reading has, each taken by at most one read entry.
int found(const QStringList& expected, const QStringList& read) {
  // Marks the entries already taken, so "salt" expected twice but read once counts as one hit.
  QList<bool> used(read.size(), false);
  int hits = 0;
  for (const QString& want : expected) {
    qsizetype best = -1;
    double bestScore = kMatch;
    for (qsizetype i = 0; i < read.size(); ++i) {
      if (used.at(i)) continue;
      const double s = similarity(want, read.at(i));
      // The best score starts at the threshold, so a score equal to it is enough. On a tie the
      // later entry wins.
      if (s >= bestScore) {
        best = i;
        bestScore = s;
      }
    }
    if (best >= 0) {
      used[best] = true;
      ++hits;
    }
  }
  return hits;
}

// An ingredient entry as one text: a group heading marked, a line with its amount after it as
// the recipe shows them.
QString lineText(const RecipeImportIngredient& i) {
  if (i.isGroup) return u"# "_s + i.name.value_or(QString());
  QString line = i.name.value_or(QString());
  // A blank amount adds nothing, so the line has no trailing space that would break the exact
  // comparison. The name "egg" with the amount "2" gives "egg 2".
  if (i.amount && !i.amount->trimmed().isEmpty()) line += u" "_s + *i.amount;
  return line;
}

// An expected entry is either a plain text or an object with a group name. Groups get the same "#
// " mark as in lineText(), so the two lists can be compared directly.
QStringList expectedLines(const OrderedJson& list) {
  QStringList out;
  for (const auto& e : list)
    out << (e.is_object() ? u"# "_s + Json::str(e.at("group").get<std::string>()) : Json::str(e.get<std::string>()));
  return out;
}

QStringList texts(const OrderedJson& list) {
  QStringList out;
  for (const auto& e : list) out << Json::str(e.get<std::string>());
  return out;
}

struct Tally {
  int got = 0;
  int of = 0;
  void add(int g, int o) {
    got += g;
    of += o;
  }
  [[nodiscard]] QString text() const {
    // With nothing expected the share is 100 %, which also avoids dividing by zero. 7 of 8 gives
    // "7/8 (87.5 %)".
    return u"%1/%2 (%3 %)"_s.arg(got).arg(of).arg(of ? 100.0 * got / of : 100.0, 0, 'f', 1);
  }
};

}  // namespace

class TestImportCorpus : public QObject {
  Q_OBJECT
private Q_SLOTS:
  void pages_data();
  void pages();
  void cleanupTestCase();

private:
  // QtTest runs the rows on one object, so these totals add up over the whole corpus until
  // cleanupTestCase() prints them.
  Tally m_titles, m_lines, m_steps, m_covers;
  int m_extraLines = 0, m_extraSteps = 0;
};

void TestImportCorpus::pages_data() {
  QTest::addColumn<QString>("url");
  QTest::addColumn<QString>("page");
  QTest::addColumn<QByteArray>("expected");
  QFile list(kCorpus + u"/corpus.jsonl"_s);
  QVERIFY(list.open(QIODevice::ReadOnly));
  while (!list.atEnd()) {
    const QByteArray line = list.readLine().trimmed();
    // Each line of the list is a JSON object of its own, and blank lines between them are skipped.
    if (line.isEmpty()) continue;
    const OrderedJson entry = OrderedJson::parse(line.toStdString());
    const QString page = Json::str(entry.at("page").get<std::string>());
    // The row is named after the page file, and the expected draft travels as JSON text that
    // pages() parses again.
    QTest::newRow(qPrintable(page)) << Json::str(entry.at("url").get<std::string>()) << page
                                    << QByteArray::fromStdString(entry.at("expected").dump());
  }
}

void TestImportCorpus::pages() {
  QFETCH(QString, url);
  QFETCH(QString, page);
  QFETCH(QByteArray, expected);
  // Static, so the built-in rules are loaded once and shared by the rows that follow.
  static const RecipeImportRuleSet rules = RecipeBuiltinRules::loadAllRecipeRuleSets();
  const OrderedJson want = OrderedJson::parse(expected.toStdString());
  QFile f(kCorpus + u"/"_s + page);
  QVERIFY(f.open(QIODevice::ReadOnly));
  // The raw bytes go in, so working out the page's encoding is part of what is tested.
  const RecipeImportResult result = importRecipeSavedPage(url, f.readAll(), rules);
  // A failed import is counted as an empty draft, so the page still enters the totals with its
  // misses.
  const RecipeImportDraft draft = result.draft.value_or(RecipeImportDraft{});

  const QString wantTitle = Json::str(want.at("title").get<std::string>());
  const QString wantCover = Json::str(want.at("cover").get<std::string>());
  const QStringList wantLines = expectedLines(want.at("ingredients"));
  const QStringList wantSteps = texts(want.at("steps"));
  QStringList lines, steps;
  for (const auto& i : draft.ingredients) lines << lineText(i);
  for (const auto& s : draft.steps) steps << s.text.value_or(QString());
  const QString title = draft.title.value_or(QString());
  const QString cover = draft.coverImageUrl.value_or(QString());

  const int titleHit = similarity(wantTitle, title) >= kMatch ? 1 : 0;
  const int lineHits = found(wantLines, lines), stepHits = found(wantSteps, steps);
  const int coverHit = cover == wantCover ? 1 : 0;
  // Counting and printing come before the checks, because a failed check returns from the function
  // and the page would then be missing from the totals.
  m_titles.add(titleHit, 1);
  m_lines.add(lineHits, int(wantLines.size()));
  m_steps.add(stepHits, int(wantSteps.size()));
  m_covers.add(coverHit, 1);
  // Read entries that matched nothing expected. Hits alone would not show a reading that picks up
  // too much.
  m_extraLines += int(lines.size()) - lineHits;
  m_extraSteps += int(steps.size()) - stepHits;
  qInfo().noquote() << u"%1 [%2]: title %3, lines %4/%5 (+%6 other), steps %7/%8 (+%9 other), cover %10"_s.arg(page)
                           .arg(draft.ruleId)
                           .arg(titleHit)
                           .arg(lineHits)
                           .arg(wantLines.size())
                           .arg(lines.size() - lineHits)
                           .arg(stepHits)
                           .arg(wantSteps.size())
                           .arg(steps.size() - stepHits)
                           .arg(coverHit);

  QVERIFY2(result.kind == RecipeImportResult::Kind::success, qPrintable(result.trace.events.join(u' ')));
  QCOMPARE(title, wantTitle);
  // The tolerance of kMatch serves the printed counts only. Here the lists have to agree in text,
  // order and length.
  QCOMPARE(lines, wantLines);
  QCOMPARE(steps, wantSteps);
  QCOMPARE(cover, wantCover);
}

// QtTest calls this once after the last row, also when some rows have failed.
void TestImportCorpus::cleanupTestCase() {
  qInfo().noquote() << u"corpus: titles %1, ingredient lines %2 (+%3 other), steps %4 (+%5 other), covers %6"_s
                           .arg(m_titles.text(), m_lines.text())
                           .arg(m_extraLines)
                           .arg(m_steps.text())
                           .arg(m_extraSteps)
                           .arg(m_covers.text());
}

QTEST_GUILESS_MAIN(TestImportCorpus)
#include "tst_import_corpus.moc"
