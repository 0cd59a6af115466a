/*
 * Checks the typed settings getters and setters against a real box store in a temporary folder. A
 * test builds a SettingsFixture, then either plants a raw value through f.kv and reads it through
 * NoSqlData or BaseKvDataData, or writes with a typed setter and looks at the raw entry. The typed
 * objects are singletons while the fixture registers a fresh store, so the fixture must exist
 * before the first typed call. Writes are coroutines and are run to their end with runTask before
 * the result is checked.
 */
#include "data/settings/base_kv_data_data.h"
#include "data/settings/no_sql_data.h"
#include "settings_fixture.h"

#include <QTest>

#include <sys/stat.h>

// Typed box settings: their defaults, conversions and scopes.
class TestBoxSettings : public QObject {
  Q_OBJECT

private Q_SLOTS:
  // A size needs two numbers with a usable height: "800.5,600" is read as 800.5 by 600, while
  // "800,0" gives no size at all rather than a flat window.
  void windowSize_data() {
    QTest::addColumn<QVariant>("stored");
    QTest::addColumn<std::optional<QSizeF>>("expected");
    // Putting an invalid QVariant removes the key, so this row reads a setting that was never
    // stored.
    QTest::newRow("nothing") << QVariant() << std::optional<QSizeF>();
    QTest::newRow("empty") << QVariant(u""_s) << std::optional<QSizeF>();
    QTest::newRow("ok") << QVariant(u"800.5,600"_s) << std::optional<QSizeF>(QSizeF(800.5, 600));
    QTest::newRow("zero height") << QVariant(u"800,0"_s) << std::optional<QSizeF>();
    QTest::newRow("one number") << QVariant(u"800"_s) << std::optional<QSizeF>();
    QTest::newRow("not numbers") << QVariant(u"a,b"_s) << std::optional<QSizeF>();
  }
  void windowSize() {
    QFETCH(QVariant, stored);
    QFETCH(std::optional<QSizeF>, expected);
    SettingsFixture f;
    runTask(f.kv->put(NoSqlData::kWindowSize, stored));
    QCOMPARE(runTask(NoSqlData::instance().getWindowSize()), expected);
  }

  // Unlike the size, a missing position is not none but (-1, -1); none is kept for text that
  // cannot be read. Negative coordinates are ordinary values, as "10,-20" shows.
  void windowPosition_data() {
    QTest::addColumn<QVariant>("stored");
    QTest::addColumn<std::optional<QPointF>>("expected");
    QTest::newRow("nothing") << QVariant() << std::optional<QPointF>(QPointF(-1, -1));
    QTest::newRow("ok") << QVariant(u"10,-20"_s) << std::optional<QPointF>(QPointF(10, -20));
    QTest::newRow("first not a number") << QVariant(u"x,20"_s) << std::optional<QPointF>();
    // The text must have exactly two parts; the first two of "1,2,3" are not taken as a position.
    QTest::newRow("three parts") << QVariant(u"1,2,3"_s) << std::optional<QPointF>();
  }
  void windowPosition() {
    QFETCH(QVariant, stored);
    QFETCH(std::optional<QPointF>, expected);
    SettingsFixture f;
    runTask(f.kv->put(NoSqlData::kWindowPosition, stored));
    QCOMPARE(runTask(NoSqlData::instance().getWindowPosition()), expected);
  }

  // The setters must write the text form the getters parse. The half in 768.5 and the sign of -3
  // would be lost by a whole-number or unsigned format.
  void windowGeometryRoundTrips() {
    SettingsFixture f;
    auto& data = NoSqlData::instance();
    runTask(data.setWindowSize(QSizeF(1024, 768.5)));
    runTask(data.setWindowPosition(QPointF(-3, 40)));
    QCOMPARE(runTask(data.getWindowSize()), std::optional<QSizeF>(QSizeF(1024, 768.5)));
    QCOMPARE(runTask(data.getWindowPosition()), std::optional<QPointF>(QPointF(-3, 40)));
  }

