// The recipe_file tool over a data folder: export, import, Markdown and refused files.
#include "base/file/app_file_manager.h"
#include "base/protection/data_protection.h"
#include "data/db/daos.h"
#include "test_env.h"
#include "zip_reading.h"

#include <QBuffer>
#include <QDir>
#include <QImage>
#include <QProcess>
#include <QTest>

#include <zip.h>

using namespace Qt::StringLiterals;

namespace {

// Names the user's folder on disk and is the id under which the user row is stored and read back.
constexpr qint64 kUserId = 5;

// The exit code stays -1 when the tool did not end by itself, so a killed run cannot be mistaken
// for one of the codes 0 to 3 that the tests expect.
struct ToolRun {
  int exitCode = -1;
  QString out;
  QString err;
};

// Runs the tool as a process of its own and waits for it for up to 60 seconds. The tests therefore
// see just what a user would: exit code, both output streams and the files left in the data
// folder.
ToolRun runTool(const QStringList& args, const QProcessEnvironment& env = QProcessEnvironment::systemEnvironment()) {
  QProcess process;
  process.setProcessEnvironment(env);
  process.start(QStringLiteral(RECIPE_FILE_TOOL), args);
  process.waitForFinished(60000);
  return {process.exitStatus() == QProcess::NormalExit ? process.exitCode() : -1,
          QString::fromUtf8(process.readAllStandardOutput()), QString::fromUtf8(process.readAllStandardError())};
}

}  // namespace

// Qt Test calls init() before each test function and each data row, so every test starts from the
// same two recipes and counts from there.
class TestRecipeFileTool : public QObject {
  Q_OBJECT

private Q_SLOTS:
  void init();
  void exportThenImportAddsARecipe();
  void markdownArchive();
  void refusedFiles_data();
  void refusedFiles();
  void dataFolderWithoutOneUser();
  void killedImportLeavesNothing();
  void oversizedRecipeIsRefused();

private:
  std::unique_ptr<TestEnv> m_env;
  QString m_data;
  // Ends with a slash, so file names are appended to it directly.
  QString m_userFolder;

  // Opens the file anew at each call. The tool writes in another process, so the checks read what
  // really reached the disk.
  std::unique_ptr<MyDatabase> openDb() { return std::make_unique<MyDatabase>(m_userFolder + u"db.sqlite"_s); }
};

// Builds the starting state: one user, the recipes r1 and r2, and one picture, c.png, that both
// recipes use as cover and as step picture.
void TestRecipeFileTool::init() {
  m_env = std::make_unique<TestEnv>();
  m_data = m_env->root() + u"/data"_s;
  // The layout sync_client writes.
  m_userFolder = m_data + u"/Documents/Savorlark/"_s + QString::number(kUserId) + u'/';
  // mkpath() creates the parents too, so this also makes the user folder that db.sqlite is created
  // in below.
  QDir().mkpath(m_userFolder + u"image"_s);
  QImage picture(30, 20, QImage::Format_RGB32);
  picture.fill(Qt::red);
  picture.save(m_userFolder + u"image/c.png"_s);

  // There is no key source here, so the key is set by hand before the instance is registered.
  auto protection = std::make_shared<DataProtection>(nullptr);
  protection->setKey(QByteArray(32, 'k'));
  DataProtection::registerInstance(protection);
  auto db = openDb();
  UserTableData user;
  user.id = kUserId;
  user.uid = u"user-5"_s;
  user.name = u"tester"_s;
  user.token = u"secret"_s;
  // With both maxima at 3 the local one is not above the server's, so the next usn is the server's
  // + 1, which is 4. The import test relies on that number.
  user.localMaxUsn = 3;
  user.serverMaxUsn = 3;
  db->userDao().addBean(user);
  for (const auto& [uid, name] : {std::pair{u"r1"_s, u"番茄炒蛋"_s}, std::pair{u"r2"_s, u"粥"_s}}) {
    RecipeInfo recipe(MicroTime::fromSeconds(1700000000), uid, MicroTime::fromSeconds(1700000000), 2);
    recipe.recipeName = name;
    recipe.coverUri = u"local_c.png"_s;
    recipe.stepList = QList<StepInfo>{StepInfo(u"local_c.png"_s, u"切"_s)};
    db->recipeDao().addBean(recipe, false);
  }
  // Closed here, so the tool does not meet a database that this process still holds open.
  db->close();
}

