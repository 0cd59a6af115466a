/*
 * Checks how three record types are laid out as bytes in a box, which errors their readers raise,
 * and how two DAO singletons keep such records on disk. The layout tests go through free helpers
 * or call an adapter directly, so they need neither a store nor folders. The later tests create a
 * SettingsFixture first and then work on the process-wide BoxStore and DAO singletons, opening a
 * box before they put records into it.
 */
#include "data/settings/no_sql_table_manager.h"
#include "settings_fixture.h"

#include <QTest>

namespace {

// Builds a new set on each call, so the byte tests do not depend on what the global store has
// registered.
BoxAdapters allAdapters() {
  BoxAdapters adapters;
  adapters.add(std::make_shared<UploadOkImageAdapter>());
  adapters.add(std::make_shared<TranslationTextAdapter>());
  adapters.add(std::make_shared<DeletedRecipeInfoAdapter>());
  return adapters;
}

// The writer holds a pointer to the adapter set, so the set is declared first and is destroyed
// last. The result starts with kind, type id and length; the output of body() has no such header.
QByteArray encode(const QVariant& value) {
  const BoxAdapters adapters = allAdapters();
  BoxWriter writer(&adapters);
  writer.writeValue(value);
  return writer.data();
}

QVariant decode(const QByteArray& data) {
  const BoxAdapters adapters = allAdapters();
  BoxReader reader(data, &adapters);
  return reader.readValue();
}

// The field map of one object body, written by hand.
QByteArray body(const QList<QPair<quint8, QVariant>>& fields) {
  // The fields passed here are text, dates and nulls, so the writer gets no adapter set.
  BoxWriter writer;
  BoxFields::write(writer, fields);
  return writer.data();
}

DeletedRecipeInfo sampleDeleted() {
  DeletedRecipeInfo d;
  d.uid = u"0190a1b2-uid"_s;
  d.recipeName = u"番茄炒蛋"_s;
  d.userUid = u"user-uid"_s;
  // The 123 ms part gives the round trip something to lose if a format kept whole seconds.
  d.deletedTime = QDateTime::fromMSecsSinceEpoch(1709784306123, Qt::LocalTime);
  d.tagNames = QStringList{u"家常"_s, u"快手"_s};
  d.imageList = QStringList{};
  return d;
}

}  // namespace

// Typed object boxes: field layouts, their readers' rules and the two access classes.
class TestObjectBoxes : public QObject {
  Q_OBJECT

private Q_SLOTS:
  void recordsRoundTrip() {
    const UploadOkImage image{u"md5"_s, u"https://img/x.jpg"_s, u"x.jpg"_s, 2048.5};
    QCOMPARE(decode(encode(QVariant::fromValue(image))).value<UploadOkImage>(), image);
    // All four fields are null here, the opposite case to the filled image above.
    const UploadOkImage bare{};
    QCOMPARE(decode(encode(QVariant::fromValue(bare))).value<UploadOkImage>(), bare);
    const TranslationText text{u"你好"_s, std::nullopt, true};
    QCOMPARE(decode(encode(QVariant::fromValue(text))).value<TranslationText>(), text);
    const DeletedRecipeInfo deleted = sampleDeleted();
    QCOMPARE(decode(encode(QVariant::fromValue(deleted))).value<DeletedRecipeInfo>(), deleted);
  }

  void fieldCountsAndOrder() {
    // Count byte, then index byte and value per field, in index order.
    BoxWriter w(nullptr);
    const UploadOkImage image{u"a"_s, std::nullopt, std::nullopt, std::nullopt};
    UploadOkImageAdapter().write(w, QVariant::fromValue(image));
    // Traced: count 4, index 0 with the three bytes of the text value, then indexes 1, 2 and 3,
    // each with one zero byte for null. The explicit length 11 is needed because the data holds
    // zero bytes, where a plain C string would end. The literal is split before "a" because a is a
    // hex digit and would otherwise be read as part of the \x01 escape.
    const QByteArray expected = QByteArray(
        "\x04\x00\x05\x01"
        "a"
        "\x01\x00\x02\x00\x03\x00",
        11);
    QCOMPARE(w.data(), expected);
  }

