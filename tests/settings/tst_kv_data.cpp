/*
 * Pins down how settings are read from and written to the preference file and the box store:
 * defaults, numeric codes, packed strings, JSON values and protected tokens. Most tests put a raw
 * value under its key and read it back through KVData, or call a setter and look at the raw value,
 * so the stored format is checked apart from the conversions. KVData and PreferenceFile are
 * reached as shared instances, so the fixture has to be built before either is used. The later
 * tests cover the one-time move of old preferences into the box store and scan the files for
 * tokens in the clear.
 */
#include "data/settings/base_kv_data_data.h"
#include "settings_fixture.h"

#include <QTest>

namespace {

// The cards as (type index, shown) pairs, for comparing.
QList<QPair<int, qint64>> codes(const QList<HomeCardInfo>& cards) {
  // Plain integer pairs let QCOMPARE work without an equality operator for HomeCardInfo, and they
  // keep order and duplicates visible.
  QList<QPair<int, qint64>> out;
  for (const auto& card : cards) out.append({static_cast<int>(card.type), card.show});
  return out;
}

// Writes a preference value straight into the store, as an earlier run left it.
void storeRaw(const QString& key, const QVariant& value) { runTask(PreferenceFile::instance()->setValue(key, value)); }

}  // namespace

// The preference keys with their defaults and conversions, and the protected sign-in.
class TestKvData : public QObject {
  Q_OBJECT

  static KVData& kv() { return KVData::instance(); }

private Q_SLOTS:
  void defaults() {
    SettingsFixture f;
    auto& d = kv();
    // The value is above the signed 32-bit range, so it needs a 64-bit literal and a 64-bit
    // getter; cut to an int it would turn negative.
    QCOMPARE(d.themeColor(), 0xFFFB8C00LL);
    QCOMPARE(d.customAppearance(), AppThemeMode::system);
    QCOMPARE(d.isSystemTextScaleFactor(), true);
    QCOMPARE(d.textScaleFactorIndex(), 4);
    QCOMPARE(d.isShowTagRecipeCount(), true);
    QCOMPARE(d.isFoodDefOpenTextMod(), false);
    QCOMPARE(d.isBuyTodoTypeFood(), true);
    QCOMPARE(d.recipeListShowType(), RecipeListShowType::grid);
    QCOMPARE(d.recipeListSortType(), RecipeListSortType::crateTime);
    QCOMPARE(d.recipeListSizeType(), GridItemSize::medium);
    QCOMPARE(d.recipeListOrder(), ListOrder::ase);
    QCOMPARE(d.getWordSegmentLang(), WordSegmentLang::ZH);
    QCOMPARE(d.isShowLike(), true);
    QCOMPARE(d.imageCompressionEnabled(), true);
    QCOMPARE(d.showNoTagRecipeCount(), 20);
    QCOMPARE(d.isFirstTipClose(), true);
    QCOMPARE(d.forceUpdateCode(), -1);
    QCOMPARE(d.migrationUserId(), -1);
    QCOMPARE(d.spIsAutoSync(), true);
    QCOMPARE(d.isMoveOk(), false);
    QCOMPARE(d.loginUserJson(), std::nullopt);
    QCOMPARE(d.forceUpdateInfo(), std::nullopt);
    QCOMPARE(d.getSearchHistory(), QStringList());
    // With nothing stored the getter falls back to the current time, which matches only because
    // the test clock stands still between the two calls.
    QCOMPARE(d.leaveAppTime(), f.env.clock().nowMs());
    // Reading a default never stores it.
    QVERIFY(!QFileInfo::exists(PreferenceFile::defaultPath()));
  }