  void searchSelectInventoryType() {
    SettingsFixture f;
    auto& data = NoSqlData::instance();
    QCOMPARE(data.searchSelectInventoryType(), SearchSelectInventoryType::none);
    runTask(data.setSearchSelectInventoryType(SearchSelectInventoryType::select));
    // The choice is stored as a 64-bit number, select as 2, so these codes must stay fixed for
    // settings already on disk.
    QCOMPARE(f.kv->get(u"searchSelectInventoryType"_s), QVariant::fromValue<qint64>(2));
    QCOMPARE(data.searchSelectInventoryType(), SearchSelectInventoryType::select);
    // 7 is the code of no choice; the getter falls back to none instead of casting the number to
    // the enum.
    runTask(f.kv->put(u"searchSelectInventoryType"_s, QVariant::fromValue<qint64>(7)));
    QCOMPARE(data.searchSelectInventoryType(), SearchSelectInventoryType::none);
  }

  // Two keys can hold this choice, and the name wins over the old number: "mach" beside old code 2
  // gives mach, although 2 alone gives none. An unknown name and two missing keys both end at
  // mach.
  void todoDelAddInventoryType_data() {
    QTest::addColumn<QVariant>("name");
    QTest::addColumn<QVariant>("oldCode");
    QTest::addColumn<TodoDelAddInventoryType>("expected");
    const QVariant none;
    QTest::newRow("name none") << QVariant(u"none"_s) << none << TodoDelAddInventoryType::none;
    QTest::newRow("name mach") << QVariant(u"mach"_s) << QVariant::fromValue<qint64>(2)
                               << TodoDelAddInventoryType::mach;
    QTest::newRow("unknown name") << QVariant(u"other"_s) << none << TodoDelAddInventoryType::mach;
    QTest::newRow("old 2") << none << QVariant::fromValue<qint64>(2) << TodoDelAddInventoryType::none;
    QTest::newRow("old 1") << none << QVariant::fromValue<qint64>(1) << TodoDelAddInventoryType::mach;
    QTest::newRow("nothing") << none << none << TodoDelAddInventoryType::mach;
  }
  void todoDelAddInventoryType() {
    QFETCH(QVariant, name);
    QFETCH(QVariant, oldCode);
    QFETCH(TodoDelAddInventoryType, expected);
    SettingsFixture f;
    runTask(f.kv->put(u"todoDelAddInventoryTypeName"_s, name));
    runTask(f.kv->put(u"todoDelAddInventoryType"_s, oldCode));
    QCOMPARE(NoSqlData::instance().todoDelAddInventoryType(), expected);
  }

  // The first four setters store a fixed value whatever they are given: setIsRoot(false) stores
  // true, setIsShowSearchTip(true) stores false and setPinYinVersion(5) stores 1. A caller cannot
  // use them to turn the setting back.
  void forcedValueSetters() {
    SettingsFixture f;
    auto& data = NoSqlData::instance();
    runTask(data.setIsRoot(false));
    QCOMPARE(f.kv->get(u"isRoot"_s), QVariant(true));
    runTask(data.setIsShowSearchTip(true));
    QCOMPARE(f.kv->get(u"isShowSearchTip"_s), QVariant(false));
    runTask(data.setShowFoodTextModeTip(true));
    QCOMPARE(data.showFoodTextModeTip(), false);
    runTask(data.setPinYinVersion(5));
    QCOMPARE(f.kv->get(u"pinYinVersion"_s), QVariant::fromValue<qint64>(1));
    runTask(data.setTodoDelAddInventoryType(TodoDelAddInventoryType::none));
    // The setter writes the name key, the one that wins when the choice is read.
    QCOMPARE(f.kv->get(u"todoDelAddInventoryTypeName"_s), QVariant(u"none"_s));
  }

  void defaults() {
    SettingsFixture f;
    auto& data = NoSqlData::instance();
    QCOMPARE(data.isRoot(), false);
    QCOMPARE(data.showNoTagRecipe(), true);
    QCOMPARE(data.isShowClearBuyTodoTip(), true);
    // No stored language is none, which differs from a stored index that is unknown: that one
    // gives zhSC.
    QCOMPARE(data.languageType(), std::nullopt);
    QCOMPARE(data.searchSelectInventoryUidList(), QStringList());
    QVERIFY(data.searchSelectInventoryPlanList().isEmpty());
    QCOMPARE(data.mainPagerIndex(), 0);
    QCOMPARE(BaseKvDataData::instance().allowPrivacyTime(), 0);
    QCOMPARE(BaseKvDataData::instance().userToken(), std::nullopt);
  }

