// The step document: writing steps as an operation list, reading them back, the separator
// insert, and the adapter to a rich text document.

#include "view/widget/step/step_document.h"

#include "app_test_env.h"

#include <QFile>
#include <QImage>
#include <QTest>
#include <QTextBlock>
#include <QTextDocument>
#include <QTextImageFormat>

using namespace Qt::StringLiterals;
using Op = StepDocumentOp;

namespace {
// Takes the text first, while StepInfo takes the picture first; the arguments are swapped here.
StepInfo step(std::optional<QString> text, std::optional<QString> picture = std::nullopt) {
  return StepInfo(std::move(picture), std::move(text));
}
// "text|picture" per step, "~" for none, so tables read at a glance.
QStringList describe(const QList<StepInfo>& steps) {
  QStringList out;
  // A missing value and an empty one stay apart: "|~" is an empty text without a picture, "~|~"
  // has neither value.
  for (const StepInfo& s : steps) out.append(s.description.value_or(u"~"_s) + u'|' + s.imageUri.value_or(u"~"_s));
  return out;
}
}  // namespace

// Lets the test table store whole documents as a column; the macro needs global scope.
Q_DECLARE_METATYPE(StepDocument)

class TestStepDocument : public QObject {
  Q_OBJECT

private Q_SLOTS:
  void writing() {
    // No list, an empty list and a list of only empty steps all write the same document, a single
    // line feed.
    QCOMPARE(step_document::stepToDocument(std::nullopt), StepDocument({Op::run(u"\n"_s)}));
    QCOMPARE(step_document::stepToDocument(QList<StepInfo>{}), StepDocument({Op::run(u"\n"_s)}));
    QCOMPARE(step_document::stepToDocument(QList<StepInfo>{step(u""_s), step(std::nullopt, u""_s)}),
             StepDocument({Op::run(u"\n"_s)}));
    // Each step ends with its own separator line, the last one too. Neighbouring texts are joined
    // into one run, so two text steps make one operation, not four.
    QCOMPARE(step_document::stepToDocument(QList<StepInfo>{step(u"A"_s), step(u"B"_s)}),
             StepDocument({Op::run(u"A\n---\nB\n---\n"_s)}));
    // A picture breaks the text run. The line feed that ends the picture's line opens the next
    // run, ahead of the separator.
    QCOMPARE(step_document::stepToDocument(QList<StepInfo>{step(u"A"_s, u"p"_s)}),
             StepDocument({Op::run(u"A\n"_s), Op::picture(u"p"_s), Op::run(u"\n---\n"_s)}));
    // An empty step among others is a bare separator line; several lines stay several lines.
    QCOMPARE(step_document::stepToDocument(QList<StepInfo>{step(u"x\ny"_s), step(u""_s)}),
             StepDocument({Op::run(u"x\ny\n---\n---\n"_s)}));
  }

