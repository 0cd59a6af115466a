/*
 * Exercises the box store, which keeps typed entries in files, and then the global and per-user
 * settings boxes built on it. Tests of the store alone make their own BoxStore objects; a second
 * one on the same folder has nothing open and must read the file. Tests of the settings boxes
 * plant older box files with writeBox before calling init or signIn, because older files are taken
 * over while a box is being opened. Refusals are expected as exceptions that come out through
 * runTask.
 */
#include "settings_fixture.h"

#include <QTest>

namespace {

// Writes a box file the way an earlier layout left it.
void writeBox(const QString& name, const QString& folder, const BoxEntries& entries) {
  // A separate store keeps this box out of the one under test. If the name were open there,
  // opening it would return that box and the planted file would not be read.
  auto store = std::make_shared<BoxStore>();
  auto box = runTask(store->openBox(name, folder));
  runTask(box->putAll(entries));
  runTask(box->close());
}

}  // namespace

// The box store and the global and per-user settings boxes over it.
class TestBoxStore : public QObject {
  Q_OBJECT

private Q_SLOTS:
  void valueKindsSurviveReopening() {
    SettingsFixture f(false);
    const QDateTime utc = QDateTime::fromMSecsSinceEpoch(1709784306123, Qt::UTC);
    const QDateTime local = QDateTime::fromMSecsSinceEpoch(1709784306456, Qt::LocalTime);
    // The values sit at the edges of their kinds: a number beyond 32 bits, an empty string, a null
    // string inside a list, and times in both UTC and local form.
    const BoxEntries entries = {{u"b"_s, true},
                                {u"i"_s, QVariant::fromValue<qint64>(-5000000000LL)},
                                {u"d"_s, 0.5},
                                {u"s"_s, u"文字 & text"_s},
                                {u"empty"_s, QString(u""_s)},
                                {u"utc"_s, utc},
                                {u"local"_s, local},
                                {u"list"_s, QStringList{u"a"_s, QString(), u"c"_s}}};
    const QString folder = f.env.root() + u"/boxes/new"_s;
    {
      // This box is dropped without close(), so the awaited putAll alone must have put the entries
      // on disk.
      auto store = std::make_shared<BoxStore>();
      auto box = runTask(store->openBox(u"Mixed"_s, folder));
      runTask(box->putAll(entries));
      // The box is called "Mixed" but its file name is in lower case.
      QVERIFY(QFileInfo::exists(folder + u"/mixed.box"_s));
    }
    auto store = std::make_shared<BoxStore>();
    auto box = runTask(store->openBox(u"Mixed"_s, folder));
    QCOMPARE(box->entries().size(), entries.size());
    for (const auto& [key, value] : entries) QCOMPARE(box->get(key), value);
    // QDateTime compares moments, so a UTC time read back as local would still have passed the
    // loop above.
    QCOMPARE(box->get(u"utc"_s).toDateTime().timeSpec(), Qt::UTC);
    // QVariant compares numbers across types, so -5000000000 read back as a double would count as
    // equal; the type needs its own check.
    QCOMPARE(box->get(u"i"_s).metaType(), QMetaType::fromType<qint64>());
  }

  void writesAreSeenAtOnceAndRemovalsPersist() {
    SettingsFixture f(false);
    auto store = std::make_shared<BoxStore>();
    const QString folder = f.env.root() + u"/b"_s;
    auto box = runTask(store->openBox(u"x"_s, folder));
    box->put(u"k"_s, 1.5);  // not awaited: memory already holds it
    QCOMPARE(box->get(u"k"_s), QVariant(1.5));
    runTask(box->put(u"gone"_s, true));
    runTask(box->remove(u"gone"_s));
    // The write of "k" was never awaited itself, yet it has to be on disk once close() has ended,
    // as the reopened box shows.
    runTask(box->close());
    QVERIFY(!store->isBoxOpen(u"x"_s));
    auto again = runTask(store->openBox(u"x"_s, folder));
    QVERIFY(!again->containsKey(u"gone"_s));
    QCOMPARE(again->get(u"k"_s), QVariant(1.5));
  }

