// The share pipeline: what is produced, the save-a-copy output, failures and text shares.
#include "functionality/share/share_manager.h"
#include "app/app_services.h"
#include "app/ui/info_program_ports.h"
#include "run_task.h"
#include "share_fixture.h"

#include <QBuffer>
#include <QHttpServer>
#include <QRegularExpression>
#include <QTest>

using namespace Qt::StringLiterals;

namespace {

// The name matters beyond the content: the recipe file and the Markdown archive are proposed under
// it.
RecipeInfo namedRecipe(const QString& name) {
  RecipeInfo r(MicroTime::fromSeconds(1), u"r"_s, MicroTime::fromSeconds(1), 1);
  r.recipeName = name;
  return r;
}

}  // namespace

// Runs whole shares through ShareBehavior against the fixture's user interface, which answers the
// dialogs and records what was shown. A test sets the answers, such as the save path, before it
// starts a share and reads the records after runTask has returned. A successful share writes its
// file to the temporary folder, proposes that file's name for saving, copies it to the picked
// place and shows one message. The load indicator has to be closed again on every path tested, be
// it success, cancel, failure or a closed screen.
class TestShareManager : public QObject {
  Q_OBJECT

private Q_SLOTS:
  void savesACopyWhereTheUserPicks_data();
  void savesACopyWhereTheUserPicks();
  void cancelledSaveDoesNothing();
  void failuresShowShareFailed_data();
  void failuresShowShareFailed();
  void aboutExportOfAnEmptyNotebookSaysNothing();
  void closedScreenGetsNoOutput();
  void textIsSharedAsAFile();
  void oneShareAtATime();
  void webPicturesComeThroughTheProgramsFetcher();
};

void TestShareManager::savesACopyWhereTheUserPicks_data() {
  QTest::addColumn<int>("kind");  // 0 picture, 1 recipe file, 2 markdown, 3 gallery, 4 existing file
  // The file name the save dialog must start with. A recipe picture gets a generated name, while
  // the others take the recipe's name, the given title or the file's own name.
  QTest::addColumn<QString>("proposed");
  QTest::newRow("recipe picture") << 0 << u"share1709784306123.png"_s;
  QTest::newRow("recipe file") << 1 << u"番茄.cb1"_s;
  QTest::newRow("markdown") << 2 << u"番茄.zip"_s;
  QTest::newRow("gallery picture") << 3 << u"步骤 1.png"_s;
  QTest::newRow("existing file") << 4 << u"report.txt"_s;
}

void TestShareManager::savesACopyWhereTheUserPicks() {
  QFETCH(int, kind);
  QFETCH(QString, proposed);
  ShareFixture fx;
  // A plain object is enough to stand for the screen, which a share takes as the owner it works
  // for.
  QObject screen;
  const QString target = fx.env.root() + u"/picked/copy.bin"_s;
  QDir().mkpath(fx.env.root() + u"/picked"_s);
  {
    // The block closes the file before the share starts. Its old content is long on purpose:
    // writing over it without cutting it off would leave a tail, and the byte comparison below
    // would fail.
    QFile old(target);  // an existing file at the picked place is replaced
    old.open(QIODevice::WriteOnly);
    old.write("old content that is longer than some outputs");
  }
  // Must be set before the share starts, because with no answer the save dialog counts as
  // cancelled.
  fx.ui->saveAnswer = target;
  const RecipeInfo recipe = namedRecipe(u"番茄"_s);
  switch (kind) {
  case 0: runTask(ShareBehavior::shareRecipe(&screen, ShareRecipeType::image, recipe)); break;
  case 1: runTask(ShareBehavior::shareRecipe(&screen, ShareRecipeType::cb1, recipe)); break;
  case 2: runTask(ShareBehavior::shareRecipe(&screen, ShareRecipeType::md, recipe)); break;
  case 3:
    runTask(ShareBehavior::shareGalleryImage(&screen, GalleryItem{fx.addPicture(u"g"_s, Qt::red)}, u"步骤 1"_s));
    break;
  case 4: {
    // This file already exists before the share, so it is offered under its own name, report.txt.
    const QString file = AppFileManager::instance().createTempTextFile(u"report"_s, u"hello"_s, u".txt"_s);
    runTask(ShareBehavior::shareFile(&screen, file));
    break;
  }
  }
  QCOMPARE(fx.ui->proposedNames, QStringList{proposed});
  // The produced file stays in the temporary folder, and the picked file must be a byte for byte
  // copy of it.
  const QString produced = AppFileManager::instance().temporaryPath() + u'/' + proposed;
  QVERIFY(QFileInfo(produced).isFile());
  QCOMPARE(fileBytes(target), fileBytes(produced));
  if (kind == 0) QCOMPARE(QImage(target).width(), 1200);
  QCOMPARE(fx.ui->loadShown, 1);
  QCOMPARE(fx.ui->loadClosed, 1);
  QCOMPARE(fx.ui->snacks.size(), 1);
  QCOMPARE(fx.ui->snacks.first().text, u"保存在:"_s + target);
  QCOMPARE(fx.ui->snacks.first().duration, 3.0);
  QCOMPARE(fx.ui->snacks.first().delay, 800);
  // The message carries an action. It is checked before use, and running it must show the saved
  // copy in its folder, not the temporary file.
  QVERIFY(fx.ui->lastAction);
  fx.ui->lastAction->run();
  QCOMPARE(fx.ui->shownInFolder, QStringList{target});
}