  // Each row gives a key, the raw number stored under it and the name of the enum member it should
  // read as. Numbers outside the known range are included on purpose, because what they read as is
  // not always the default: sort falls back to crateTime when nothing is stored, but code 7 reads
  // as lastTime, and order defaults to ase while code 3 reads as des.
  void storedCodes_data() {
    QTest::addColumn<QString>("key");
    QTest::addColumn<qint64>("code");
    QTest::addColumn<QString>("expected");
    QTest::newRow("appearance 1") << u"_customAppearance"_s << qint64(1) << u"light"_s;
    QTest::newRow("appearance 2") << u"_customAppearance"_s << qint64(2) << u"dark"_s;
    // Code 3 is not the index of a member; it reads as system, the same as having nothing stored.
    QTest::newRow("appearance 3") << u"_customAppearance"_s << qint64(3) << u"system"_s;
    QTest::newRow("sort 0") << u"_recipeListSortType"_s << qint64(0) << u"name"_s;
    QTest::newRow("sort 1") << u"_recipeListSortType"_s << qint64(1) << u"lastTime"_s;
    QTest::newRow("sort 7") << u"_recipeListSortType"_s << qint64(7) << u"lastTime"_s;
    QTest::newRow("show 0") << u"_recipeListShowType"_s << qint64(0) << u"list"_s;
    QTest::newRow("show 5") << u"_recipeListShowType"_s << qint64(5) << u"grid"_s;
    QTest::newRow("size 0") << u"_markRecipeListItemSize"_s << qint64(0) << u"small"_s;
    QTest::newRow("size 2") << u"_markRecipeListItemSize"_s << qint64(2) << u"big"_s;
    QTest::newRow("size 9") << u"_markRecipeListItemSize"_s << qint64(9) << u"medium"_s;
    QTest::newRow("order 3") << u"_recipeListOrder"_s << qint64(3) << u"des"_s;
  }
  void storedCodes() {
    QFETCH(QString, key);
    QFETCH(qint64, code);
    QFETCH(QString, expected);
    SettingsFixture f;
    storeRaw(key, QVariant::fromValue(code));
    auto& d = kv();
    // The lists turn an enum value back into its name, so one table of strings can serve five enum
    // types. Their order has to follow the enum members: for "sort 7" the getter gives lastTime,
    // whose index 1 picks the second name. A member inserted in the middle of an enum needs the
    // same change here.
    static const QStringList appearance{u"system"_s, u"light"_s, u"dark"_s};
    static const QStringList sort{u"name"_s, u"lastTime"_s, u"crateTime"_s};
    static const QStringList show{u"list"_s, u"grid"_s};
    static const QStringList size{u"small"_s, u"medium"_s, u"big"_s};
    static const QStringList order{u"ase"_s, u"des"_s};
    // Stays empty if a row uses a key that none of the branches below know, so such a row fails
    // instead of passing unnoticed.
    QString got;
    if (key == u"_customAppearance"_s) got = appearance[static_cast<int>(d.customAppearance())];
    if (key == u"_recipeListSortType"_s) got = sort[static_cast<int>(d.recipeListSortType())];
    if (key == u"_recipeListShowType"_s) got = show[static_cast<int>(d.recipeListShowType())];
    if (key == u"_markRecipeListItemSize"_s) got = size[static_cast<int>(d.markRecipeLiseItemSize())];
    if (key == u"_recipeListOrder"_s) got = order[static_cast<int>(d.recipeListOrder())];
    QCOMPARE(got, expected);
  }

  void settersStoreMemberIndexes() {
    SettingsFixture f;
    auto& d = kv();
    d.setRecipeListSortType(RecipeListSortType::lastTime);
    d.setCustomAppearance(AppThemeMode::dark);
    d.setRecipeListShowType(RecipeListShowType::list);
    // The raw value is read past KVData, since a setter and getter that shared a wrong numbering
    // would still agree with each other.
    QCOMPARE(PreferenceFile::instance()->value(u"_recipeListSortType"_s), QVariant::fromValue<qint64>(1));
    QCOMPARE(PreferenceFile::instance()->value(u"_customAppearance"_s), QVariant::fromValue<qint64>(2));
    QCOMPARE(d.recipeListShowType(), RecipeListShowType::list);
  }

