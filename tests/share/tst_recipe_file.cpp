// Recipe files: writing, reading back, the document format and hostile archives.
#include "base/json/json_util.h"
#include "base/util/file_util.h"
#include "functionality/share/cb_file_help.h"
#include "functionality/share/cook_file_archive.h"
#include "functionality/share/share_file_name.h"
#include "data/info/record_limits.h"
#include "run_task.h"
#include "share_fixture.h"

#include <QBuffer>
#include <QDirIterator>
#include <QFile>
#include <QRegularExpression>
#include <QTest>

#include <sys/stat.h>
#include <zip.h>

using namespace Qt::StringLiterals;

// One entry of a hand-made archive.
struct Entry {
  QString name;
  QByteArray data;
  // Holds the full mode with its file type bits, such as S_IFLNK | 0777 for a link. Left empty,
  // writeArchive sets no attributes for the entry.
  std::optional<mode_t> unixMode;
};
// Lets QList<Entry> serve as a QTest data column in hostileArchives_data. The macro specialises a
// template in the global namespace, so it has to stand outside the anonymous namespace below, and
// Entry with it.
Q_DECLARE_METATYPE(QList<Entry>)

namespace {

// Writes a ZIP archive with exactly these entries (names as given, however hostile).
QString writeArchive(const QString& path, const QList<Entry>& entries) {
  int error = 0;
  zip_t* za = zip_open(QFile::encodeName(path).constData(), ZIP_CREATE | ZIP_TRUNCATE, &error);
  if (!za) qFatal("cannot create test archive");
  // libzip reads the buffers only in zip_close, and the last argument 0 of zip_source_buffer
  // leaves their ownership with the caller. The bytes must therefore live until then. A std::list
  // never moves its earlier elements when it grows.
  std::list<QByteArray> keep;
  for (const auto& e : entries) {
    const QByteArray& data = keep.emplace_back(e.data);
    zip_source_t* src = zip_source_buffer(za, data.constData(), static_cast<zip_uint64_t>(data.size()), 0);
    const zip_int64_t index = zip_file_add(za, e.name.toUtf8().constData(), src, ZIP_FL_ENC_UTF_8);
    if (index < 0) qFatal("cannot add test entry");
    // In a ZIP entry made on Unix the file mode sits in the upper 16 bits of the external
    // attributes. A link with S_IFLNK | 0777 is 0xA1FF, so 0xA1FF0000 is stored.
    if (e.unixMode) {
      zip_file_set_external_attributes(za, static_cast<zip_uint64_t>(index), 0, ZIP_OPSYS_UNIX,
                                       static_cast<zip_uint32_t>(*e.unixMode) << 16);
    }
  }
  // The entries are compressed and written here, so errors with their data show up only now.
  // qFatal ends the whole run, so no test goes on with half an archive.
  if (zip_close(za) != 0) qFatal("cannot write test archive");
  return path;
}

// The picture has a single colour, so one pixel is enough to tell which archive an unpacked
// picture came from, as twoOpensKeepBothPictures does.
QByteArray pngBytes(QColor colour) {
  QImage image(8, 8, QImage::Format_RGB32);
  image.fill(colour);
  QByteArray bytes;
  QBuffer buffer(&bytes);
  buffer.open(QIODevice::WriteOnly);
  image.save(&buffer, "PNG");
  return bytes;
}

// The cover is pasted into the JSON text as it is, so an argument must already be escaped for
// JSON. The default is img\\a.png in the document and img\a.png once parsed, which matches an
// archive entry img/a.png.
QByteArray oneRecipeDocument(const QString& cover = u"img\\\\a.png"_s) {
  return (u"{\"type\":0,\"recipeListV1\":[{\"name\":\"汤\",\"cover\":\""_s + cover + u"\"}]}"_s).toUtf8();
}

// Every file and link under a folder, relative to it.
QStringList treeOf(const QString& folder) {
  // Hidden and System are asked for so that dot files and dangling links show up too. Linked
  // folders are listed but not entered. A folder that doesn't exist gives an empty list.
  QStringList out;
  QDirIterator it(folder, QDir::AllEntries | QDir::NoDotAndDotDot | QDir::Hidden | QDir::System,
                  QDirIterator::Subdirectories);
  while (it.hasNext()) out << QDir(folder).relativeFilePath(it.next());
  // The iterator promises no order. Sorting makes two listings of the same tree compare equal.
  out.sort();
  return out;
}

// Builds a recipe with a value in nearly every field the file format carries. Times and uid are
// constants, so the document depends only on the two picture references passed in.
RecipeInfo fullRecipe(const QString& coverRef, const QString& stepRef) {
  RecipeInfo r(MicroTime::fromSeconds(1700000000), u"0190aaaa-0000-7000-8000-000000000001"_s,
               MicroTime::fromSeconds(1700000000), 3);
  r.recipeName = u"番茄炒蛋"_s;
  r.coverUri = coverRef;
  r.recipeDescription = u"家常菜\n第二行"_s;
  r.people = u"2"_s;
  r.originUri = u"https://example.com/r/1"_s;
  // Group headings have no amount and ordinary entries have one, which makes the writer show both
  // shapes.
  r.foodList = QList<FoodInfo>{FoodInfo(true, u"主料"_s, std::nullopt), FoodInfo(false, u"番茄"_s, u"2个"_s),
                               FoodInfo(true, u"调料"_s, std::nullopt), FoodInfo(false, u"盐"_s, u"1 勺"_s)};
  // The three steps cover the three cases: a picture given by the caller, a step with nothing set,
  // and a web address with spaces around it that the writer has to trim.
  r.stepList = QList<StepInfo>{StepInfo(stepRef, u"切块"_s), StepInfo(std::nullopt, std::nullopt),
                               StepInfo(u"  https://img.example.com/s.jpg "_s, u"翻炒"_s)};
  return r;
}

}  // namespace