// Imports the exported file into the folder it came from. The count must go from 2 to 3, which
// shows that an import adds a recipe under a new uid and does not overwrite r1.
void TestRecipeFileTool::exportThenImportAddsARecipe() {
  const QString out = m_env->root() + u"/out.cb1"_s;
  ToolRun run = runTool({u"--data"_s, m_data, u"export"_s, u"r1"_s, out});
  QVERIFY2(run.exitCode == 0, qPrintable(run.err));
  // The three entries are data.json, the cover and the step picture; the last two are separate
  // entries although both come from c.png.
  QCOMPARE(zipEntryNames(out).size(), 3);
  QCOMPARE(zipEntryNames(out).first(), u"data.json"_s);

  run = runTool({u"--data"_s, m_data, u"import"_s, out});
  QVERIFY2(run.exitCode == 0, qPrintable(run.err));
  const QString uid = run.out.trimmed();
  // The tool prints the uid of the new recipe. 36 characters is the length of a UUID with hyphens
  // and without braces.
  QCOMPARE(uid.size(), 36);
  auto db = openDb();
  const auto added = db->recipeDao().queryBean(uid);
  QVERIFY(added);
  QCOMPARE(added->recipeName, u"番茄炒蛋"_s);
  // Stamped as a local write of the session: the server's usn + 1, also kept in the user row.
  QCOMPARE(added->usn, 4);
  QCOMPARE(db->userDao().queryBean(kUserId)->localMaxUsn, 4);
  // The pictures are new pictures of the user, not the exported ones.
  QVERIFY(added->coverUri && added->coverUri->startsWith(u"local_"_s) && added->coverUri != u"local_c.png"_s);
  // mid(6) cuts off "local_", as the file in the image folder is stored without that prefix:
  // local_c.png stands for image/c.png.
  QVERIFY(QFileInfo(m_userFolder + u"image/"_s + added->coverUri->mid(6)).isFile());
  QVERIFY(added->stepList->first().imageUri->startsWith(u"local_"_s));
  QCOMPARE(db->recipeDao().queryAllBeanCount(), 3);
}

// Here the command stands before --data, and the archive path comes before the recipe uids, while
// export takes the uid first and the file last.
void TestRecipeFileTool::markdownArchive() {
  const QString one = m_env->root() + u"/one.zip"_s;
  ToolRun run = runTool({u"markdown"_s, u"--data"_s, m_data, one, u"r1"_s});
  QVERIFY2(run.exitCode == 0, qPrintable(run.err));
  QCOMPARE(zipEntryNames(one).first(), u"番茄炒蛋.md"_s);
  // One Markdown file and the two pictures of r1.
  QCOMPARE(zipEntryNames(one).size(), 3);
  const QString both = m_env->root() + u"/both.zip"_s;
  run = runTool({u"markdown"_s, u"--data"_s, m_data, both, u"r1"_s, u"r2"_s});
  QVERIFY2(run.exitCode == 0, qPrintable(run.err));
  // An archive of several recipes holds a single Markdown file with a fixed name. With two
  // pictures for each of the two recipes that makes 1 + 2 * 2 = 5 entries.
  QCOMPARE(zipEntryNames(both).first(), u"所有菜谱.md"_s);
  QCOMPARE(zipEntryNames(both).size(), 5);
  run = runTool({u"markdown"_s, u"--data"_s, m_data, both, u"nope"_s});
  QCOMPARE(run.exitCode, 1);
  QVERIFY(run.err.contains(u"no recipe nope"_s));
}

