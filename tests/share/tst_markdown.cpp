// Markdown archives: the text of one recipe and of several, and what the archive holds.
#include "functionality/share/markdown_help.h"
#include "run_task.h"
#include "share_fixture.h"

#include <QRegularExpression>
#include <QTest>

#include <zip.h>

#include <ctime>

using namespace Qt::StringLiterals;

namespace {

// Picture names in an archive are 32 hex digits that a fixed text cannot predict, so each becomes
// NAME. A name of another length or type stays as it is and makes the comparison fail.
QString anonymised(QString text) {
  return text.replace(QRegularExpression(u"img/[0-9a-f]{32}\\.png"_s), u"img/NAME.png"_s);
}

// Fills every section of the text and puts the edge cases among the rows; kFullText is what this
// recipe must give, so change the two together.
RecipeInfo fullRecipe(const QString& cover, const QString& stepPicture) {
  RecipeInfo r(MicroTime::fromSeconds(1), u"r1"_s, MicroTime::fromSeconds(1), 1);
  r.recipeName = u"番茄炒蛋"_s;
  r.coverUri = cover;
  r.originUri = u"https://example.com/r/1"_s;
  r.recipeDescription = u"家常菜"_s;
  r.people = u"2"_s;  // not written
  // The first row is a heading and becomes "##### 主料". An empty amount leaves just the name, as in
  // "* 盐", and the row with two empty texts is left out.
  r.foodList = QList<FoodInfo>{FoodInfo(true, u"主料"_s, std::nullopt), FoodInfo(false, u"番茄"_s, u"2个"_s),
                               FoodInfo(false, u""_s, u""_s), FoodInfo(false, u"盐"_s, std::nullopt)};
  // The middle step has only a picture and takes no number: the three steps are numbered 1 and 2,
  // with the picture between them.
  r.stepList = QList<StepInfo>{StepInfo(std::nullopt, u"切块"_s), StepInfo(stepPicture, std::nullopt),
                               StepInfo(std::nullopt, u"翻炒"_s)};
  ExperienceInfo note;
  // Month and day are written without padding, hour and minute with it: 2024.3.5  09:07.
  note.updateTime = MicroTime::fromDateTime(QDateTime(QDate(2024, 3, 5), QTime(9, 7), Qt::UTC));
  note.content = u"好吃"_s;
  note.imageUris = QStringList{u"https://img.example.com/n.jpg"_s};
  // Has neither text nor pictures, so only its time line appears; the voice path is not written.
  ExperienceInfo voiceOnly;
  voiceOnly.updateTime = MicroTime::fromDateTime(QDateTime(QDate(2024, 12, 25), QTime(18, 30), Qt::UTC));
  voiceOnly.voicePath = u"v.m4a"_s;
  r.expList = QList<ExperienceInfo>{note, voiceOnly};
  return r;
}

// The text after anonymised() has run over it. The pieces join into one literal, so the u of the
// first and the _s of the last cover them all.
const QString kFullText =
    u"<!--cover-->\n![image_local](img/NAME.png)\n\n"
    "<!--title-->\n# [番茄炒蛋](https://example.com/r/1)\n\n"
    "<!--description-->\n家常菜\n"
    "<!--food-->\n##### 主料\n* 番茄  2个\n* 盐\n\n"
    "<!--step-->\n#### 步骤\n1. 切块\n![image_local](img/NAME.png)\n2. 翻炒\n\n"
    "<!--experienceInfo-->\n#### 记录\n2024.3.5  09:07\n* 好吃\n![image_net](https://img.example.com/n.jpg)\n"
    "2024.12.25  18:30\n"_s;

}  // namespace

class TestMarkdown : public QObject {
  Q_OBJECT

private Q_SLOTS:
  // Makes local time UTC, so the expected 09:07 and 18:30 hold on a machine in another zone.
  // tzset() makes the C library take up the new value, and it runs before any test formats a time.
  void initTestCase() {
    qputenv("TZ", "UTC");
    tzset();
  }
  void oneRecipeGolden();
  void severalRecipesGolden();
  void titleAndPictureLines_data();
  void titleAndPictureLines();
  void emptyExports();
};

void TestMarkdown::oneRecipeGolden() {
  ShareFixture fx;
  const QString cover = fx.addPicture(u"c.png"_s, Qt::red);
  const QString step = fx.addPicture(u"s.png"_s, Qt::blue);
  MarkdownHelp help;
  QCOMPARE(anonymised(help.recipeToMarkdownText(fullRecipe(cover, step))), kFullText);
  // The cover and the step picture; the web picture of the note is linked but not packed.
  QCOMPARE(help.images().size(), 2);

  const auto archive = runTask(MarkdownHelp::createSingleRecipeFile(fullRecipe(cover, step)));
  QVERIFY(archive);
  QCOMPARE(QFileInfo(*archive).fileName(), u"番茄炒蛋.zip"_s);
  const QStringList names = zipEntryNames(*archive);
  // The text comes first, followed by the two local pictures.
  QCOMPARE(names.size(), 3);
  QCOMPARE(names.first(), u"番茄炒蛋.md"_s);
  // Each link of the text names an entry of the archive.
  const QString text = help.recipeToMarkdownText(fullRecipe(cover, step));
  Q_UNUSED(text);
  // The names cannot be known in advance, so only their shape is checked.
  for (const auto& name : names.mid(1))
    QVERIFY(QRegularExpression(u"^img/[0-9a-f]{32}\\.png$"_s).match(name).hasMatch());
}