  void openBoxOfSameNameIsReused() {
    SettingsFixture f(false);
    auto store = std::make_shared<BoxStore>();
    auto a = runTask(store->openBox(u"Same"_s, f.env.root() + u"/one"_s));
    // Names are matched without regard to case, and the folder does not count while the box is
    // open: this returns the box in "one". To use another folder the open box must be closed
    // first.
    auto b = runTask(store->openBox(u"same"_s, f.env.root() + u"/two"_s));
    QCOMPARE(a.get(), b.get());
    // Asking for a box that is not open throws; box() does not open one.
    QVERIFY_THROWS_EXCEPTION(BoxStoreError, (void)store->box(u"other"_s));
  }

  // Content that ends too early and content that is no box at all must fail with different
  // messages.
  void unreadableFilesFailToOpen_data() {
    QTest::addColumn<QByteArray>("content");
    QTest::addColumn<QString>("message");
    QTest::newRow("truncated entry") << QByteArray("SLBX\x01\x01\x01k\x03\x01\x02", 11)
                                     << u"Not enough bytes available."_s;
    QTest::newRow("count without entries") << QByteArray("SLBX\x01\x05", 6) << u"Not enough bytes available."_s;
    QTest::newRow("not a box") << QByteArray("hello world") << u"not a box file"_s;
  }
  void unreadableFilesFailToOpen() {
    QFETCH(QByteArray, content);
    QFETCH(QString, message);
    SettingsFixture f(false);
    const QString folder = f.env.root() + u"/bad"_s;
    QDir().mkpath(folder);
    QFile file(folder + u"/bad.box"_s);
    QVERIFY(file.open(QIODevice::WriteOnly));
    file.write(content);
    file.close();
    auto store = std::make_shared<BoxStore>();
    try {
      runTask(store->openBox(u"bad"_s, folder));
      // Without this, a file that opened by mistake would skip the catch block, and its message
      // would go unchecked.
      QFAIL("opened an unreadable box");
    } catch (const BoxStoreError& e) {
      QCOMPARE(QString::fromUtf8(e.what()), message);
    }
    // A failed open must not leave the name registered, or the next openBox would hand out a box
    // that was never read.
    QVERIFY(!store->isBoxOpen(u"bad"_s));
  }

  void objectsOfUnknownTypeAreKeptUnchanged() {
    SettingsFixture f(false);
    const QString folder = f.env.root() + u"/raw"_s;
    const UploadOkImage image{u"m"_s, u"https://x/y.jpg"_s, std::nullopt, 12.0};
    {
      auto store = std::make_shared<BoxStore>();
      store->registerAdapter(std::make_shared<UploadOkImageAdapter>());
      auto box = runTask(store->openBox(u"r"_s, folder));
      runTask(box->put(u"0"_s, QVariant::fromValue(image)));
    }
    {
      auto store = std::make_shared<BoxStore>();  // no adapter registered
      auto box = runTask(store->openBox(u"r"_s, folder));
      // Without an adapter the entry is not dropped or refused; it arrives as a BoxRawObject that
      // keeps its type number, here 1.
      QCOMPARE(box->get(u"0"_s).value<BoxRawObject>().typeId, 1);
      runTask(box->put(u"other"_s, true));  // rewrites the file with the raw object in it
    }
    // With the adapter back, the object must equal the first one although a store that did not
    // know its type has rewritten the file.
    auto store = std::make_shared<BoxStore>();
    store->registerAdapter(std::make_shared<UploadOkImageAdapter>());
    auto box = runTask(store->openBox(u"r"_s, folder));
    QCOMPARE(box->get(u"0"_s).value<UploadOkImage>(), image);
  }