void TestShareManager::cancelledSaveDoesNothing() {
  ShareFixture fx;
  QObject screen;
  // No save answer was set, so the dialog is opened once and returns no place. Cancelling is not a
  // failure, hence no message at all.
  runTask(ShareBehavior::shareRecipe(&screen, ShareRecipeType::cb1, namedRecipe(u"汤"_s)));
  QCOMPARE(fx.ui->proposedNames.size(), 1);
  QVERIFY(fx.ui->snacks.isEmpty());
  QCOMPARE(fx.ui->loadClosed, 1);
}

void TestShareManager::failuresShowShareFailed_data() {
  QTest::addColumn<int>("kind");  // 1 unfetchable web picture, 2 encoding fails, 3 empty markdown
  QTest::newRow("gallery web picture cannot be fetched") << 1;
  QTest::newRow("picture cannot be encoded") << 2;
  QTest::newRow("recipe without markdown text") << 3;
}

void TestShareManager::failuresShowShareFailed() {
  QFETCH(int, kind);
  ShareFixture fx;
  QObject screen;
  // A place is picked in advance, so a share that wrongly went on to the dialog would create this
  // file and be caught by the last checks.
  fx.ui->saveAnswer = fx.env.root() + u"/never"_s;
  ShareImageLoader loader;
  // Answers every address with nothing, so the web picture fails without any network.
  loader.fetch = [](QString) -> QCoro::Task<std::optional<QByteArray>> { co_return std::nullopt; };
  ShareManager::instance().setImageLoader(loader);
  switch (kind) {
  case 1:
    runTask(ShareBehavior::shareGalleryImage(&screen, GalleryItem{u"https://img.example.com/a.jpg"_s}, std::nullopt));
    break;
  case 2:
    // Replaces the encoder inside the shared manager, so the failure passes through the same steps
    // as a real picture share.
    ShareManager::instance().setDrawEncoder([](const QImage&) { return std::optional<QByteArray>(); });
    runTask(ShareBehavior::shareRecipe(&screen, ShareRecipeType::image, namedRecipe(u"汤"_s)));
    break;
  case 3: runTask(ShareBehavior::shareRecipe(&screen, ShareRecipeType::md, RecipeInfo())); break;
  }
  // The failure has to be known before the user is asked for a place, so no name was ever
  // proposed.
  QVERIFY(fx.ui->proposedNames.isEmpty());
  QCOMPARE(fx.ui->snacks.size(), 1);
  QCOMPARE(fx.ui->snacks.first().text, u"分享失败"_s);
  QCOMPARE(fx.ui->snacks.first().duration, 4.0);
  QCOMPARE(fx.ui->loadClosed, 1);
  QVERIFY(!QFileInfo::exists(fx.env.root() + u"/never"_s));
  // No empty picture is left behind for an encoding failure.
  QCOMPARE(QDir(AppFileManager::instance().temporaryPath()).entryList({u"*.png"_s}), QStringList());
}