// Qt Test runs each private slot as a test. A slot ending in _data fills the table for the slot of
// the same name, which then runs once per row. Tests that touch files build their own
// ShareFixture, so they share nothing through members.
class TestRecipeFile : public QObject {
  Q_OBJECT

private Q_SLOTS:
  void writesTheDocumentAndPictures();
  void documentGolden();
  void writerEdgeCases_data();
  void writerEdgeCases();
  void missingLocalPictureIsSkipped();
  void roundTripThroughTheUserCollection();
  void hostileArchives_data();
  void hostileArchives();
  void boundsAbortAndCleanUp_data();
  void boundsAbortAndCleanUp();
  void archiveBombThroughRead();
  void twoOpensKeepBothPictures();
  void openingShowsWhatTheFileHolds_data();
  void openingShowsWhatTheFileHolds();
  void handedOverPathsAreChecked();
  void brokenFilesSayWhy_data();
  void brokenFilesSayWhy();
  void secondPickWhileOneRunsDoesNothing();
  void saveIsAllOrNothing();
  void unfinishedSavePicturesAreRemoved();
  void lyingSizesAreStoppedByTheByteCount();
  void removeOpenFolderStaysInsideTheRoot();
  void shareFileNamesRefuseDevices_data();
  void shareFileNamesRefuseDevices();
};

void TestRecipeFile::writesTheDocumentAndPictures() {
  ShareFixture fx;
  const QString cover = fx.addPicture(u"c1.png"_s, Qt::red);
  const QString step = fx.addPicture(u"s1"_s, Qt::blue);  // no extension: found in the content
  const auto file = runTask(CBFileHelp::shareRecipe(fullRecipe(cover, step)));
  QVERIFY(file);
  QCOMPARE(QFileInfo(*file).fileName(), u"番茄炒蛋.cb1"_s);
  const QStringList names = zipEntryNames(*file);
  // One data.json and two pictures. The web picture of the third step adds no entry.
  QCOMPARE(names.size(), 3);
  QCOMPARE(names.first(), u"data.json"_s);
  QVERIFY(names.contains(u"img/s1.png"_s));
  const auto doc = Json::parse(zipEntry(*file, u"data.json"_s));
  const auto& recipe = doc["recipeListV1"][0];
  const QString coverRef = QString::fromStdString(recipe["cover"].get<std::string>());
  QVERIFY(coverRef.startsWith(u"img\\"_s));
  QVERIFY(names.contains(u"img/"_s + coverRef.mid(4)));
  // The picture is packed byte for byte, not encoded again.
  QCOMPARE(zipEntry(*file, u"img/"_s + coverRef.mid(4)), fileBytes(*PathExtension::localPath(cover)));
  QCOMPARE(QString::fromStdString(recipe["stepList"][0]["image"].get<std::string>()), u"img\\s1.png"_s);
  // A web picture stays a trimmed address.
  QCOMPARE(QString::fromStdString(recipe["stepList"][2]["image"].get<std::string>()),
           u"https://img.example.com/s.jpg"_s);
}

// Compares the whole document as text, so the order of the keys and the leaving out of unset
// values are fixed as well, which a parsed comparison would miss. The cover is a web address with
// a leading space, so the step's picture is the only one packed.
void TestRecipeFile::documentGolden() {
  ShareFixture fx;
  const QString step = fx.addPicture(u"s1.png"_s, Qt::blue);
  const auto file = runTask(CBFileHelp::shareRecipe(fullRecipe(u" https://img.example.com/c.jpg"_s, step)));
  QVERIFY(file);
  // In the raw JSON text the backslash of a reference is doubled. The C++ literal below needs
  // eight backslashes to give a pattern with four, which matches the two in the text.
  QString text = QString::fromUtf8(zipEntry(*file, u"data.json"_s));
  // The packed picture gets a fresh unique name; everything else is fixed.
  text.replace(QRegularExpression(u"img\\\\\\\\[0-9a-f]{32}\\.png"_s), u"img\\\\NAME.png"_s);
  // Unset values have no key at all: group headings lack "proportion" and the step with nothing
  // set is an empty object. The recipe's uid and times don't appear in the document.
  const QString golden =
      u"{\"type\":0,\"recipeListV1\":[{\"name\":\"番茄炒蛋\",\"cover\":\"https://img.example.com/c.jpg\","
      "\"description\":\"家常菜\\n第二行\",\"people\":\"2\",\"foodList\":[{\"isGroup\":true,\"name\":\"主料\"},"
      "{\"isGroup\":false,\"name\":\"番茄\",\"proportion\":\"2个\"},{\"isGroup\":true,\"name\":\"调料\"},"
      "{\"isGroup\":false,\"name\":\"盐\",\"proportion\":\"1 勺\"}],\"stepList\":[{\"text\":\"切块\","
      "\"image\":\"img\\\\NAME.png\"},{},{\"text\":\"翻炒\",\"image\":\"https://img.example.com/s.jpg\"}],"
      "\"originUri\":\"https://example.com/r/1\"}]}"_s;
  QCOMPARE(text, golden);
}

void TestRecipeFile::writerEdgeCases_data() {
  QTest::addColumn<QString>("name");
  QTest::addColumn<bool>("defaultFood");
  QTest::addColumn<QString>("fileName");
  QTest::addColumn<bool>("hasFoodKey");
  // A null name means that recipeName is never set; the file then gets the default name.
  QTest::newRow("no name") << QString() << false << u"未命名.cb1"_s << true;
  QTest::newRow("default food list") << u"粥"_s << true << u"粥.cb1"_s << false;
  // The leading dots go and each separator of either kind becomes an underscore: ../a/b\c turns
  // into _a_b_c. The file can then not land in another folder.
  QTest::newRow("separators in name") << u"../a/b\\c"_s << false << u"_a_b_c.cb1"_s << true;
  QTest::newRow("only dots") << u"..."_s << false << u"未命名.cb1"_s << true;
  // U+0001 and the line break each become one underscore.
  QTest::newRow("control characters") << u"a\u0001b\nc"_s << false << u"a_b_c.cb1"_s << true;
}