  void valueOfNoBoxKindIsRefusedBeforeAnyChange() {
    SettingsFixture f(false);
    auto store = std::make_shared<BoxStore>();
    auto box = runTask(store->openBox(u"v"_s, f.env.root() + u"/v"_s));
    // QSizeF has no box kind. Since put changes memory at once, the check has to come first, or
    // the box would hold a value it cannot write.
    QVERIFY_THROWS_EXCEPTION(BoxStoreError, runTask(box->put(u"k"_s, QVariant::fromValue(QSizeF(1, 2)))));
    QVERIFY(!box->containsKey(u"k"_s));
  }

  // --- the settings boxes ---

  void legacyGlobalBoxFillsOnlyMissingKeys() {
    // The boxes stay closed here because both files must be on disk before init merges them.
    // "shared" is in both, so "new" wins over "legacy"; the other two keys exist only in the older
    // file and are filled in.
    SettingsFixture f(false);
    writeBox(u"_defKey"_s, f.platformDocuments(),
             {{u"isRoot"_s, true}, {u"shared"_s, u"legacy"_s}, {u"legacyOnly"_s, QVariant::fromValue<qint64>(7)}});
    writeBox(u"_defKey"_s, f.documents(), {{u"shared"_s, u"new"_s}});
    runTask(f.kv->init({}));
    QCOMPARE(f.kv->get(u"isRoot"_s), QVariant(true));
    QCOMPARE(f.kv->get(u"shared"_s), QVariant(u"new"_s));
    QCOMPARE(f.kv->get(u"legacyOnly"_s), QVariant::fromValue<qint64>(7));
    // The legacy global file stays where it was.
    QVERIFY(BoxStore::boxExists(u"_defKey"_s, f.platformDocuments()));
  }

  void initCallsOnReadyAfterTheGlobalBoxIsOpen() {
    SettingsFixture f(false);
    bool openWhenReady = false;
    // The flag stays false both when the callback is not run and when it runs too early, so one
    // check covers both.
    runTask(f.kv->init([&] { openWhenReady = f.kv->globalBox() && f.kv->globalBox()->isOpen(); }));
    QVERIFY(openWhenReady);
  }

  void beforeInitReadsGiveNoneAndWritesDoNothing() {
    SettingsFixture f(false);
    runTask(f.kv->put(u"k"_s, true));
    QVERIFY(!f.kv->get(u"k"_s).isValid());
    // The earlier put was dropped, not queued: opening the box does not bring the value back.
    runTask(f.kv->init({}));
    QVERIFY(!f.kv->get(u"k"_s).isValid());
  }

  void legacyUserBoxIsCopiedAndOnlyItsOwnFileRemoved_data() {
    QTest::addColumn<bool>("otherFileInLegacyFolder");
    QTest::newRow("folder left empty") << false;
    QTest::newRow("folder holds other files") << true;
  }
  // The older box is copied into the user's folder, then its file is deleted. The folder goes only
  // if that leaves it empty, so notes.txt keeps both itself and the folder.
  void legacyUserBoxIsCopiedAndOnlyItsOwnFileRemoved() {
    QFETCH(bool, otherFileInLegacyFolder);
    SettingsFixture f;
    const QString legacy = f.platformDocuments() + u"/42"_s;
    writeBox(u"42"_s, legacy, {{u"homePagerIndex"_s, QVariant::fromValue<qint64>(2)}});
    if (otherFileInLegacyFolder) {
      QFile other(legacy + u"/notes.txt"_s);
      QVERIFY(other.open(QIODevice::WriteOnly));
      other.write("mine");
    }
    f.signIn(42);
    QCOMPARE(f.kv->get(u"homePagerIndex"_s, 42), QVariant::fromValue<qint64>(2));
    QVERIFY(!BoxStore::boxExists(u"42"_s, legacy));
    QCOMPARE(QFileInfo::exists(legacy), otherFileInLegacyFolder);
    if (otherFileInLegacyFolder) QVERIFY(QFileInfo::exists(legacy + u"/notes.txt"_s));
    QVERIFY(BoxStore::boxExists(u"42"_s, AppFileManager::instance().userPath()));
  }