  // Steps 1 to 7 are valid and 4 is the neutral one. The rows 0 and 8 sit just outside both ends
  // and give 1.0, the same as nothing stored, so a damaged index cannot shrink or blow up the
  // text.
  void textScaleSteps_data() {
    QTest::addColumn<QVariant>("stored");
    QTest::addColumn<double>("factor");
    QTest::newRow("nothing") << QVariant() << 1.0;
    QTest::newRow("1") << QVariant::fromValue<qint64>(1) << 0.82;
    QTest::newRow("4") << QVariant::fromValue<qint64>(4) << 1.0;
    QTest::newRow("5") << QVariant::fromValue<qint64>(5) << 1.11;
    QTest::newRow("7") << QVariant::fromValue<qint64>(7) << 1.35;
    QTest::newRow("0") << QVariant::fromValue<qint64>(0) << 1.0;
    QTest::newRow("8") << QVariant::fromValue<qint64>(8) << 1.0;
  }
  void textScaleSteps() {
    QFETCH(QVariant, stored);
    QFETCH(double, factor);
    SettingsFixture f;
    // An invalid QVariant stands for a key that was never written, so the store is left untouched
    // for that row.
    if (stored.isValid()) storeRaw(u"_textScaleFactorIndex"_s, stored);
    QCOMPARE(kv().textScaleFactor(), factor);
  }

  // The stored number is a code, not a count of days: 0, 1 and 2 mean one day more than the code,
  // 3 means five days and 5 means all, given as 0. A number without a meaning of its own, such as
  // 9, is passed through as the count. Callers therefore have to treat a result of 0 as no limit
  // and not as no days.
  void planDayCodes_data() {
    QTest::addColumn<QVariant>("stored");
    QTest::addColumn<qint64>("days");
    QTest::newRow("nothing") << QVariant() << qint64(7);
    QTest::newRow("0") << QVariant::fromValue<qint64>(0) << qint64(1);
    QTest::newRow("1") << QVariant::fromValue<qint64>(1) << qint64(2);
    QTest::newRow("2") << QVariant::fromValue<qint64>(2) << qint64(3);
    QTest::newRow("3") << QVariant::fromValue<qint64>(3) << qint64(5);
    QTest::newRow("5 all") << QVariant::fromValue<qint64>(5) << qint64(0);
    QTest::newRow("9 as is") << QVariant::fromValue<qint64>(9) << qint64(9);
  }
  void planDayCodes() {
    QFETCH(QVariant, stored);
    QFETCH(qint64, days);
    SettingsFixture f;
    if (stored.isValid()) storeRaw(u"home_plan_max"_s, stored);
    QCOMPARE(kv().getHomePlanMaxCount(), days);
  }

  // The stored form is "word,shown" entries joined by dots. A list with fewer than five cards is
  // filled up from the defaults by position, not by type: after two cards have been read, the
  // third, fourth and fifth default follow.
  void homeCardList_data() {
    QTest::addColumn<QVariant>("stored");
    QTest::addColumn<QList<HomeCardInfo>>("expected");
    const QList<HomeCardInfo> defaults{{HomeCardType::recipe, 1},
                                       {HomeCardType::plan, 1},
                                       {HomeCardType::buy_list, 1},
                                       {HomeCardType::star_recipe, 1},
                                       {HomeCardType::no_tag_recipe, 0}};
    QTest::newRow("nothing") << QVariant() << defaults;
    QTest::newRow("empty") << QVariant(u""_s) << defaults;
    QTest::newRow("two entries") << QVariant(u"plan,1.recipe,0"_s)
                                 << QList<HomeCardInfo>{{HomeCardType::plan, 1},
                                                        {HomeCardType::recipe, 0},
                                                        {HomeCardType::buy_list, 1},
                                                        {HomeCardType::star_recipe, 1},
                                                        {HomeCardType::no_tag_recipe, 0}};
    // Three parts give two cards, both shown, so the text x does not hide a card and the fill
    // starts at the third default.
    QTest::newRow("bad parts") << QVariant(u"plan,1.nocomma.recipe,x"_s)
                               << QList<HomeCardInfo>{{HomeCardType::plan, 1},
                                                      {HomeCardType::recipe, 1},
                                                      {HomeCardType::buy_list, 1},
                                                      {HomeCardType::star_recipe, 1},
                                                      {HomeCardType::no_tag_recipe, 0}};
    // An unknown word leaves the same five cards as the defaults, with recipe in front.
    QTest::newRow("unknown word") << QVariant(u"weather,1"_s)
                                  << QList<HomeCardInfo>{{HomeCardType::recipe, 1},
                                                         {HomeCardType::plan, 1},
                                                         {HomeCardType::buy_list, 1},
                                                         {HomeCardType::star_recipe, 1},
                                                         {HomeCardType::no_tag_recipe, 0}};
    QTest::newRow("star card word") << QVariant(u"todo_recipe,0"_s)
                                    << QList<HomeCardInfo>{{HomeCardType::star_recipe, 0},
                                                           {HomeCardType::plan, 1},
                                                           {HomeCardType::buy_list, 1},
                                                           {HomeCardType::star_recipe, 1},
                                                           {HomeCardType::no_tag_recipe, 0}};
    // With five cards or more nothing is filled in, and nothing is cut or merged either: the sixth
    // card stays, although plan is already in the list with another shown value.
    QTest::newRow("six as read") << QVariant(u"no_tag_recipe,1.todo_recipe,1.buy_list,0.plan,1.recipe,1.plan,0"_s)
                                 << QList<HomeCardInfo>{
                                        {HomeCardType::no_tag_recipe, 1}, {HomeCardType::star_recipe, 1},
                                        {HomeCardType::buy_list, 0},      {HomeCardType::plan, 1},
                                        {HomeCardType::recipe, 1},        {HomeCardType::plan, 0}};
  }
  void homeCardList() {
    QFETCH(QVariant, stored);
    QFETCH(QList<HomeCardInfo>, expected);
    SettingsFixture f;
    if (stored.isValid()) storeRaw(u"home_card_list"_s, stored);
    QCOMPARE(codes(kv().getHomeCardList()), codes(expected));
  }