void TestRecipeFile::writerEdgeCases() {
  QFETCH(QString, name);
  QFETCH(bool, defaultFood);
  QFETCH(QString, fileName);
  QFETCH(bool, hasFoodKey);
  ShareFixture fx;
  RecipeInfo r(MicroTime::fromSeconds(1), u"u1"_s, MicroTime::fromSeconds(1), 1);
  if (!name.isNull()) r.recipeName = name;
  // The default list is a heading 食材 followed by an entry with empty name and amount. It holds
  // nothing the user typed, and the writer leaves out the foodList key for it.
  r.foodList = defaultFood ? QList<FoodInfo>{FoodInfo(true, u"食材"_s, std::nullopt), FoodInfo(false, u""_s, u""_s)}
                           : QList<FoodInfo>{FoodInfo(false, u"米"_s, u"1杯"_s)};
  const auto file = runTask(CBFileHelp::shareRecipe(r));
  QVERIFY(file);
  QCOMPARE(QFileInfo(*file).fileName(), fileName);
  // Cleaning the name must also keep the file directly in the temporary folder, whatever
  // separators the recipe name held.
  QCOMPARE(QFileInfo(*file).absolutePath(), AppFileManager::instance().temporaryPath());
  QCOMPARE(zipEntryNames(*file), QStringList{u"data.json"_s});
  const auto doc = Json::parse(zipEntry(*file, u"data.json"_s));
  QCOMPARE(doc["recipeListV1"][0].contains("foodList"), hasFoodKey);
}

void TestRecipeFile::missingLocalPictureIsSkipped() {
  ShareFixture fx;
  const QString kept = fx.addPicture(u"k.png"_s, Qt::green);
  // The cover reference names a file that was never created. Sharing has to succeed all the same,
  // with neither a cover key nor an archive entry for it.
  RecipeInfo r = fullRecipe(u"local_gone.png"_s, kept);
  const auto file = runTask(CBFileHelp::shareRecipe(r));
  QVERIFY(file);
  const auto doc = Json::parse(zipEntry(*file, u"data.json"_s));
  QVERIFY(!doc["recipeListV1"][0].contains("cover"));
  QCOMPARE(zipEntryNames(*file).size(), 2);  // data.json and the one picture that exists

  // The list writer: all recipes in order, none for no recipe.
  RecipeInfo second(MicroTime::fromSeconds(1), u"u2"_s, MicroTime::fromSeconds(1), 1);
  second.recipeName = u"第二"_s;
  const auto list = runTask(CBFileHelp::shareRecipeList({r, second}));
  QVERIFY(list);
  QCOMPARE(QFileInfo(*list).fileName(), u"所有菜谱.cb1"_s);
  const auto listDoc = Json::parse(zipEntry(*list, u"data.json"_s));
  QCOMPARE(listDoc["recipeListV1"].size(), size_t(2));
  QCOMPARE(listDoc["recipeListV1"][1]["name"].get<std::string>(), std::string("第二"));
  // An empty list gives no file rather than an archive without recipes.
  QVERIFY(!runTask(CBFileHelp::shareRecipeList({})));
}

// Takes a recipe the whole way: shareRecipe packs it, readCookFile unpacks it into a folder of its
// own, formRecipeFileInfoV1 builds a recipe from the JSON entry, and saveCookFileRecipe copies the
// pictures and hands the recipe to the fixture's store, where the result is compared with the
// original.
void TestRecipeFile::roundTripThroughTheUserCollection() {
  ShareFixture fx;
  const QString cover = fx.addPicture(u"c.jpg"_s, Qt::red, QSize(64, 48), "JPEG");
  const QString step = fx.addPicture(u"s.png"_s, Qt::blue);
  const RecipeInfo original = fullRecipe(cover, step);
  const auto file = runTask(CBFileHelp::shareRecipe(original));
  QVERIFY(file);

  const CookFileContent content = CBFileHelp::readCookFile(*file);
  QVERIFY(content.refused.isEmpty());
  QVERIFY(!content.damage);
  QCOMPARE(content.recipes.size(), 1);
  RecipeInfo read = RecipeInfo::formRecipeFileInfoV1(content.recipes.first());
  const int skipped = runTask(CBFileHelp::saveCookFileRecipe(read, content.pictureFolder())).skippedPictures;
  QCOMPARE(skipped, 0);
  QCOMPARE(fx.store->inserted.size(), 1);
  const RecipeInfo& saved = fx.store->inserted.first();
  // The saved recipe gets its own uid, so opening a file the user shared earlier adds a recipe
  // beside the original.
  QVERIFY(saved.uid != original.uid);
  QCOMPARE(saved.recipeName, original.recipeName);
  QCOMPARE(saved.recipeDescription, original.recipeDescription);
  QCOMPARE(saved.people, original.people);
  QCOMPARE(saved.originUri, original.originUri);
  // QCOMPARE leaves the test on a mismatch, so this also keeps the at(i) calls in the loop within
  // range.
  QCOMPARE(saved.foodList->size(), 4);
  for (int i = 0; i < 4; ++i) {
    QCOMPARE(saved.foodList->at(i).isGroup, original.foodList->at(i).isGroup);
    QCOMPARE(saved.foodList->at(i).name, original.foodList->at(i).name);
    // A heading's amount is unset in the original. An unset and an empty amount count as equal
    // here.
    QCOMPARE(saved.foodList->at(i).proportion.value_or(QString()),
             original.foodList->at(i).proportion.value_or(QString()));
  }
  QCOMPARE(saved.stepList->size(), 3);
  QCOMPARE(saved.stepList->at(0).description, original.stepList->at(0).description);
  QCOMPARE(saved.stepList->at(2).imageUri, u"https://img.example.com/s.jpg"_s);
  // Pictures come back as new pictures of the user with the same bytes.
  QVERIFY(saved.coverUri && saved.coverUri != cover);
  QCOMPARE(fileBytes(*PathExtension::localPath(*saved.coverUri)), fileBytes(*PathExtension::localPath(cover)));
  QCOMPARE(fileBytes(*PathExtension::localPath(*saved.stepList->at(0).imageUri)),
           fileBytes(*PathExtension::localPath(step)));
}