  // The stored index goes through a mapping that is not one to one: 3 and 4 both mean zhTC. An
  // index outside it, such as 42, gives zhSC.
  void languageIndexMapping_data() {
    QTest::addColumn<qint64>("index");
    QTest::addColumn<LanguageType>("expected");
    QTest::newRow("0") << qint64(0) << LanguageType::enUs;
    QTest::newRow("3") << qint64(3) << LanguageType::zhTC;
    QTest::newRow("4") << qint64(4) << LanguageType::zhTC;
    QTest::newRow("9") << qint64(9) << LanguageType::koKr;
    QTest::newRow("unknown") << qint64(42) << LanguageType::zhSC;
  }
  void languageIndexMapping() {
    QFETCH(qint64, index);
    QFETCH(LanguageType, expected);
    SettingsFixture f;
    runTask(f.kv->put(u"languageType"_s, QVariant::fromValue(index)));
    QCOMPARE(NoSqlData::instance().languageType(), std::optional<LanguageType>(expected));
  }

  void perUserKeysFollowTheSignedInAccount() {
    SettingsFixture f;
    auto& data = NoSqlData::instance();
    std::optional<qint64> signedIn;
    // The lambda holds signedIn by reference, so the assignment further down changes the account
    // the settings see without setting the hooks again.
    data.setHooks({[&] { return signedIn; }, {}, {}});
    runTask(data.setMainPagerIndex(3));  // nobody signed in: the global box
    QCOMPARE(f.kv->get(u"mainPagerIndex"_s), QVariant::fromValue<qint64>(3));

    // The user's box has to be open before signedIn names the account, because a per-user read
    // without an open box throws.
    f.signIn(11);
    signedIn = 11;
    // The user's box does not fall back to the global one: the answer is the default 0, not the 3
    // stored there.
    QCOMPARE(data.mainPagerIndex(), 0);
    runTask(data.setMainPagerIndex(1));
    runTask(data.setLastSaveDateTime(QDateTime::fromMSecsSinceEpoch(1709784306000)));
    QCOMPARE(f.kv->get(u"mainPagerIndex"_s, 11), QVariant::fromValue<qint64>(1));
    QCOMPARE(f.kv->get(u"mainPagerIndex"_s), QVariant::fromValue<qint64>(3));
    QCOMPARE(data.lastSaveDateTime(), std::optional<QDateTime>(QDateTime::fromMSecsSinceEpoch(1709784306000)));

    // signedIn still says 11 while that box is closed. The read must throw; answering 3 from the
    // global box would pass off another scope's value as the user's.
    runTask(f.kv->closeUser());
    QVERIFY_THROWS_EXCEPTION(BoxStoreError, (void)data.mainPagerIndex());
  }

  void plannedRecipesOfThePantrySearch() {
    SettingsFixture f;
    auto& data = NoSqlData::instance();
    CacheInventoryUseInfo planned;
    planned.name = u"汤"_s;
    planned.recipeId = u"r-1"_s;
    // The second entry is left at its defaults, to show that an unset name comes back as none and
    // not as an empty string.
    runTask(data.setSearchSelectInventoryPlanList({planned, CacheInventoryUseInfo{}}));
    const auto list = data.searchSelectInventoryPlanList();
    QCOMPARE(list.size(), 2);
    QCOMPARE(list[0].recipeId, std::optional<QString>(u"r-1"_s));
    QCOMPARE(list[1].name, std::nullopt);
    // Broken JSON throws, whereas a missing list reads as empty, so damaged data is not mistaken
    // for no plans.
    runTask(f.kv->put(u"searchSelectInventoryPlanList"_s, u"{broken"_s));
    QVERIFY_THROWS_EXCEPTION(JsonFormatError, (void)data.searchSelectInventoryPlanList());
  }

  void gridWidths() {
    SettingsFixture f;
    auto& data = NoSqlData::instance();
    // The second hook turns a size step and the available width into an item width; the third
    // supplies the width for the getter that takes none.
    data.setHooks({{},
                   [](GridItemSize size, double width) { return width / (static_cast<int>(size) + 2); },
                   [] { return 900.0; }});
    QCOMPARE(data.getMarkPlanGridRecipeSize(600), 200.0);  // medium by default: 600 / 3
    // A width of 0.5 does not count as a chosen width, so the getter still answers with the
    // computed 200. The 180 below does count and comes back unchanged, whatever the available
    // width.
    runTask(data.setMarkPlanGridRecipeSize(0.5));
    QCOMPARE(data.getMarkPlanGridRecipeSize(600), 200.0);
    runTask(data.setMarkPlanGridRecipeSize(180));
    QCOMPARE(data.getMarkPlanGridRecipeSize(600), 180.0);
    // No width is passed here, so the third hook's 900 is used: 900 / 3 = 300.
    QCOMPARE(data.homeGridRecipeSize(), 300.0);
  }