  void homeCardListWrites() {
    SettingsFixture f;
    auto& d = kv();
    d.setHomeCardList({{HomeCardType::star_recipe, 1},
                       {HomeCardType::recipe, 0},
                       {HomeCardType::no_tag_recipe, 1},
                       {static_cast<HomeCardType>(7), 0}});
    QCOMPARE(PreferenceFile::instance()->value(u"home_card_list"_s),
             QVariant(u"todo_recipe,1.recipe,0.no_tag_recipe,1.no_tag_recipe,0"_s));
    // An empty list is not written, so the earlier text stays. Hiding all cards therefore takes
    // entries with shown set to 0, not an empty list.
    d.setHomeCardList({});
    QCOMPARE(PreferenceFile::instance()->value(u"home_card_list"_s),
             QVariant(u"todo_recipe,1.recipe,0.no_tag_recipe,1.no_tag_recipe,0"_s));
  }

  void searchHistory() {
    SettingsFixture f;
    auto& d = kv();
    d.saveSearchHistory(u"egg"_s);
    QCOMPARE(PreferenceFile::instance()->value(u"search_history"_s), QVariant(u"egg"_s));
    // Six more words after egg fill the history to its limit of seven, newest first, with nothing
    // dropped yet.
    for (const auto& w : {u"b"_s, u"c"_s, u"d"_s, u"e"_s, u"f"_s, u"g"_s}) d.saveSearchHistory(w);
    const QStringList seven{u"g"_s, u"f"_s, u"e"_s, u"d"_s, u"c"_s, u"b"_s, u"egg"_s};
    QCOMPARE(d.getSearchHistory(), seven);
    d.saveSearchHistory(u"f"_s);  // the second moves to the front, all seven kept
    QCOMPARE(d.getSearchHistory(), (QStringList{u"f"_s, u"g"_s, u"e"_s, u"d"_s, u"c"_s, u"b"_s, u"egg"_s}));
    d.saveSearchHistory(u"new"_s);  // the eighth drops the last
    QCOMPARE(d.getSearchHistory(), (QStringList{u"new"_s, u"f"_s, u"g"_s, u"e"_s, u"d"_s, u"c"_s, u"b"_s}));
    d.clearSearchHistory();
    QCOMPARE(d.getSearchHistory(), QStringList());
  }

  // The separator inside a word: stored escaped, read back whole; an older plain value reads
  // as before.
  void searchHistoryWordsWithTheSeparator() {
    SettingsFixture f;
    auto& d = kv();
    d.saveSearchHistory(u"a&b"_s);
    d.saveSearchHistory(u"100%"_s);
    // The escape sign has to be escaped as well. Stored as it stands, this word would come back as
    // a single & and could not be told from an escaped separator.
    d.saveSearchHistory(u"%26"_s);
    QCOMPARE(d.getSearchHistory(), (QStringList{u"%26"_s, u"100%"_s, u"a&b"_s}));
    d.saveSearchHistory(u"a&b"_s);  // no duplicate
    QCOMPARE(d.getSearchHistory(), (QStringList{u"a&b"_s, u"%26"_s, u"100%"_s}));
    // An older value was joined without escaping, so its & can only be read as a separator and
    // gives two words.
    storeRaw(u"search_history"_s, u"old&words"_s);
    QCOMPARE(d.getSearchHistory(), (QStringList{u"old"_s, u"words"_s}));
  }