void TestRecipeFile::hostileArchives_data() {
  QTest::addColumn<QList<Entry>>("entries");
  // The names the read must report as refused, exactly as written in the archive and in the same
  // order.
  QTest::addColumn<QStringList>("refused");
  QTest::addColumn<QString>("userText");  // empty: the read succeeds
  const QByteArray doc = oneRecipeDocument();
  const QByteArray png = pngBytes(Qt::red);
  const Entry data{u"data.json"_s, doc, std::nullopt};
  // Refused entries don't fail the read: data.json beside them is still used. The second name
  // starts inside img and leaves it only through its two .. parts, so looking at the start of a
  // name isn't enough.
  QTest::newRow("climbs out with ..") << QList<Entry>{data,
                                                      {u"../evil.txt"_s, "x", {}},
                                                      {u"img/../../evil2"_s, "x", {}}}
                                      << QStringList{u"../evil.txt"_s, u"img/../../evil2"_s} << QString();
  // A backslash counts as a separator here, although on Unix it is an ordinary character in a file
  // name.
  QTest::newRow("backslash climb") << QList<Entry>{data, {u"img\\..\\..\\evil"_s, "x", {}}}
                                   << QStringList{u"img\\..\\..\\evil"_s} << QString();
  QTest::newRow("absolute name") << QList<Entry>{data, {u"/tmp/evil-abs"_s, "x", {}}} << QStringList{u"/tmp/evil-abs"_s}
                                 << QString();
  // C:evil has no separator after the colon but still names a drive, so both forms are refused.
  QTest::newRow("drive letter") << QList<Entry>{data, {u"C:/evil"_s, "x", {}}, {u"C:evil"_s, "x", {}}}
                                << QStringList{u"C:/evil"_s, u"C:evil"_s} << QString();
  // For a link entry the data is the link's target. Only the mode tells it from a picture, as the
  // name itself is harmless.
  QTest::newRow("link entry") << QList<Entry>{data, {u"img/a.png"_s, "/etc/passwd", mode_t(S_IFLNK | 0777)}}
                              << QStringList{u"img/a.png"_s} << QString();
  // The counterpart to the link row: the same name with the mode of a regular file is unpacked.
  QTest::newRow("regular picture") << QList<Entry>{data, {u"img/a.png"_s, png, mode_t(S_IFREG | 0644)}} << QStringList()
                                   << QString();
  QTest::newRow("missing data file") << QList<Entry>{{u"img/a.png"_s, png, {}}} << QStringList()
                                     << u"data.json文件为空"_s;
  // The only entry is data.json/x, so unpacking makes data.json a folder. It is reported with the
  // same text as a missing or empty file.
  QTest::newRow("data file is a folder") << QList<Entry>{{u"data.json/x"_s, doc, {}}} << QStringList()
                                         << u"data.json文件为空"_s;
  QTest::newRow("empty data file") << QList<Entry>{{u"data.json"_s, "", {}}} << QStringList() << u"data.json文件为空"_s;
}

// Lists the fixture's root before and after the read and looks at the difference, so a file
// written to an unexpected place under the root is found without knowing where to look.
void TestRecipeFile::hostileArchives() {
  QFETCH(QList<Entry>, entries);
  QFETCH(QStringList, refused);
  QFETCH(QString, userText);
  ShareFixture fx;
  const QString outside = fx.env.root() + u"/outside"_s;
  QDir().mkpath(outside);
  const QString archive = writeArchive(outside + u"/hostile.cb1"_s, entries);
  // Taken once the archive is in place, so that the archive itself doesn't count as added.
  const QStringList rootBefore = treeOf(fx.env.root());
  try {
    const CookFileContent content = CBFileHelp::readCookFile(archive);
    QVERIFY2(userText.isEmpty(), "the read should have failed");
    QCOMPARE(content.refused, refused);
    // Nothing but the open's own folder appeared, and nothing in it is a link.
    QStringList added = treeOf(fx.env.root());
    for (const auto& name : rootBefore) added.removeAll(name);
    const QString ownFolder = QDir(fx.env.root()).relativeFilePath(content.folder);
    for (const auto& name : added) {
      QVERIFY2(name.startsWith(ownFolder), qPrintable(name));
      QVERIFY2(!QFileInfo(fx.env.root() + u'/' + name).isSymLink(), qPrintable(name));
    }
    QCOMPARE(content.recipes.size(), 1);
    // A picture reference only resolves inside the open's picture folder.
    QCOMPARE(QFileInfo(content.pictureFolder() + u"/a.png"_s).isFile(), refused.isEmpty());
  } catch (const CookFileReadError& e) {
    QCOMPARE(e.userText().value_or(QString()), userText);
    QStringList after = treeOf(fx.env.root());
    QCOMPARE(after, rootBefore);  // the failed open cleaned up after itself
  }
  // This path lies outside the fixture's root, where the tree comparison can't see it.
  QVERIFY(!QFileInfo::exists(u"/tmp/evil-abs"_s));
}

// The test allows 10 entries and 1 MiB in total. The first row breaks the count with 200 bytes in
// all. The second has entries of 600 KiB, each below the limit, that reach 1800 KiB together. The
// third goes over with a single entry of 4 MiB.
void TestRecipeFile::boundsAbortAndCleanUp_data() {
  QTest::addColumn<int>("entryCount");
  QTest::addColumn<int>("entryBytes");
  QTest::newRow("too many entries") << 20 << 10;
  QTest::newRow("too many bytes") << 3 << 600 * 1024;
  QTest::newRow("one huge entry") << 1 << 4 * 1024 * 1024;
}