  // Expected steps are written in the form describe() gives. Several rows turn on whether a text
  // is empty or missing.
  void reading_data() {
    QTest::addColumn<StepDocument>("document");
    QTest::addColumn<QStringList>("steps");
    // This is what writing produces for no steps at all; it reads back as one step whose text is
    // empty, not as an empty list.
    QTest::newRow("empty document") << StepDocument{Op::run(u"\n"_s)} << QStringList{u"|~"_s};
    QTest::newRow("two text steps") << StepDocument{Op::run(u"A\n---\nB\n---\n"_s)} << QStringList{u"A|~"_s, u"B|~"_s};
    QTest::newRow("text and picture") << StepDocument{Op::run(u"A\n"_s), Op::picture(u"p"_s), Op::run(u"\n---\n"_s)}
                                      << QStringList{u"A|p"_s};
    // The separator closes step A before the picture comes, so the picture starts a step without
    // text. Without that separator, as in the row above, the two share one step.
    QTest::newRow("text step then picture step")
        << StepDocument{Op::run(u"A\n---\n"_s), Op::picture(u"p"_s), Op::run(u"\n---\n"_s)}
        << QStringList{u"A|~"_s, u"~|p"_s};
    QTest::newRow("picture step then text step")
        << StepDocument{Op::picture(u"p"_s), Op::run(u"\n---\nB\n---\n"_s)} << QStringList{u"~|p"_s, u"B|~"_s};
    // A picture ends its step even without a separator. The second step has an empty text where
    // the first has none.
    QTest::newRow("two pictures, line feed between")
        << StepDocument{Op::picture(u"p"_s), Op::run(u"\n"_s), Op::picture(u"q"_s)} << QStringList{u"~|p"_s, u"|q"_s};
    QTest::newRow("text after a picture is its own step")
        << StepDocument{Op::picture(u"p"_s), Op::run(u"\nC\n---\n"_s)} << QStringList{u"~|p"_s, u"C|~"_s};
    // Three hyphens split the text wherever they stand, not only on a line of their own.
    QTest::newRow("hyphens inside a line")
        << StepDocument{Op::run(u"mix---stir\n"_s)} << QStringList{u"mix|~"_s, u"stir|~"_s};
    // The first three hyphens are taken as the separator and the fourth stays with the text behind
    // it.
    QTest::newRow("four hyphens") << StepDocument{Op::run(u"mix----stir\n"_s)} << QStringList{u"mix|~"_s, u"-stir|~"_s};
    // A separator with nothing before it adds no empty step at the front.
    QTest::newRow("leading separator") << StepDocument{Op::run(u"---\nA\n"_s)} << QStringList{u"A|~"_s};
    QTest::newRow("only a separator") << StepDocument{Op::run(u"---\n"_s)} << QStringList{u"~|~"_s};
    // Two separators still give a single step, but with an empty text, where one separator gives a
    // missing text.
    QTest::newRow("two separators") << StepDocument{Op::run(u"---\n---\n"_s)} << QStringList{u"|~"_s};
    // Trimming stops at the first character that is neither a space nor a line feed, so the tab
    // before A is kept.
    QTest::newRow("trim spaces and line feeds, keep a tab")
        << StepDocument{Op::run(u"  \n\tA  \n---\n"_s)} << QStringList{u"\tA|~"_s};
    // Formatting splits the text into runs; reading sees one text.
    QTest::newRow("formatted runs") << StepDocument{Op::run(u"mi"_s), Op::run(u"x\n--"_s, {{u"bold"_s, true}}),
                                                    Op::run(u"-\nstir\n"_s)}
                                    << QStringList{u"mix|~"_s, u"stir|~"_s};
    // An embed of unknown kind is not there, also not as the last operation.
    QTest::newRow("trailing unknown embed")
        << StepDocument{Op::run(u"A\n---\nB\n"_s), Op{true, {}, {}, {{u"video"_s, u"v"_s}}}}
        << QStringList{u"A|~"_s, u"B|~"_s};
    // With the unknown embed passed over, the texts on both sides join into "AB" and do not become
    // two steps.
    QTest::newRow("unknown embed between runs")
        << StepDocument{Op::run(u"A"_s), Op{true, {}, {}, {{u"formula"_s, u"x"_s}}}, Op::run(u"B\n---\n"_s)}
        << QStringList{u"AB|~"_s};
  }
  void reading() {
    QFETCH(StepDocument, document);
    QFETCH(QStringList, steps);
    QCOMPARE(describe(step_document::documentToStep(document)), steps);
  }

  // Holds because each step here has a text or a picture. A list of only empty steps would not
  // survive: it is written as one line feed and read back as one step with an empty text.
  void roundTrip() {
    const QList<StepInfo> steps{step(u"A"_s, u"local_a.jpg"_s), step(u"line1\nline2"_s),
                                step(std::nullopt, u"https://x/y.png"_s), step(u"B"_s)};
    QCOMPARE(describe(step_document::documentToStep(step_document::stepToDocument(steps))), describe(steps));
  }