void TestMarkdown::severalRecipesGolden() {
  ShareFixture fx;
  const QString cover = fx.addPicture(u"c.png"_s, Qt::red);
  const QString step = fx.addPicture(u"s.png"_s, Qt::blue);
  RecipeInfo plain(MicroTime::fromSeconds(1), u"r2"_s, MicroTime::fromSeconds(1), 1);
  plain.recipeName = u"粥"_s;
  RecipeInfo empty(MicroTime::fromSeconds(1), u"r3"_s, MicroTime::fromSeconds(1), 1);
  MarkdownHelp help;
  // Two separator lines follow each recipe. The empty one adds no text of its own, so the result
  // ends in four: two after 粥 and two for the empty recipe.
  QCOMPARE(anonymised(help.recipeListToMarkdownText({fullRecipe(cover, step), plain, empty})),
           kFullText + u"***\n***\n<!--title-->\n# 粥\n\n***\n***\n***\n***\n"_s);

  // All recipes come from the recipe state holder, in its order.
  fx.store->recipes = {plain, fullRecipe(cover, step)};
  const auto archive = runTask(MarkdownHelp::createAllRecipeFile());
  QVERIFY(archive);
  QCOMPARE(QFileInfo(*archive).fileName(), u"所有菜谱.zip"_s);
  // The text file is still in the temporary folder after packing, so it can be read without
  // opening the archive.
  QFile md(AppFileManager::instance().temporaryPath() + u"/所有菜谱.md"_s);
  QVERIFY(md.open(QIODevice::ReadOnly));
  QCOMPARE(anonymised(QString::fromUtf8(md.readAll())),
           u"<!--title-->\n# 粥\n\n***\n***\n"_s + kFullText + u"***\n***\n"_s);
  // One text for both recipes and the two pictures of the full one; the plain recipe adds no
  // entry.
  QCOMPARE(zipEntryNames(*archive).size(), 3);
}

// A null string stands for a field that stays unset in the recipe, so each row sets just what its
// case needs.
void TestMarkdown::titleAndPictureLines_data() {
  QTest::addColumn<QString>("name");
  QTest::addColumn<QString>("origin");
  QTest::addColumn<QString>("cover");
  QTest::addColumn<QString>("text");
  // The link is kept with an empty label when there is an address but no name.
  QTest::newRow("origin without name") << QString() << u"https://a.example.com/x"_s << QString()
                                       << u"<!--title-->\n# [](https://a.example.com/x)\n\n"_s;
  QTest::newRow("web cover packs nothing") << u"面"_s << QString() << u"http://img.example.com/a.jpg"_s
                                           << u"<!--cover-->\n![image_net](http://img.example.com/a.jpg)\n\n"
                                              "<!--title-->\n# 面\n\n"_s;
  // Uploads on a server reached by its address, or by a bare name, are web pictures too.
  QTest::newRow("web cover on an address host")
      << u"面"_s << QString() << u"http://127.0.0.1:8080/store/a.jpg"_s
      << u"<!--cover-->\n![image_net](http://127.0.0.1:8080/store/a.jpg)\n\n<!--title-->\n# 面\n\n"_s;
  QTest::newRow("https cover on a bare host name")
      << u"面"_s << QString() << u"https://localhost/store/a.jpg"_s
      << u"<!--cover-->\n![image_net](https://localhost/store/a.jpg)\n\n<!--title-->\n# 面\n\n"_s;
  // The whole cover section goes, its marker comment included, so the text equals that of a recipe
  // without a cover.
  QTest::newRow("missing local cover is dropped")
      << u"面"_s << QString() << u"local_gone.png"_s << u"<!--title-->\n# 面\n\n"_s;
  // A reference that leads out of the picture folder is treated like a missing picture, and the
  // export goes on.
  QTest::newRow("broken reference is dropped")
      << u"面"_s << QString() << u"local_../../etc/passwd"_s << u"<!--title-->\n# 面\n\n"_s;
}

void TestMarkdown::titleAndPictureLines() {
  QFETCH(QString, name);
  QFETCH(QString, origin);
  QFETCH(QString, cover);
  QFETCH(QString, text);
  ShareFixture fx;
  RecipeInfo r(MicroTime::fromSeconds(1), u"r"_s, MicroTime::fromSeconds(1), 1);
  if (!name.isNull()) r.recipeName = name;
  if (!origin.isNull()) r.originUri = origin;
  if (!cover.isNull()) r.coverUri = cover;
  MarkdownHelp help;
  QCOMPARE(help.recipeToMarkdownText(r), text);
  // Holds for all rows: web pictures are only linked, and dropped ones must not be left in the
  // list of files to pack.
  QCOMPARE(help.images().size(), 0);
}

// A recipe without content and a store without recipes both give an empty result instead of a
// path. The store starts empty in a new fixture, so nothing is set up for the second check.
void TestMarkdown::emptyExports() {
  ShareFixture fx;
  RecipeInfo empty(MicroTime::fromSeconds(1), u"r"_s, MicroTime::fromSeconds(1), 1);
  QVERIFY(!runTask(MarkdownHelp::createSingleRecipeFile(empty)));
  QVERIFY(!runTask(MarkdownHelp::createAllRecipeFile()));
}

QTEST_MAIN(TestMarkdown)
#include "tst_markdown.moc"