void TestRecipeFile::boundsAbortAndCleanUp() {
  QFETCH(int, entryCount);
  QFETCH(int, entryBytes);
  ShareFixture fx;
  QList<Entry> entries;
  for (int i = 0; i < entryCount; ++i)
    entries << Entry{u"img/"_s + QString::number(i), QByteArray(entryBytes, '\0'), {}};
  const QString archive = writeArchive(fx.env.root() + u"/bomb.cb1"_s, entries);
  const QString target = fx.env.root() + u"/unpack"_s;
  // Calls extract directly, as it takes limits as an argument; small ones keep the archives small.
  // A failed extraction must also remove the target folder with whatever was already unpacked into
  // it.
  QVERIFY_THROWS_EXCEPTION(CookFileArchiveError,
                           CookFileArchive::extract(archive, target, CookFileArchive::Limits{10, 1024 * 1024}));
  QVERIFY(!QFileInfo::exists(target));
}

void TestRecipeFile::archiveBombThroughRead() {
  ShareFixture fx;
  // 201 MiB of zeros packs into a small file; the real bound is 200 MiB.
  const QString archive = writeArchive(
      fx.env.root() + u"/bomb.cb1"_s,
      {{u"data.json"_s, oneRecipeDocument(), {}}, {u"img/zero"_s, QByteArray(201 * 1024 * 1024, '\0'), {}}});
  // The file on disk stays under 2 MiB, about a hundredth of the bound, so only the unpacked bytes
  // can go over it.
  QVERIFY(QFileInfo(archive).size() < 2 * 1024 * 1024);
  try {
    CBFileHelp::readCookFile(archive);
    // Reached only if readCookFile returns, as a refusal jumps to the handler below.
    QFAIL("the bomb was unpacked");
  } catch (const CookFileReadError& e) {
    QCOMPARE(e.userText().value_or(QString()), u"文件过大"_s);
  }
  QCOMPARE(treeOf(AppFileManager::instance().cbTemporaryPath()), QStringList());
}

// Both archives hold a picture under the same name, img/a.png. With a shared unpack folder the
// second open would replace the picture of the first, which may still be on show.
void TestRecipeFile::twoOpensKeepBothPictures() {
  ShareFixture fx;
  const QString a = writeArchive(fx.env.root() + u"/a.cb1"_s,
                                 {{u"data.json"_s, oneRecipeDocument(), {}}, {u"img/a.png"_s, pngBytes(Qt::red), {}}});
  const QString b = writeArchive(fx.env.root() + u"/b.cb1"_s,
                                 {{u"data.json"_s, oneRecipeDocument(), {}}, {u"img/a.png"_s, pngBytes(Qt::blue), {}}});
  const CookFileContent first = CBFileHelp::readCookFile(a);
  const CookFileContent second = CBFileHelp::readCookFile(b);
  QVERIFY(first.folder != second.folder);
  QCOMPARE(QImage(first.pictureFolder() + u"/a.png"_s).pixelColor(0, 0), QColor(Qt::red));
  QCOMPARE(QImage(second.pictureFolder() + u"/a.png"_s).pixelColor(0, 0), QColor(Qt::blue));
  // Closing one open must leave the files of the other in place.
  CBFileHelp::removeOpenFolder(second.folder);
  QVERIFY(QFileInfo(first.pictureFolder() + u"/a.png"_s).isFile());
  QVERIFY(!QFileInfo::exists(second.folder));
  // Only folders of the recipe-file temporary folder are ever removed this way.
  CBFileHelp::removeOpenFolder(fx.env.root());
  QVERIFY(QFileInfo::exists(fx.env.root()));
  // At start-up whatever a crashed run left is removed, the folder itself stays.
  CBFileHelp::removeAllOpenFolders();
  QVERIFY(!QFileInfo::exists(first.folder));
  QVERIFY(QFileInfo(AppFileManager::instance().cbTemporaryPath()).isDir());
}

void TestRecipeFile::openingShowsWhatTheFileHolds_data() {
  // singles and lists count the pages opened for one recipe and for several. snack is the message
  // expected, empty for none.
  QTest::addColumn<QByteArray>("document");
  QTest::addColumn<QString>("fileName");
  QTest::addColumn<int>("singles");
  QTest::addColumn<int>("lists");
  QTest::addColumn<QString>("snack");
  const QByteArray three = R"({"type":0,"recipeListV1":[{"name":"a"},{"name":"b"},{"name":"c"}]})";
  QTest::newRow("one recipe") << oneRecipeDocument() << u"x.cb1"_s << 1 << 0 << QString();
  QTest::newRow("three recipes") << three << u"x.cb1"_s << 0 << 1 << QString();
  // An empty list is valid but gives nothing to show: no page opens and no message appears.
  QTest::newRow("empty list") << QByteArray(R"({"type":0,"recipeListV1":[]})") << u"x.cb1"_s << 0 << 0 << QString();
  QTest::newRow("not json") << QByteArray("{not json") << u"x.cb1"_s << 0 << 0 << u"data.json文件json解析错误"_s;
  // "type" is a text instead of a number and the recipe list is missing.
  QTest::newRow("wrong kinds") << QByteArray(R"({"type":"0"})") << u"x.cb1"_s << 0 << 0 << u"data.json没有有效数据"_s;
  // Steps that are no list would open as a recipe without steps.
  QTest::newRow("steps an object") << QByteArray(R"({"type":0,"recipeListV1":[{"name":"a","stepList":{"text":"切块"}}]})")
                                   << u"x.cb1"_s << 0 << 0 << u"data.json没有有效数据"_s;
  // One bad recipe between two good ones refuses the whole file; the good ones aren't shown on
  // their own.
  QTest::newRow("steps a text in a list")
      << QByteArray(R"({"type":0,"recipeListV1":[{"name":"a"},{"name":"b","stepList":"切块"},{"name":"c"}]})")
      << u"x.cb1"_s << 0 << 0 << u"data.json没有有效数据"_s;
  // A name of 1001 characters in the second recipe refuses the whole file, with the limit's own
  // message instead of the one for invalid data.
  QTest::newRow("name over the limit")
      << (u"{\"type\":0,\"recipeListV1\":[{\"name\":\"a\"},{\"name\":\""_s + QString(1001, u'汤') + u"\"}]}"_s)
             .toUtf8()
      << u"x.cb1"_s << 0 << 0 << RecordLimitError::userText();
  // The suffix is compared with case, so .CB1 is refused although the content is good.
  QTest::newRow("capital suffix") << oneRecipeDocument() << u"x.CB1"_s << 0 << 0 << u"文件类型错误"_s;
  QTest::newRow("no file") << QByteArray() << QString() << 0 << 0 << u"文件不存在"_s;
}