  void readAfterWriteAndPersistence() {
    SettingsFixture f;
    auto& d = kv();
    d.setIsBuyTodoTypeFood(false);
    // The new value is visible as soon as the setter returns, with no task to wait for.
    QCOMPARE(d.isBuyTodoTypeFood(), false);
    d.setIsFirstTipClose(true);  // always stores false
    d.setIsMoveOk(false);        // always stores true
    d.setV1LocalLogin(false);    // always stores true
    // Despite its name this is the setter for what lastNoUpdateCode() returns, stored under
    // last_no_update_code.
    d.lastNoUpdateText(31);
    QCOMPARE(d.isFirstTipClose(), false);
    QCOMPARE(d.isMoveOk(), true);
    QCOMPARE(d.lastNoUpdateCode(), 31);

    // A later run reads the same values from the file.
    PreferenceFile again(PreferenceFile::defaultPath());
    // A separate PreferenceFile holds none of the values in memory, so what it returns must have
    // reached the disk.
    again.load();
    QCOMPARE(again.value(u"_isBuyTodoTypeFood"_s), QVariant(false));
    QCOMPARE(again.value(u"v1LocalLogin"_s), QVariant(true));
    QCOMPARE(again.value(u"last_no_update_code"_s), QVariant::fromValue<qint64>(31));
  }

  void unreadablePreferenceFileIsKeptAside() {
    SettingsFixture f;
    const QString path = PreferenceFile::defaultPath();
    // Reading defaults creates no file, so the folder may not exist yet and opening the file would
    // fail.
    QDir().mkpath(QFileInfo(path).absolutePath());
    QFile file(path);
    QVERIFY(file.open(QIODevice::WriteOnly));
    file.write("{not json");
    file.close();
    auto reloaded = std::make_shared<PreferenceFile>(path);
    // load() does not fail on text that is not JSON: it moves on with an empty store and keeps the
    // old content under the .unreadable name, where it can still be recovered.
    reloaded->load();
    auto& d = kv();
    // Switches KVData to the reloaded store; until then it goes on using the one it had, which
    // never met the broken file.
    d.initWith(reloaded);
    QCOMPARE(d.themeColor(), 0xFFFB8C00LL);
    QVERIFY(QFileInfo::exists(path + u".unreadable"_s));
    d.setThemeColor(5);  // the store works on with a new file
    QCOMPARE(d.themeColor(), 5);
  }

  // A value of the wrong kind throws instead of reading as the default, so a caller can tell a
  // damaged entry from one that is not there. The rows use text where a number belongs and a bool
  // where text belongs.
  void storedValueOfAnotherKindFails() {
    SettingsFixture f;
    storeRaw(u"_themeColor"_s, u"orange"_s);
    storeRaw(u"home_card_list"_s, true);
    QVERIFY_THROWS_EXCEPTION(KvTypeError, (void)kv().themeColor());
    QVERIFY_THROWS_EXCEPTION(KvTypeError, (void)kv().getHomeCardList());
  }

  void jsonKeys() {
    SettingsFixture f;
    auto& d = kv();
    UpdateInfo info;
    info.code = 12;
    info.title = u"update"_s;
    d.setForceUpdateInfo(info);
    QCOMPARE(d.forceUpdateInfo(), std::optional<UpdateInfo>(info));
    // Storing nullopt clears the entry, so the next read gives nullopt and not an UpdateInfo with
    // empty fields.
    d.setForceUpdateInfo(std::nullopt);
    QCOMPARE(d.forceUpdateInfo(), std::nullopt);
    // An empty text counts as no user and is not handed to the JSON parser, which would reject it.
    storeRaw(u"user_info"_s, u""_s);
    QCOMPARE(d.getV1UserText(), std::nullopt);
    // The two failures below differ: text that does not parse gives JsonFormatError, while valid
    // JSON of the wrong shape, here an array instead of an object, gives JsonTypeError.
    storeRaw(u"todo_buy_key"_s, u"{broken"_s);
    QVERIFY_THROWS_EXCEPTION(JsonFormatError, (void)d.getBuyTodo());
    storeRaw(u"user_info"_s, u"[1]"_s);
    QVERIFY_THROWS_EXCEPTION(JsonTypeError, (void)d.getV1UserInfo());
  }