  // The inserted text is a line feed, three hyphens and a line feed, five characters. The caret
  // lands behind it, at the lower end of the selection plus five: 1 + 5 = 6 in every row.
  void separatorInsert_data() {
    QTest::addColumn<QString>("text");
    QTest::addColumn<int>("start");
    QTest::addColumn<int>("end");
    QTest::addColumn<QString>("result");
    QTest::addColumn<int>("caret");
    QTest::newRow("caret between A and B") << u"AB"_s << 1 << 1 << u"A\n---\nB"_s << 6;
    QTest::newRow("selection replaced") << u"AxyB"_s << 1 << 3 << u"A\n---\nB"_s << 6;
    // The ends may come in either order; 3 to 1 removes the same "xy" as 1 to 3.
    QTest::newRow("reversed selection") << u"AxyB"_s << 3 << 1 << u"A\n---\nB"_s << 6;
    QTest::newRow("at the end") << u"A"_s << 1 << 1 << u"A\n---\n"_s << 6;
  }
  void separatorInsert() {
    QFETCH(QString, text);
    QFETCH(int, start);
    QFETCH(int, end);
    QFETCH(QString, result);
    QFETCH(int, caret);
    const auto inserted = step_document::insertStepSeparator(text, start, end);
    QCOMPARE(inserted.text, result);
    QCOMPARE(inserted.caret, caret);
  }

  void pictureKinds() {
    AppTestEnv env;
    QCOMPARE(step_document::pictureKind(u"https://a/b.png"_s), StepPictureKind::net);
    QCOMPARE(step_document::pictureKind(u"http://a/b.png"_s), StepPictureKind::net);
    // Embedded data is a broken picture, never taken for a file name.
    QCOMPARE(step_document::pictureKind(u"data:image/png;base64,AAAA"_s), StepPictureKind::broken);
    // The "local_" prefix alone does not make a usable name: a base64 marker or path parts behind
    // it make the picture broken, and so does an absolute path.
    QCOMPARE(step_document::pictureKind(u"local_x,base64"_s), StepPictureKind::broken);
    QCOMPARE(step_document::pictureKind(u"local_../../etc/passwd"_s), StepPictureKind::broken);
    QCOMPARE(step_document::pictureKind(u"/etc/passwd"_s), StepPictureKind::broken);
  }

  void textDocumentAdapter() {
    const StepDocument written =
        step_document::stepToDocument(QList<StepInfo>{step(u"A"_s, u"https://h/p.png"_s), step(u"B"_s)});
    QTextDocument document;
    step_document::writeToTextDocument(document, written);
    // The picture is an image object named by its reference, 150 high.
    bool foundImage = false;
    // A text document keeps an image as a character format on a fragment, so finding it means
    // walking the fragments of every block.
    for (QTextBlock block = document.begin(); block.isValid(); block = block.next()) {
      for (auto it = block.begin(); !it.atEnd(); ++it) {
        const QTextCharFormat format = it.fragment().charFormat();
        if (!format.isImageFormat()) continue;
        foundImage = true;
        QCOMPARE(format.toImageFormat().name(), u"https://h/p.png"_s);
        QCOMPARE(format.toImageFormat().height(), 150.0);
      }
    }
    // Without this check the loop would pass even if no image had been written.
    QVERIFY(foundImage);
    // Compares operations, not just steps: the text behind the picture, "\n---\nB\n---\n", spans
    // several blocks and must come back as one run.
    QCOMPARE(step_document::readFromTextDocument(document), written);
    QCOMPARE(describe(step_document::documentToStep(step_document::readFromTextDocument(document))),
             QStringList({u"A|https://h/p.png"_s, u"B|~"_s}));
  }
};

// QTextDocument needs a GUI application for its fonts and layout, so the guiless main would not do
// here.
QTEST_MAIN(TestStepDocument)
#include "tst_step_document.moc"