void TestRecipeFile::openingShowsWhatTheFileHolds() {
  QFETCH(QByteArray, document);
  QFETCH(QString, fileName);
  QFETCH(int, singles);
  QFETCH(int, lists);
  QFETCH(QString, snack);
  ShareFixture fx;
  std::optional<QString> file;
  if (!fileName.isEmpty()) {
    file = writeArchive(fx.env.root() + u'/' + fileName,
                        {{u"data.json"_s, document, {}}, {u"img/a.png"_s, pngBytes(Qt::red), {}}});
  }
  // No file given: the open dialog is asked, and here it is cancelled.
  runTask(CBFileHelp::userCookFileAddRecipe(file));
  QCOMPARE(fx.pages->singles.size(), singles);
  QCOMPARE(fx.pages->lists.size(), lists);
  if (lists) QCOMPARE(fx.pages->lists.first().size(), 3);
  // The page gets the reference as the file has it. It isn't turned into a picture of the user
  // before the recipe is saved.
  if (singles) QCOMPARE(fx.pages->singles.first().coverUri, u"img\\a.png"_s);
  // The page reads its pictures from the unpacked folder, so the folder may go only after the page
  // has closed.
  for (bool present : fx.pages->folderPresentWhileOpen) QVERIFY(present);
  QCOMPARE(fx.ui->snacks.isEmpty(), snack.isEmpty());
  if (!snack.isEmpty()) QCOMPARE(fx.ui->snacks.first().text, snack);
  // Every open cleaned up its own folder once its page closed.
  QCOMPARE(treeOf(AppFileManager::instance().cbTemporaryPath()), QStringList());
}

void TestRecipeFile::handedOverPathsAreChecked() {
  ShareFixture fx;
  const QString good = writeArchive(fx.env.root() + u"/good.cb1"_s, {{u"data.json"_s, oneRecipeDocument(), {}}});
  const QString link = fx.env.root() + u"/link.cb1"_s;
  // The link leads to a good file, so being a link is the only reason to refuse it.
  QVERIFY(QFile::link(good, link));
  QDir().mkpath(fx.env.root() + u"/folder.cb1"_s);
  QVERIFY(!runTask(CBFileHelp::openHandedOverFile(link)));
  QVERIFY(!runTask(CBFileHelp::openHandedOverFile(fx.env.root() + u"/folder.cb1"_s)));
  QVERIFY(!runTask(CBFileHelp::openHandedOverFile(fx.env.root() + u"/missing.cb1"_s)));
  QVERIFY(!runTask(CBFileHelp::openHandedOverFile(QString())));
  QVERIFY(fx.pages->singles.isEmpty());
  // Paths that aren't regular files are refused without a word, unlike the wrong suffix below.
  QVERIFY(fx.ui->snacks.isEmpty());
  // The suffix written in capitals: refused, saying why.
  const QString capitals = writeArchive(fx.env.root() + u"/upper.CB1"_s, {{u"data.json"_s, oneRecipeDocument(), {}}});
  QVERIFY(!runTask(CBFileHelp::openHandedOverFile(capitals)));
  QVERIFY(fx.pages->singles.isEmpty());
  QCOMPARE(fx.ui->snacks.size(), 1);
  QCOMPARE(fx.ui->snacks.first().text, u"文件类型错误"_s);
  // The same good file opens when its own path is given, which shows that the refusals above were
  // about the paths.
  QVERIFY(runTask(CBFileHelp::openHandedOverFile(good)));
  QCOMPARE(fx.pages->singles.size(), 1);
}

void TestRecipeFile::brokenFilesSayWhy_data() {
  QTest::addColumn<QByteArray>("bytes");  // the file as it is on disk
  QTest::addColumn<QString>("snack");
  QTest::addColumn<QString>("why");  // in the log line
  // This fixture is needed only to build the archive. The rows keep the bytes themselves, so they
  // stay valid after its folder is gone.
  ShareFixture fx;
  const QString whole = writeArchive(fx.env.root() + u"/whole.cb1"_s, {{u"data.json"_s, oneRecipeDocument(), {}},
                                                                      {u"img/a.png"_s, pngBytes(Qt::red), {}}});
  const QByteArray archive = fileBytes(whole);
  // Only this row checks the library's own reason in the log line. The other two stop at the
  // opening bracket and leave the wording after it open.
  QTest::newRow("not a zip") << QByteArray("plain text, no archive") << u"文件已损坏，无法读取"_s
                             << u"damaged archive (Not a zip archive)"_s;
  // A ZIP file has its central directory at the end, so the first half alone has lost the list of
  // entries.
  QTest::newRow("cut short") << archive.left(archive.size() / 2) << u"文件已损坏，无法读取"_s << u"damaged archive ("_s;
  QTest::newRow("empty file") << QByteArray() << u"文件已损坏，无法读取"_s << u"damaged archive ("_s;
}