  // With no entries there is nothing to copy, and the older file is then left in place, unlike the
  // one in the test above.
  void emptyLegacyUserBoxLeavesItsFolder() {
    SettingsFixture f;
    const QString legacy = f.platformDocuments() + u"/43"_s;
    writeBox(u"43"_s, legacy, {});
    f.signIn(43);
    QVERIFY(BoxStore::boxExists(u"43"_s, legacy));
  }

  void noLegacyFilesOpenEmptyBoxes() {
    SettingsFixture f;
    f.signIn(7);
    QVERIFY(f.kv->globalBox()->entries().isEmpty());
    QVERIFY(BoxStore::instance()->box(u"7"_s)->entries().isEmpty());
    QCOMPARE(f.kv->userBoxId(), std::optional<qint64>(7));
  }

  void initUserReusesAnOpenBoxWithoutLegacyRead() {
    SettingsFixture f;
    auto& files = AppFileManager::instance();
    files.initUserPath(u"9"_s);
    // Box 9 is already open when initUser runs, so it is taken as it stands: "k" is not copied in,
    // the older file remains and the box is the same object.
    auto open = runTask(BoxStore::instance()->openBox(u"9"_s, files.userPath()));
    const QString legacy = f.platformDocuments() + u"/9"_s;
    writeBox(u"9"_s, legacy, {{u"k"_s, true}});
    runTask(f.kv->initUser(9));
    QVERIFY(!f.kv->get(u"k"_s, 9).isValid());
    QVERIFY(BoxStore::boxExists(u"9"_s, legacy));
    QCOMPARE(BoxStore::instance()->box(u"9"_s).get(), open.get());
  }

  void sessionSwitchClosesThePreviousBox() {
    SettingsFixture f;
    f.signIn(1);
    runTask(f.kv->put(u"k"_s, u"one"_s, 1));
    f.signIn(2);
    QVERIFY(!BoxStore::instance()->isBoxOpen(u"1"_s));
    QVERIFY(!f.kv->get(u"k"_s, 2).isValid());
    // A call naming the previous account throws instead of answering from account 2's box.
    QVERIFY_THROWS_EXCEPTION(BoxStoreError, (void)f.kv->get(u"k"_s, 1));
  }

  void perUserCallAfterCloseUserFails() {
    SettingsFixture f;
    f.signIn(5);
    runTask(f.kv->put(u"k"_s, true, 5));
    runTask(f.kv->closeUser());
    QVERIFY_THROWS_EXCEPTION(BoxStoreError, (void)f.kv->get(u"k"_s, 5));
    // A write for a closed account throws too, unlike a global put before init, which does
    // nothing.
    QVERIFY_THROWS_EXCEPTION(BoxStoreError, runTask(f.kv->put(u"k"_s, false, 5)));
    QCOMPARE(f.kv->userBoxId(), std::nullopt);  // nothing remembered
  }

  void putNoneRemovesTheKey() {
    SettingsFixture f;
    runTask(f.kv->put(u"k"_s, u"v"_s));
    runTask(f.kv->put(u"k"_s, QVariant()));
    QVERIFY(!f.kv->get(u"k"_s).isValid());
    // get() alone could not tell a removed key from one stored with an empty value.
    QVERIFY(!f.kv->globalBox()->containsKey(u"k"_s));
  }

  void typedReadOfAnotherKindFails() {
    SettingsFixture f;
    runTask(f.kv->put(u"k"_s, u"text"_s));
    // Qt itself would turn "text" into true; the typed read throws instead of converting, and the
    // stored text stays readable as a string.
    QVERIFY_THROWS_EXCEPTION(KvTypeError, (void)f.kv->getAs<bool>(u"k"_s));
    QCOMPARE(f.kv->getAs<QString>(u"k"_s), std::optional<QString>(u"text"_s));
  }
};

QTEST_GUILESS_MAIN(TestBoxStore)
#include "tst_box_store.moc"