  void savedSignInIsProtected() {
    SettingsFixture f;
    auto& d = kv();
    OrderedJson user = OrderedJson::object();
    user["id"] = 42;
    user["token"] = "tok-signin-9911";
    d.setLoginUserJson(user);
    // Reads the raw text past KVData, whose getter would already have removed the protection.
    const QString stored = PreferenceFile::instance()->value(u"_loginUserJson"_s).toString();
    QVERIFY(!stored.contains(u"tok-signin-9911"_s));
    QCOMPARE(d.loginUserJson(), std::optional<OrderedJson>(user));
    d.setLoginUserJson(std::nullopt);
    // Signing out removes the key itself; no protected empty value is left behind.
    QVERIFY(!PreferenceFile::instance()->value(u"_loginUserJson"_s).isValid());
    QCOMPARE(d.loginUserJson(), std::nullopt);
  }

  void clearTextSignInIsAcceptedOnceAndStoredProtected() {
    SettingsFixture f;
    storeRaw(u"_loginUserJson"_s, u"{\"id\":3,\"token\":\"tok-clear-5150\"}"_s);
    auto& d = kv();
    // The read is what changes the store: it accepts the clear text, then writes it back
    // protected. The checks on the stored value below only hold after this call.
    const auto user = d.loginUserJson();
    QVERIFY(user);
    QCOMPARE((*user)["token"].get<std::string>(), std::string("tok-clear-5150"));
    const QString stored = PreferenceFile::instance()->value(u"_loginUserJson"_s).toString();
    QVERIFY(f.protection->unprotect(stored).has_value());
    // Looks through the files and not only at the current value, since the clear text must not
    // live on in an older copy.
    QVERIFY(f.filesContaining("tok-clear-5150").isEmpty());
    // The second read takes the other path, through the protected text, and has to give the same
    // user.
    QCOMPARE(d.loginUserJson(), user);
  }

  // A sign-in protected under a key this start does not have (the keyring did not answer)
  // reads as signed out and is left as stored, so the right key can still open it later.
  void signInUnderAnotherKeyIsUnreadableAndKept() {
    SettingsFixture f;
    DataProtection other(std::make_shared<KeyFileSource>(f.env.root() + u"/other.key"_s));
    runTask(other.load());
    const QString userJson = u"{\"id\":3,\"token\":\"tok-old-key-1\"}"_s;
    const QString foreignUser = other.protect(userJson);
    const QString foreignToken = other.protect(u"tok-old-key-2"_s);
    // The two secrets live in different stores, the user JSON in the preferences and the token in
    // the box store, so both ways of reading are covered.
    storeRaw(u"_loginUserJson"_s, foreignUser);
    runTask(f.kv->put(u"user_token"_s, foreignToken));

    // Both getters run before the stored values are compared. The clear-text path rewrites what it
    // reads, and doing the same here would destroy a sign-in that another key can still open.
    QCOMPARE(kv().loginUserJson(), std::nullopt);
    QCOMPARE(BaseKvDataData::instance().userToken(), std::nullopt);
    const QString storedUser = PreferenceFile::instance()->value(u"_loginUserJson"_s).toString();
    const QString storedToken = f.kv->get(u"user_token"_s).toString();
    QCOMPARE(storedUser, foreignUser);
    QCOMPARE(storedToken, foreignToken);
    QCOMPARE(other.unprotect(storedUser), std::optional<QString>(userJson));
    QCOMPARE(other.unprotect(storedToken), std::optional<QString>(u"tok-old-key-2"_s));
  }