void TestRecipeFile::brokenFilesSayWhy() {
  QFETCH(QByteArray, bytes);
  QFETCH(QString, snack);
  QFETCH(QString, why);
  ShareFixture fx;
  const QString file = fx.env.root() + u"/broken.cb1"_s;
  QFile out(file);
  QVERIFY(out.open(QIODevice::WriteOnly));
  out.write(bytes);
  out.close();
  runTask(CBFileHelp::userCookFileAddRecipe(file));
  QCOMPARE(fx.pages->singles.size() + fx.pages->lists.size(), 0);
  QCOMPARE(fx.ui->snacks.size(), 1);
  QCOMPARE(fx.ui->snacks.first().text, snack);
  // The user sees one general message; the log line is where the exact reason is kept. On failure
  // all log lines are printed.
  QVERIFY2(fx.log->find(u"cb_file_open_failed: "_s).contains(why), qPrintable(fx.log->lines.join(u'\n')));
  QCOMPARE(treeOf(AppFileManager::instance().cbTemporaryPath()), QStringList());
}

void TestRecipeFile::secondPickWhileOneRunsDoesNothing() {
  ShareFixture fx;
  fx.ui->openAnswer = writeArchive(fx.env.root() + u"/a.cb1"_s, {{u"data.json"_s, oneRecipeDocument(), {}}});
  // The dialog stays open for 200 ms, which leaves time for the second call to run while the first
  // is still waiting.
  fx.ui->dialogTime = std::chrono::milliseconds(200);
  // The first press opens the dialog; the second, while it is open, does nothing.
  auto first = CBFileHelp::userCookFileAddRecipe();
  runTask(CBFileHelp::userCookFileAddRecipe());
  QCOMPARE(fx.ui->openDialogs, 1);
  runTask(std::move(first));
  QCOMPARE(fx.pages->singles.size(), 1);
  // A file handed over from outside is opened even then (its page stays open past the dialog).
  auto third = CBFileHelp::userCookFileAddRecipe();
  runTask(CBFileHelp::userCookFileAddRecipe(*fx.ui->openAnswer));
  runTask(std::move(third));
  QCOMPARE(fx.ui->openDialogs, 2);
  // One page from the first press, one from the third and one from the file handed over. That file
  // opened no dialog, so the dialogs stand at 2.
  QCOMPARE(fx.pages->singles.size(), 3);
  // Once it has ended, a press opens the dialog again.
  fx.ui->dialogTime = std::chrono::milliseconds(0);
  runTask(CBFileHelp::userCookFileAddRecipe());
  QCOMPARE(fx.ui->openDialogs, 3);
}

void TestRecipeFile::saveIsAllOrNothing() {
  ShareFixture fx;
  const QByteArray three =
      R"({"type":0,"recipeListV1":[{"name":"a","cover":"img\\a.png"},{"name":"b","cover":"img\\b.png"},{"name":"c"}]})";
  const QString file = writeArchive(fx.env.root() + u"/three.cb1"_s, {{u"data.json"_s, three, {}},
                                                                      {u"img/a.png"_s, pngBytes(Qt::red), {}},
                                                                      {u"img/b.png"_s, pngBytes(Qt::blue), {}}});
  const CookFileContent content = CBFileHelp::readCookFile(file);
  // Builds new recipes from the file's entries for each attempt, so that nothing changed in one
  // attempt, such as the long description below, reaches the next.
  const auto fresh = [&content] {
    QList<RecipeInfo> recipes;
    for (const auto& entry : content.recipes) recipes << RecipeInfo::formRecipeFileInfoV1(entry);
    return recipes;
  };
  // The state of the picture folder that each failed save has to bring back.
  const QStringList picturesBefore = treeOf(AppFileManager::instance().imagePath());

  // The store fails: no recipe, and the pictures already copied are gone again.
  fx.store->failInsert = true;
  QList<RecipeInfo> recipes = fresh();
  QVERIFY_THROWS_EXCEPTION(std::runtime_error, runTask(CBFileHelp::saveCookFileRecipes(recipes, content.pictureFolder())));
  QVERIFY(fx.store->inserted.isEmpty());
  QCOMPARE(treeOf(AppFileManager::instance().imagePath()), picturesBefore);

  // The last recipe has grown over a limit (as an edit could): refused before anything is copied.
  fx.store->failInsert = false;
  recipes = fresh();
  // The limit is broken by one character, and in the last recipe on purpose: a save that checked
  // each recipe just before copying its pictures would already have copied those of a and b.
  recipes.last().recipeDescription = QString(RecordLimits::kMaxDescription + 1, u'x');
  QVERIFY_THROWS_EXCEPTION(RecordLimitError, runTask(CBFileHelp::saveCookFileRecipes(recipes, content.pictureFolder())));
  QVERIFY(fx.store->inserted.isEmpty());
  QCOMPARE(treeOf(AppFileManager::instance().imagePath()), picturesBefore);

  recipes = fresh();
  QCOMPARE(runTask(CBFileHelp::saveCookFileRecipes(recipes, content.pictureFolder())).skippedPictures, 0);
  QCOMPARE(fx.store->inserted.size(), 3);
  // Two more pictures, for a and b; c has no cover.
  QCOMPARE(treeOf(AppFileManager::instance().imagePath()).size(), picturesBefore.size() + 2);
  // No journal of a finished save is left.
  QCOMPARE(treeOf(AppFileManager::instance().userPath() + u"/cook_saves"_s), QStringList());
  CBFileHelp::removeOpenFolder(content.folder);
}

void TestRecipeFile::unfinishedSavePicturesAreRemoved() {
  ShareFixture fx;
  // What a save killed before its commit leaves: a copied picture named in its journal.
  const QString orphan = ShareFixture::addPicture(u"orphan.png"_s, Qt::red);
  const QString kept = ShareFixture::addPicture(u"kept.png"_s, Qt::blue);
  const QString journals = AppFileManager::ensureDir(AppFileManager::instance().userPath() + u"/cook_saves"_s);
  QFile journal(journals + u"/old.pending"_s);
  QVERIFY(journal.open(QIODevice::WriteOnly));
  // The journal has one picture reference per line. The second line climbs out of the picture
  // folder, and the clean-up has to get past it and still finish.
  journal.write((orphan + u"\nlocal_../../escape.png\n"_s).toUtf8());
  journal.close();
  CBFileHelp::removeUnfinishedSaves();
  QVERIFY(!QFileInfo::exists(*PathExtension::localPath(orphan)));
  // This picture is in no journal, so it belongs to the user and stays.
  QVERIFY(QFileInfo::exists(*PathExtension::localPath(kept)));
  // The journal goes too once it has been worked through, or the next start would handle it again.
  QCOMPARE(treeOf(journals), QStringList());
}

