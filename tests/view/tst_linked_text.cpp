// Linked recipe text: addresses, recipe-name terms found without regard to case, styled text
// built from escaped runs, and the look-up of a tapped name.

#include "view/widget/linked_text/linked_text.h"

#include <QTest>

using namespace Qt::StringLiterals;

namespace {
using Match = TermMatcher::Match;
// Folds each run into one string, a kind letter, a colon and the text, so a single list comparison
// checks kind, text and order together. A kind that is neither plain nor address comes out as "t".
QStringList runTexts(const QList<LinkedRun>& runs) {
  QStringList out;
  for (const LinkedRun& run : runs) {
    const QString kind = run.kind == LinkedRun::plain ? u"p"_s : run.kind == LinkedRun::address ? u"a"_s : u"t"_s;
    out.append(kind + u':' + run.text);
  }
  return out;
}
ShowRecipeInfo recipe(const QString& id, const QString& name) {
  ShowRecipeInfo r;
  r.id = id;
  r.name = name;
  return r;
}
}  // namespace

// Has to stand outside the anonymous namespace, since the macro specializes a Qt template at
// global scope.
Q_DECLARE_METATYPE(QList<Match>)

class TestLinkedText : public QObject {
  Q_OBJECT

private Q_SLOTS:
  // An expected match is {start, length, index of the term in the list}. In "tomato and egg",
  // tomato is {0, 6, 1} because it is listed second, and egg is {11, 3, 0}.
  void matcher_data() {
    QTest::addColumn<QStringList>("terms");
    QTest::addColumn<QString>("text");
    QTest::addColumn<QList<Match>>("matches");
    QTest::newRow("earliest start wins") << QStringList{u"egg"_s, u"tomato"_s} << u"tomato and egg"_s
                                         << QList<Match>{{0, 6, 1}, {11, 3, 0}};
    // List order, not length, settles a tie: both terms start at 0, egg is listed first, and the
    // "plant" left over holds no term.
    QTest::newRow("same start: first listed wins although shorter")
        << QStringList{u"egg"_s, u"eggplant"_s} << u"eggplant"_s << QList<Match>{{0, 3, 0}};
    QTest::newRow("same start: first listed longer")
        << QStringList{u"eggplant"_s, u"egg"_s} << u"eggplant egg"_s << QList<Match>{{0, 8, 0}, {9, 3, 1}};
    QTest::newRow("case ignored, twice") << QStringList{u"Mapo Tofu"_s} << u"mapo tofu or MAPO TOFU"_s
                                         << QList<Match>{{0, 9, 0}, {13, 9, 0}};
    // "aba" also fits at 2, but the search resumes at 3, behind the first match, where only "ba"
    // is left.
    QTest::newRow("overlapping: search goes on after a match")
        << QStringList{u"aba"_s} << u"ababa"_s << QList<Match>{{0, 3, 0}};
    // A skipped empty term still holds its place in the numbering, so the second term is reported
    // as 1, not 0.
    QTest::newRow("empty terms skipped") << QStringList{QString(), u"汤"_s} << u"番茄蛋汤"_s << QList<Match>{{3, 1, 1}};
    // "abcd" agrees for three characters and fails at "e"; "bc", which began inside that stretch
    // at 1, must still be found.
    QTest::newRow("a longer term that fails falls back")
        << QStringList{u"abcd"_s, u"bc"_s} << u"abce"_s << QList<Match>{{1, 2, 1}};
    QTest::newRow("no terms") << QStringList{} << u"anything"_s << QList<Match>{};
  }
  void matcher() {
    QFETCH(QStringList, terms);
    QFETCH(QString, text);
    QFETCH(QList<Match>, matches);
    QCOMPARE(TermMatcher(terms).findAll(text), matches);
  }

  void splitting() {
    const TermMatcher matcher({u"www"_s, u"Tofu"_s});
    // The matched stretch keeps its own case; addresses are not scanned for terms.
    QCOMPARE(runTexts(linked_text::split(u"see https://x.org/tofu, then tofu."_s, matcher)),
             QStringList({u"p:see "_s, u"a:https://x.org/tofu"_s, u"p:, then "_s, u"t:tofu"_s, u"p:."_s}));
    // "www" is also a term of this matcher, yet the whole address stays one run.
    QCOMPARE(runTexts(linked_text::split(u"www.example.com/a"_s, matcher)), QStringList({u"a:www.example.com/a"_s}));
    // An address may follow Chinese text without a space, and the full-width stop ends it.
    QCOMPARE(runTexts(linked_text::split(u"做法见http://a.cn/b。然后"_s, matcher)),
             QStringList({u"p:做法见"_s, u"a:http://a.cn/b"_s, u"p:。然后"_s}));
    QCOMPARE(linked_text::openableAddress(u"www.a.org"_s), u"http://www.a.org"_s);
  }

  void styledTextIsEscaped() {
    const TermMatcher matcher({u"<b>"_s});
    // Gives three runs: "a ", the term "<b>", and the rest. The term is therefore run 1, the
    // number its link carries.
    const QList<LinkedRun> runs = linked_text::split(u"a <b> & <i>x</i>\nnext"_s, matcher);
    const QString styled = linked_text::styledText(runs, u"1. "_s);
    QCOMPARE(styled, u"1. a <a href=\"run:1\">&lt;b&gt;</a> &amp; &lt;i&gt;x&lt;/i&gt;<br>next"_s);
    QCOMPARE(linked_text::runIndex(u"run:1"_s, runs.size()), std::optional<int>(1));
    // Only indexes below the run count are accepted, here 0 to 2; a link of another form gives no
    // index either.
    QCOMPARE(linked_text::runIndex(u"run:9"_s, runs.size()), std::nullopt);
    QCOMPARE(linked_text::runIndex(u"javascript:x"_s, runs.size()), std::nullopt);
  }

  void lookup() {
    const QList<ShowRecipeInfo> recipes{recipe(u"1"_s, u"Tofu"_s), recipe(u"2"_s, u"Soup"_s),
                                        recipe(u"3"_s, u"tofu"_s)};
    QVERIFY(linked_text::matchRecipes(u"rice"_s, recipes).isEmpty());
    QCOMPARE(linked_text::matchRecipes(u"SOUP"_s, recipes).size(), 1);
    // Names that differ only in case are both returned, in list order, so the second hit is id 3.
    const QList<ShowRecipeInfo> two = linked_text::matchRecipes(u"TOFU"_s, recipes);
    QCOMPARE(two.size(), 2);
    QCOMPARE(two[1].id, u"3"_s);
  }
};

QTEST_GUILESS_MAIN(TestLinkedText)
#include "tst_linked_text.moc"