  void unknownFieldIndexesAreIgnored() {
    // Index 9 stands between two known fields, so the reader has to consume its whole value to
    // find index 1 afterwards. The size field is absent and must come out as null.
    const QByteArray data = body({{0, u"m"_s}, {9, u"future"_s}, {1, u"https://u"_s}});
    BoxReader reader(data);
    const auto image = UploadOkImageAdapter().read(reader).value<UploadOkImage>();
    QCOMPARE(image.md5Text, std::optional<QString>(u"m"_s));
    QCOMPARE(image.url, std::optional<QString>(u"https://u"_s));
    QCOMPARE(image.size, std::nullopt);
  }

  void truncatedDataFails_data() {
    QTest::addColumn<QByteArray>("data");
    const QByteArray full = encode(QVariant::fromValue(sampleDeleted()));
    QTest::newRow("empty") << QByteArray();
    QTest::newRow("no count byte") << full.left(3);  // kind, type id, length: body cut off
    QTest::newRow("cut in a value") << full.left(full.size() - 3);
    // Type id 4 with a body length of 1: the body is just a count of 8, and no field follows.
    QTest::newRow("count without fields") << QByteArray("\x08\x04\x01\x08", 4);
    // Body length 2: a count of 2 and index 0, then the data ends where the value should start.
    QTest::newRow("index without value") << QByteArray("\x08\x04\x02\x02\x00", 5);
  }
  // A try block instead of QVERIFY_THROWS_EXCEPTION because the message is compared too; all five
  // rows must end in the same text.
  void truncatedDataFails() {
    QFETCH(QByteArray, data);
    try {
      decode(data);
      QFAIL("read truncated data");
    } catch (const BoxStoreError& e) {
      QCOMPARE(QString::fromUtf8(e.what()), u"Not enough bytes available."_s);
    }
  }

  // Each row spoils one field and keeps the others valid, so the exception can be put down to that
  // field: index 0 is the uid, index 3 the time. A null uid must fail just as an absent one does.
  void requiredFieldsMustBePresentAndOfTheirKind_data() {
    QTest::addColumn<QByteArray>("data");
    const QVariant when = QDateTime::fromMSecsSinceEpoch(0);
    QTest::newRow("uid missing") << body({{2, u"u"_s}, {3, when}});
    QTest::newRow("time is text") << body({{0, u"id"_s}, {2, u"u"_s}, {3, u"2024"_s}});
    QTest::newRow("uid none") << body({{0, QVariant()}, {2, u"u"_s}, {3, when}});
  }
  void requiredFieldsMustBePresentAndOfTheirKind() {
    QFETCH(QByteArray, data);
    BoxReader reader(data);
    QVERIFY_THROWS_EXCEPTION(BoxStoreError, DeletedRecipeInfoAdapter().read(reader));
  }

  // The cast to the base class lets adapters of different types be compared. The hash must equal
  // that of the type id alone, which is 4 here.
  void adaptersAreEqualByTypeAndId() {
    QVERIFY(UploadOkImageAdapter() == UploadOkImageAdapter());
    QVERIFY(!(static_cast<const BoxTypeAdapter&>(UploadOkImageAdapter()) == TranslationTextAdapter()));
    QCOMPARE(qHash(DeletedRecipeInfoAdapter()), qHash(4));
  }

  // Null prints as the word null and 3.0 as 3. The deleted recipe is compared only up to its time,
  // whose printed form stays unchecked.
  void textForms() {
    const UploadOkImage image{u"m"_s, u"u"_s, std::nullopt, 3.0};
    QCOMPARE(image.toString(), u"UploadOkImage{md5Text: m, url: u, fileName: null, size: 3}"_s);
    QVERIFY(sampleDeleted().toString().startsWith(
        u"DeletedRecipeInfo{uid: 0190a1b2-uid, recipeName: 番茄炒蛋, deletedTime: "_s));
  }