void TestRecipeFile::lyingSizesAreStoppedByTheByteCount() {
  ShareFixture fx;
  // One entry that inflates to 4 MiB while its headers say 100 bytes.
  const QString archive = writeArchive(fx.env.root() + u"/liar.cb1"_s,
                                       {{u"data.json"_s, oneRecipeDocument(), {}},
                                        {u"img/zero"_s, QByteArray(4 * 1024 * 1024, '\0'), {}}});
  QByteArray bytes = fileBytes(archive);
  // ZIP stores numbers with the lowest byte first: 100 is written as the bytes 64 00 00 00 in hex.
  const auto patch32 = [&bytes](qsizetype at, quint32 value) {
    for (int i = 0; i < 4; ++i) bytes[at + i] = char((value >> (8 * i)) & 0xff);
  };
  int patched = 0;
  // In a local header the name starts 30 bytes after the signature and the uncompressed size is at
  // 22. Comparing the name leaves the header of data.json alone.
  for (qsizetype at = bytes.indexOf("PK\x03\x04"); at >= 0; at = bytes.indexOf("PK\x03\x04", at + 4)) {
    if (bytes.mid(at + 30, 8) == "img/zero") {
      patch32(at + 22, 100);  // uncompressed size in the local header
      ++patched;
    }
  }
  // A central directory record has other offsets: the name at 46 and the uncompressed size at 24.
  for (qsizetype at = bytes.indexOf("PK\x01\x02"); at >= 0; at = bytes.indexOf("PK\x01\x02", at + 4)) {
    if (bytes.mid(at + 46, 8) == "img/zero") {
      patch32(at + 24, 100);  // and in the central directory
      ++patched;
    }
  }
  // Exactly one hit in each place. Without this check a search that found nothing would leave the
  // sizes true, and the test would pass for the wrong reason.
  QCOMPARE(patched, 2);
  QFile out(archive);
  QVERIFY(out.open(QIODevice::WriteOnly));
  out.write(bytes);
  out.close();
  const QString target = fx.env.root() + u"/unpack"_s;
  // With 100 bytes declared the archive seems to fit well within 1 MiB, so a check of the headers
  // alone would let it through.
  QVERIFY_THROWS_EXCEPTION(CookFileArchiveError,
                           CookFileArchive::extract(archive, target, CookFileArchive::Limits{10, 1024 * 1024}));
  QVERIFY(!QFileInfo::exists(target));
}

void TestRecipeFile::removeOpenFolderStaysInsideTheRoot() {
  ShareFixture fx;
  // Without a trailing slash, root + "-sibling" and root + "x" are neighbours of the folder and
  // not children of it.
  const QString root = QDir::cleanPath(AppFileManager::instance().cbTemporaryPath());
  const QString inside = AppFileManager::ensureDir(root + u"/open1"_s);
  const QString sibling = AppFileManager::ensureDir(root + u"-sibling/open1"_s);
  const QString likeRoot = AppFileManager::ensureDir(root + u"x"_s);
  // The first four are the root itself in different spellings. The others lie beside it but begin
  // with the same characters, so a plain prefix test without a separator would take them for
  // children; the last gets there through a .. part.
  for (const QString& folder : QStringList{root, root + u"/"_s, root + u"/."_s, root + u"/open1/.."_s, root + u"-sibling"_s,
                                sibling, likeRoot, root + u"/../"_s + QFileInfo(likeRoot).fileName()}) {
    CBFileHelp::removeOpenFolder(folder);
  }
  // The folder inside shows that none of the spellings of the root emptied it.
  QVERIFY(QFileInfo(inside).isDir());
  QVERIFY(QFileInfo(sibling).isDir());
  QVERIFY(QFileInfo(likeRoot).isDir());
  CBFileHelp::removeOpenFolder(inside);
  QVERIFY(!QFileInfo::exists(inside));
  QVERIFY(QFileInfo(root).isDir());
}

void TestRecipeFile::shareFileNamesRefuseDevices_data() {
  QTest::addColumn<QString>("name");
  QTest::addColumn<QString>("expected");
  // Windows reserves these names in any case and also with an extension, so com1.tar.gz is as
  // unusable as com1. The whole name gives way to the fallback.
  for (const QString& device : {u"con"_s, u"CON"_s, u"nul"_s, u"Nul"_s, u"com1"_s, u"COM1"_s, u"lpt9"_s, u"LpT9"_s,
                                u"con.cb1"_s, u"NUL.txt"_s, u"com1.tar.gz"_s, u"lpt9.png"_s, u"prn"_s, u"aux.md"_s}) {
    QTest::newRow(qPrintable(device)) << device << u"fallback"_s;
  }
  // Names that only look alike stay.
  for (const QString& plain : {u"console"_s, u"com10"_s, u"lpt0"_s, u"nullable"_s, u"my con"_s}) {
    QTest::newRow(qPrintable(plain)) << plain << plain;
  }
}

void TestRecipeFile::shareFileNamesRefuseDevices() {
  QFETCH(QString, name);
  QFETCH(QString, expected);
  QCOMPARE(ShareFileName::safeName(name, u"fallback"_s), expected);
}

// The class with Q_OBJECT is defined in this .cpp file, so the code moc generates for it has to be
// included after it.
QTEST_MAIN(TestRecipeFile)
#include "tst_recipe_file.moc"