  void privacyTimesAndDebugUrl() {
    SettingsFixture f;
    auto& base = BaseKvDataData::instance();
    runTask(base.allowPrivacyTimeSet(1700000000000));
    runTask(base.debugUrlSet(u"https://dev.example/api"_s));
    QCOMPARE(base.allowPrivacyTime(), 1700000000000);
    QCOMPARE(base.debugUrl(), std::optional<QString>(u"https://dev.example/api"_s));
    // Setting none clears the address, so the getter reports none again rather than an empty
    // string.
    runTask(base.debugUrlSet(std::nullopt));
    QCOMPARE(base.debugUrl(), std::nullopt);
    runTask(base.userIdSet(12));
    QCOMPARE(base.userId(), std::optional<qint64>(12));
  }

  void userTokenIsStoredProtected() {
    SettingsFixture f;
    auto& base = BaseKvDataData::instance();
    runTask(base.userTokenSet(u"tok-secret-77"_s));
    // Reads the raw entry past the typed getter, which would hand back the clear token and hide
    // how it is stored.
    const QString stored = f.kv->get(u"user_token"_s).toString();
    QVERIFY(!stored.contains(u"tok-secret-77"_s));
    QCOMPARE(base.userToken(), std::optional<QString>(u"tok-secret-77"_s));
    runTask(base.userTokenSet(std::nullopt));
    QVERIFY(!f.kv->get(u"user_token"_s).isValid());
  }

  // Each start puts its markers and the signed-in token again; what is stored already is not
  // written again (on a full disk that rewrite failed and stopped the start), a change is.
  void whatIsStoredIsNotWrittenAgain() {
    SettingsFixture f;
    auto& base = BaseKvDataData::instance();
    const QString file = f.documents() + u"/_defkey.box"_s;
    // The inode number shows whether the box file was written: a write leaves a new file under the
    // same name. A failed stat gives 0, which is why the first value is checked before it is
    // compared; two failures would look like an unchanged file.
    const auto inode = [&] {
      struct stat st {};
      return ::stat(QFile::encodeName(file).constData(), &st) == 0 ? st.st_ino : ino_t(0);
    };
    runTask(NoSqlData::instance().setPinYinVersion(1));
    runTask(base.userTokenSet(u"tok-secret-77"_s));
    const ino_t first = inode();
    QVERIFY(first != 0);
    runTask(NoSqlData::instance().setPinYinVersion(1));
    runTask(base.userTokenSet(u"tok-secret-77"_s));
    // The same value put directly through the box settings must not write either, so the
    // comparison cannot live in the typed setters alone.
    runTask(f.kv->put(u"pinYinVersion"_s, QVariant::fromValue<qint64>(1)));
    QCOMPARE(inode(), first);
    // The same number as another kind is another value.
    runTask(f.kv->put(u"pinYinVersion"_s, 1.0));
    const ino_t second = inode();
    QVERIFY(second != first);
    runTask(base.userTokenSet(u"tok-other"_s));
    QVERIFY(inode() != second);
    QCOMPARE(base.userToken(), std::optional<QString>(u"tok-other"_s));
  }

  void clearTextUserTokenIsAcceptedOnceAndStoredProtected() {
    SettingsFixture f;
    runTask(f.kv->put(u"user_token"_s, u"legacy-clear-token"_s));
    // This read does the conversion: it returns the clear token and replaces the stored entry with
    // a protected one, so the raw entry is only looked at afterwards.
    QCOMPARE(BaseKvDataData::instance().userToken(), std::optional<QString>(u"legacy-clear-token"_s));
    const QString stored = f.kv->get(u"user_token"_s).toString();
    QVERIFY(stored != u"legacy-clear-token"_s);
    QCOMPARE(f.protection->unprotect(stored), std::optional<QString>(u"legacy-clear-token"_s));
    // The search covers the test's whole root, so a leftover copy of the clear token in another
    // file would be found too.
    QVERIFY(f.filesContaining("legacy-clear-token").isEmpty());
  }
};

QTEST_GUILESS_MAIN(TestBoxSettings)
#include "tst_box_settings.moc"