// A row without an entry name has its content written as a plain file; the other rows have it
// packed into a zip under that name.
void TestRecipeFileTool::refusedFiles_data() {
  QTest::addColumn<QString>("entryName");
  QTest::addColumn<QByteArray>("content");
  QTest::addColumn<QString>("message");
  QTest::newRow("zip-slip entry") << u"../../evil"_s << QByteArray("x") << u"hostile recipe file"_s;
  QTest::newRow("not a zip") << QString() << QByteArray("garbage that is no archive") << u"文件已损坏，无法读取"_s;
  QTest::newRow("not json") << u"data.json"_s << QByteArray("{oops") << u"data.json文件json解析错误"_s;
}

void TestRecipeFileTool::refusedFiles() {
  QFETCH(QString, entryName);
  QFETCH(QByteArray, content);
  QFETCH(QString, message);
  const QString file = m_env->root() + u"/bad.cb1"_s;
  if (entryName.isEmpty()) {
    QFile f(file);
    QVERIFY(f.open(QIODevice::WriteOnly));
    f.write(content);
  } else {
    int error = 0;
    zip_t* za = zip_open(QFile::encodeName(file).constData(), ZIP_CREATE | ZIP_TRUNCATE, &error);
    // libzip does not copy these buffers and reads them in zip_close(), so doc and content must
    // stay alive until then.
    const QByteArray doc = R"({"type":0,"recipeListV1":[{"name":"x"}]})";
    // A valid data.json goes beside the entry under test, so that only that entry can be the
    // reason for the refusal. It is left out when the row brings its own data.json, since libzip
    // refuses a second entry of the same name.
    if (entryName != u"data.json"_s)
      zip_file_add(za, "data.json", zip_source_buffer(za, doc.constData(), doc.size(), 0), 0);
    zip_file_add(za, entryName.toUtf8().constData(), zip_source_buffer(za, content.constData(), content.size(), 0), 0);
    QCOMPARE(zip_close(za), 0);
  }
  const ToolRun run = runTool({u"--data"_s, m_data, u"import"_s, file});
  // 3 stands for a refused file, apart from 1 for a failed command and 2 for wrong usage. No uid
  // is printed and the two recipes remain.
  QCOMPARE(run.exitCode, 3);
  QVERIFY2(run.err.contains(message), qPrintable(run.err));
  QVERIFY(run.out.isEmpty());
  QCOMPARE(openDb()->recipeDao().queryAllBeanCount(), 2);
}

// A second folder with a database makes the choice of user ambiguous, and the tool must stop
// instead of picking one.
void TestRecipeFileTool::dataFolderWithoutOneUser() {
  QDir().mkpath(m_data + u"/Documents/Savorlark/6"_s);
  QFile::copy(m_userFolder + u"db.sqlite"_s, m_data + u"/Documents/Savorlark/6/db.sqlite"_s);
  const ToolRun run = runTool({u"--data"_s, m_data, u"export"_s, u"r1"_s, m_env->root() + u"/x.cb1"_s});
  QCOMPARE(run.exitCode, 1);
  QVERIFY2(run.err.contains(u"exactly one user folder"_s), qPrintable(run.err));
  QCOMPARE(runTool({u"--data"_s}).exitCode, 2);
}

// A recipe file of `count` recipes, each with its own cover picture.
QString writeRecipeFile(const QString& path, int count, const QString& firstName = u"r"_s) {
  int error = 0;
  zip_t* za = zip_open(QFile::encodeName(path).constData(), ZIP_CREATE | ZIP_TRUNCATE, &error);
  QStringList recipes;
  // Holds the bytes until zip_close() reads them. A list never moves its elements, so the
  // references to them and the buffer opened on one stay valid while more are added.
  static std::list<QByteArray> keep;
  for (int i = 0; i < count; ++i) {
    const QString name = i == 0 ? firstName : u"r"_s + QString::number(i);
    // The cover path uses a backslash while the zip entry uses a slash: for recipe 0 the JSON
    // value is img\p0.png and the entry is img/p0.png. The importer has to match the two.
    recipes << u"{\"name\":\""_s + name + u"\",\"cover\":\"img\\\\p"_s + QString::number(i) + u".png\"}"_s;
    QImage picture(8, 8, QImage::Format_RGB32);
    picture.fill(QColor(i, 0, 0));
    QByteArray& png = keep.emplace_back();
    QBuffer buffer(&png);
    buffer.open(QIODevice::WriteOnly);
    picture.save(&buffer, "PNG");
    zip_file_add(za, ("img/p" + std::to_string(i) + ".png").c_str(), zip_source_buffer(za, png.constData(), png.size(), 0), 0);
  }
  QByteArray& doc = keep.emplace_back((u"{\"type\":0,\"recipeListV1\":["_s + recipes.join(u',') + u"]}"_s).toUtf8());
  zip_file_add(za, "data.json", zip_source_buffer(za, doc.constData(), doc.size(), 0), 0);
  if (zip_close(za) != 0) qFatal("cannot write test archive");
  return path;
}