  void moveToNoSqlRunsOnce() {
    SettingsFixture f;
    auto& d = kv();
    // With no old preferences the move still writes its three keys, using 0, 0 and -1, and then
    // sets the flag that isMoveOk() reads.
    runTask(d.moveToNoSql());
    QCOMPARE(f.kv->get(u"allowPrivacyTime"_s), QVariant::fromValue<qint64>(0));
    QCOMPARE(f.kv->get(u"updatePrivacyTime"_s), QVariant::fromValue<qint64>(0));
    QCOMPARE(f.kv->get(u"forceUpdateCode"_s), QVariant::fromValue<qint64>(-1));
    QVERIFY(d.isMoveOk());

    // An old value that turns up after the move makes a second run visible: without the flag it
    // would overwrite the 0 in the box store.
    storeRaw(u"_allowprivacytime"_s, QVariant::fromValue<qint64>(1700000000000));
    runTask(d.moveToNoSql());  // already done: nothing changes
    QCOMPARE(f.kv->get(u"allowPrivacyTime"_s), QVariant::fromValue<qint64>(0));
  }

  void moveToNoSqlCarriesOldValues() {
    SettingsFixture f;
    // The old keys are spelled unevenly, this one all in lower case, and differ from the names in
    // the box store. They have to be matched letter by letter, or the move would silently carry
    // the defaults instead.
    storeRaw(u"_allowprivacytime"_s, QVariant::fromValue<qint64>(1700000000000));
    storeRaw(u"_updatePrivacyTime"_s, QVariant::fromValue<qint64>(1690000000000));
    storeRaw(u"force_update_code"_s, QVariant::fromValue<qint64>(205));
    runTask(kv().moveToNoSql());
    QCOMPARE(BaseKvDataData::instance().allowPrivacyTime(), 1700000000000);
    QCOMPARE(f.kv->get(u"updatePrivacyTime"_s), QVariant::fromValue<qint64>(1690000000000));
    QCOMPARE(f.kv->get(u"forceUpdateCode"_s), QVariant::fromValue<qint64>(205));
    QVERIFY(PreferenceFile::instance()->value(u"_allowprivacytime"_s).isValid());  // old keys stay
  }

  void moveToNoSqlFailureLeavesItToRetry() {
    SettingsFixture f;
    auto& d = kv();
    // The global box file cannot be replaced while a folder stands in its place.
    const QString boxFile = BoxStore::filePath(u"_defKey"_s, f.documents());
    // The file has to go first, because mkpath cannot create a folder where a file stands. The
    // inner folder keeps the outer one from being empty, so it cannot simply be replaced.
    QFile::remove(boxFile);
    QVERIFY(QDir().mkpath(boxFile + u"/blocker"_s));
    QVERIFY_THROWS_EXCEPTION(BoxStoreError, runTask(d.moveToNoSql()));
    // The flag may only be set after the writes have succeeded. Set earlier, a failed move would
    // count as done and the old values would never be carried over.
    QCOMPARE(d.isMoveOk(), false);
    QVERIFY(QDir(boxFile).removeRecursively());
    runTask(d.moveToNoSql());
    QCOMPARE(d.isMoveOk(), true);
  }

  void appSessionIdIsTheCreationTime() {
    SettingsFixture f;
    // Holds because the test clock does not advance between the creation of KVData and this check.
    QCOMPARE(KVData::instance().appSessionId(), f.env.clock().nowMs());
  }

  void noTokenInTheClearAnywhere() {
    SettingsFixture f;
    const QByteArray token = "tok-scan-d41d8cd9";
    OrderedJson user = OrderedJson::object();
    user["id"] = 8;
    user["token"] = token.toStdString();
    f.signIn(8);
    kv().setLoginUserJson(user);
    runTask(BaseKvDataData::instance().userTokenSet(QString::fromLatin1(token)));
    runTask(BaseKvDataData::instance().userIdSet(8));
    // Both secrets are read back before the scan; otherwise it would also pass if nothing had been
    // stored at all.
    QCOMPARE(BaseKvDataData::instance().userToken(), std::optional<QString>(QString::fromLatin1(token)));
    QCOMPARE(QString::fromStdString((*kv().loginUserJson())["token"].get<std::string>()), QString::fromLatin1(token));
    QCOMPARE(f.filesContaining(token), QStringList());
    // Catches a token that was merely encoded as base64 and not protected, which the scan for the
    // plain text would miss.
    QCOMPARE(f.filesContaining(token.toBase64()), QStringList());
  }
};

QTEST_GUILESS_MAIN(TestKvData)
#include "tst_kv_data.moc"