// The about page's Markdown export through the program's ports: an empty notebook has nothing
// to export and says nothing (no "分享失败"); with a recipe the archive is offered for saving.
void TestShareManager::aboutExportOfAnEmptyNotebookSaysNothing() {
  ShareFixture fx;
  fx.ui->saveAnswer = fx.env.root() + u"/all.zip"_s;
  ProgramInfoPorts ports(fx.env.services());
  runTask(ports.shareAllRecipes());
  QVERIFY(fx.ui->snacks.isEmpty());
  // With no recipes the export stops before the load indicator is shown, so there is nothing to
  // close either.
  QCOMPARE(fx.ui->loadShown, 0);
  QVERIFY(fx.ui->proposedNames.isEmpty());
  // The same ports object is used again, so the second export must see the store as it is now and
  // not as it was at the first call.
  fx.store->recipes << namedRecipe(u"汤"_s);
  runTask(ports.shareAllRecipes());
  QCOMPARE(fx.ui->proposedNames.size(), 1);
  QVERIFY(QFileInfo::exists(fx.env.root() + u"/all.zip"_s));
}

void TestShareManager::closedScreenGetsNoOutput() {
  ShareFixture fx;
  // Made on the heap so that it can be destroyed in the middle of the share.
  auto* screen = new QObject;
  fx.ui->saveAnswer = fx.env.root() + u"/never.png"_s;
  // The drawing waits for its encoder on a worker; the screen closes meanwhile.
  auto task = ShareBehavior::shareRecipe(screen, ShareRecipeType::image, namedRecipe(u"汤"_s));
  // The task has already started and run up to its first wait. Deleting the screen here means the
  // rest of the share wakes up without it and must not touch it.
  delete screen;
  runTask(std::move(task));
  QVERIFY(fx.ui->proposedNames.isEmpty());
  // The picture is still finished and left in the temporary folder; what falls away is the output,
  // so no dialog opens.
  QVERIFY(QFileInfo(AppFileManager::instance().temporaryPath() + u"/share1709784306123.png"_s).isFile());
  QCOMPARE(fx.ui->loadClosed, 1);
}

void TestShareManager::textIsSharedAsAFile() {
  ShareFixture fx;
  QObject screen;
  // Has a line break, an address and Chinese text, to show that the file holds the text unchanged
  // as UTF-8.
  const QString text = u"inputText:https://a.example/x\n规则来源：内置规则 番茄 2个"_s;
  fx.ui->saveAnswer = fx.env.root() + u"/sent.txt"_s;
  runTask(ShareBehavior::shareFileText(&screen, text));
  // The same text is shared twice to the same place, so different proposed names cannot come from
  // the content.
  runTask(ShareBehavior::shareFileText(&screen, text));
  // Each share its own time-ordered name, proposed in the save dialog.
  static const QRegularExpression v7(u"^[0-9a-f]{8}-[0-9a-f]{4}-7[0-9a-f]{3}-[89ab][0-9a-f]{3}-[0-9a-f]{12}\\.txt$"_s);
  QCOMPARE(fx.ui->proposedNames.size(), 2);
  for (const QString& name : fx.ui->proposedNames) QVERIFY2(v7.match(name).hasMatch(), qPrintable(name));
  QVERIFY(fx.ui->proposedNames[0] != fx.ui->proposedNames[1]);
  QFile saved(fx.env.root() + u"/sent.txt"_s);
  QVERIFY(saved.open(QIODevice::ReadOnly));
  QCOMPARE(saved.readAll(), text.toUtf8());
  // The second share's own temporary file is read as well, since the saved copy was replaced by
  // that share.
  QFile made(AppFileManager::instance().temporaryPath() + u'/' + fx.ui->proposedNames[1]);
  QVERIFY(made.open(QIODevice::ReadOnly));
  QCOMPARE(made.readAll(), text.toUtf8());
  QVERIFY(fx.ui->clipboard.isEmpty());
  QCOMPARE(fx.ui->loadShown, 2);
  QCOMPARE(fx.ui->loadClosed, 2);
}