  // The store throws for an id that is already taken, as the last check shows, so a second
  // registerNoSqlAdapters() has to skip the ids it finds or its exception would end this test.
  void registeringTwiceAddsNothing() {
    SettingsFixture f;  // init registered the adapters once
    registerNoSqlAdapters();
    QVERIFY(BoxStore::instance()->isAdapterRegistered(1));
    QVERIFY(BoxStore::instance()->isAdapterRegistered(2));
    QVERIFY(BoxStore::instance()->isAdapterRegistered(4));
    QVERIFY_THROWS_EXCEPTION(BoxStoreError,
                             BoxStore::instance()->registerAdapter(std::make_shared<UploadOkImageAdapter>()));
  }

  void uploadReceiptsAreDrained() {
    SettingsFixture f;
    auto& dao = UploadOkImageDao::instance();
    QVERIFY(dao.getAll().isEmpty());  // not open yet
    runTask(dao.clearAll());
    runTask(NoSqlTableManager::initNoUerTable());
    QVERIFY(BoxStore::boxExists(u"UploadOkImage"_s, AppFileManager::instance().noSqlPath()) ||
            QFileInfo(AppFileManager::instance().noSqlPath()).isDir());
    QVERIFY(dao.getAllTypeUploadImageReceiveInfo().isEmpty());

    // The records are put through the store by box name, not through the DAO, so getAll() finding
    // them shows that both use the same box.
    auto box = BoxStore::instance()->box(u"UploadOkImage"_s);
    // The url is empty text, not null: the filtered list must leave this record out while getAll()
    // still returns it.
    const UploadOkImage noUrl{u"a"_s, u""_s, u"a.jpg"_s, 1.0};
    const UploadOkImage withUrl{u"b"_s, u"https://img/b.jpg"_s, u"b.jpg"_s, 2.0};
    runTask(box->put(u"0"_s, QVariant::fromValue(noUrl)));
    runTask(box->put(u"1"_s, QVariant::fromValue(withUrl)));
    QCOMPARE(dao.getAll(), (QList<UploadOkImage>{noUrl, withUrl}));
    QCOMPARE(dao.getAllTypeUploadImageReceiveInfo(), QList<UploadOkImage>{withUrl});
    runTask(dao.clearAll());
    QVERIFY(dao.getAll().isEmpty());
  }

  // A sign-in alone is followed by open() each time, and it is open() that moves the DAO to the
  // new user's folder and closes the previous box. User 1's record must be hidden from user 2 and
  // be back when user 1 returns.
  void deletedRecipeBoxFollowsTheSession() {
    SettingsFixture f;
    auto& dao = DeletedRecipeDao::instance();
    f.signIn(1);
    runTask(dao.open());
    auto first = dao.box();
    QCOMPARE(first->folder(), AppFileManager::instance().userPath());
    runTask(first->put(u"x"_s, QVariant::fromValue(sampleDeleted())));

    f.signIn(2);
    runTask(dao.open());
    QVERIFY(!first->isOpen());
    QCOMPARE(dao.box()->folder(), AppFileManager::instance().userPath());
    QVERIFY(dao.box()->entries().isEmpty());
    runTask(dao.close());
    QVERIFY(!dao.box()->isOpen());
    runTask(dao.close());  // closing again is harmless

    f.signIn(1);
    runTask(dao.open());
    QCOMPARE(dao.box()->get(u"x"_s).value<DeletedRecipeInfo>(), sampleDeleted());
  }

  // No signIn() comes before open(), so there is no user folder to put the box in.
  void deletedRecipeOpenWithoutUserFolderFails() {
    SettingsFixture f;
    QVERIFY_THROWS_EXCEPTION(BoxStoreError, runTask(DeletedRecipeDao::instance().open()));
  }
};

QTEST_GUILESS_MAIN(TestObjectBoxes)
#include "tst_object_boxes.moc"