void TestRecipeFileTool::killedImportLeavesNothing() {
  const QString file = writeRecipeFile(m_env->root() + u"/many.cb1"_s, 20);
  const QStringList picturesBefore = QDir(m_userFolder + u"image"_s).entryList(QDir::Files);
  // The process is killed between the 10th and the 11th recipe of the import.
  QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
  // Set in a copy of the environment that only this run receives, so the later runs in this test
  // are not killed.
  env.insert(u"RECIPE_FILE_KILL_AFTER"_s, u"10"_s);
  ToolRun run = runTool({u"--data"_s, m_data, u"import"_s, file}, env);
  QCOMPARE(run.exitCode, -1);
  QVERIFY(run.out.isEmpty());
  // Ten recipes had been handled when the process died, so a count of 2 shows that none of them
  // was committed separately.
  QCOMPARE(openDb()->recipeDao().queryAllBeanCount(), 2);
  // The next start removes the pictures the killed import had copied.
  QVERIFY(QDir(m_userFolder + u"image"_s).entryList(QDir::Files).size() > picturesBefore.size());
  // A plain export is enough to trigger the clean-up. It also needs c.png, so its success shows
  // that pictures in use are kept.
  run = runTool({u"--data"_s, m_data, u"export"_s, u"r1"_s, m_env->root() + u"/x.cb1"_s});
  QVERIFY2(run.exitCode == 0, qPrintable(run.err));
  QCOMPARE(QDir(m_userFolder + u"image"_s).entryList(QDir::Files), picturesBefore);
  QCOMPARE(openDb()->recipeDao().queryAllBeanCount(), 2);

  // Unkilled, the same file adds all its recipes.
  run = runTool({u"--data"_s, m_data, u"import"_s, file});
  QVERIFY2(run.exitCode == 0, qPrintable(run.err));
  // One uid is printed per line for each added recipe, and 2 + 20 gives the 22 recipes counted
  // next.
  QCOMPARE(run.out.trimmed().split(u'\n').size(), 20);
  QCOMPARE(openDb()->recipeDao().queryAllBeanCount(), 22);
}

void TestRecipeFileTool::oversizedRecipeIsRefused() {
  // The first of three recipes has a name far over the limit.
  const QString file = writeRecipeFile(m_env->root() + u"/big.cb1"_s, 3, QString(1001, u'汤'));
  const QStringList picturesBefore = QDir(m_userFolder + u"image"_s).entryList(QDir::Files);
  const ToolRun run = runTool({u"--data"_s, m_data, u"import"_s, file});
  QCOMPARE(run.exitCode, 3);
  // 1001 is the shortest length above the limit. The limit counts characters, not bytes: 汤 counts
  // once although it takes three bytes in UTF-8.
  QVERIFY2(run.err.contains(u"recipe name has 1001 characters, the limit is 1000"_s), qPrintable(run.err));
  QVERIFY(run.out.isEmpty());
  QCOMPARE(openDb()->recipeDao().queryAllBeanCount(), 2);
  // Compared straight after the refusal, with no further start of the tool in between, so the
  // refused import itself must leave no pictures behind.
  QCOMPARE(QDir(m_userFolder + u"image"_s).entryList(QDir::Files), picturesBefore);
}

QTEST_MAIN(TestRecipeFileTool)
#include "tst_recipe_file_tool.moc"