void TestShareManager::oneShareAtATime() {
  ShareFixture fx;
  QObject screen;
  fx.ui->saveAnswer = fx.env.root() + u"/copy.cb1"_s;
  // Keeps the first save dialog open for 200 ms, long enough for the second share to be tried
  // while the first is still waiting.
  fx.ui->dialogTime = std::chrono::milliseconds(200);
  // A second press while the save dialog of the first is open does nothing.
  auto first = ShareBehavior::shareRecipe(&screen, ShareRecipeType::cb1, namedRecipe(u"汤"_s));
  runTask(ShareBehavior::shareRecipe(&screen, ShareRecipeType::md, namedRecipe(u"粥"_s)));
  runTask(std::move(first));
  // The second share was dropped, not queued: its name is not proposed even after the first has
  // finished, and the load indicator was shown once.
  QCOMPARE(fx.ui->proposedNames, QStringList{u"汤.cb1"_s});
  QCOMPARE(fx.ui->loadShown, 1);
  QVERIFY(QFileInfo(fx.env.root() + u"/copy.cb1"_s).isFile());

  // A share that fails on its way out lets the next one run.
  fx.ui->dialogTime = std::chrono::milliseconds(0);
  // The folder does not exist, so copying to the picked place throws, and the exception has to
  // reach the caller.
  fx.ui->saveAnswer = fx.env.root() + u"/missing-folder/copy.cb1"_s;
  QVERIFY_THROWS_EXCEPTION(FileSystemError,
                           runTask(ShareBehavior::shareRecipe(&screen, ShareRecipeType::cb1, namedRecipe(u"汤"_s))));
  // One close for the first share and one for the failed share.
  QCOMPARE(fx.ui->loadClosed, 2);
  fx.ui->saveAnswer = fx.env.root() + u"/copy.zip"_s;
  runTask(ShareBehavior::shareRecipe(&screen, ShareRecipeType::md, namedRecipe(u"粥"_s)));
  // The first share, the failed one and this one each proposed a name; the dropped one did not.
  // Were the busy state kept after the exception, this share would be dropped too.
  QCOMPARE(fx.ui->proposedNames.size(), 3);
  QVERIFY(QFileInfo(fx.env.root() + u"/copy.zip"_s).isFile());
}

QTEST_MAIN(TestShareManager)
#include "tst_share_manager.moc"

// The program's share manager fetches web pictures on its own (an upload of the development
// server, reached by its address): a gallery share saves the picture, a share picture draws
// it, and the second share of the same picture comes from the cache.
void TestShareManager::webPicturesComeThroughTheProgramsFetcher() {
  ShareFixture fx;
  QImage picture(40, 30, QImage::Format_RGB32);
  picture.fill(Qt::blue);
  QByteArray png;
  {
    QBuffer buffer(&png);
    buffer.open(QIODevice::WriteOnly);
    QVERIFY(picture.save(&buffer, "PNG"));
  }
  QHttpServer server;
  int hits = 0;
  server.route(u"/store/a.png"_s, [&]() {
    ++hits;
    return QHttpServerResponse("image/png", png);
  });
  const quint16 port = server.listen(QHostAddress::LocalHost);
  QVERIFY(port != 0);
  const QString address = u"http://127.0.0.1:"_s + QString::number(port) + u"/store/a.png"_s;
  // The test installs no loader of its own, so the fetch function must already be there.
  QVERIFY(ShareManager::instance().imageLoader().fetch);

  QObject screen;
  const QString target = fx.env.root() + u"/gallery.png"_s;
  fx.ui->saveAnswer = target;
  runTask(ShareBehavior::shareGalleryImage(&screen, GalleryItem{address}, u"步骤 1"_s));
  QCOMPARE(fx.ui->snacks.size(), 1);
  QCOMPARE(fx.ui->snacks.first().text, u"保存在:"_s + target);
  // The gallery share must save the bytes as they were served; encoding the picture again could
  // change them.
  QCOMPARE(fileBytes(target), png);

  RecipeInfo recipe = namedRecipe(u"汤"_s);
  // The cover uses the address the gallery share has just fetched, which is what makes the hit
  // count at the end meaningful.
  recipe.coverUri = address;
  const QString drawn = fx.env.root() + u"/recipe.png"_s;
  fx.ui->saveAnswer = drawn;
  runTask(ShareBehavior::shareRecipe(&screen, ShareRecipeType::image, recipe));
  QCOMPARE(fx.ui->snacks.size(), 2);
  QCOMPARE(fx.ui->snacks.last().text, u"保存在:"_s + drawn);
  const QImage page(drawn);
  QVERIFY(!page.isNull());
  // The cover spans the page: its blue is drawn somewhere in the page's top part.
  bool blue = false;
  // Samples the middle column at every fourth row and stops at the first blue pixel. The cover
  // area is 675 high, so 1400 rows reach well past it.
  for (int y = 0; y < qMin(page.height(), 1400) && !blue; y += 4)
    blue = QColor(page.pixel(page.width() / 2, y)) == QColor(Qt::blue);
  QVERIFY(blue);
  // Two shares and one request: the cover was drawn from the cached bytes.
  QCOMPARE(hits, 1);
}
