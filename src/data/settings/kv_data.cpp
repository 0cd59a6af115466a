/*
 * Turns typed settings into bools, integers and strings in one PreferenceStore and back. init() or
 * initWith() must come first, because preference access goes through store(), which throws until
 * m_kvData is set. Plain values pass through boolOr() and intOr(), while home cards, JSON objects
 * and the search history are each packed into one string and unpacked on reading. Enum getters map
 * an unknown number to a fallback, so an unexpected stored value still gives a usable setting.
 * moveToNoSql() hands three values to BaseKvDataData and then sets a marker that stops later runs.
 */
#include "data/settings/kv_data.h"

#include "base/protection/data_protection.h"
#include "base/service/root_service.h"
#include "base/time/clock.h"
#include "data/settings/base_kv_data_data.h"

using namespace Qt::StringLiterals;

namespace {

// These strings are the names the values are stored under. Changing even the case of one makes the
// saved value unreachable, and its getter falls back to the default, so the uneven spelling has to
// stay.
const QString kThemeColor = u"_themeColor"_s;
const QString kCustomAppearance = u"_customAppearance"_s;
const QString kIsSystemTextScaleFactor = u"_isSystemTextScaleFactor"_s;
const QString kTextScaleFactorIndex = u"_textScaleFactorIndex"_s;
const QString kIsTagGroupSingle = u"_isTagGroupSingle"_s;
const QString kIsShowTagRecipeCount = u"is_show_tag_recipe_count"_s;
const QString kIsFoodDefOpenTextMod = u"_isFoodDefOpenTextMod"_s;
const QString kIsStepDefOpenTextMod = u"_isStepDefOpenTextMod"_s;
const QString kIsFoodSingleColumn = u"_isFoodSingleColumn"_s;
const QString kIsBuyTodoTypeFood = u"_isBuyTodoTypeFood"_s;
const QString kRecipeListShowType = u"_recipeListShowType"_s;
const QString kRecipeListSortType = u"_recipeListSortType"_s;
const QString kRecipeListSizeType = u"_recipeListSizeType"_s;
const QString kMarkRecipeListItemSize = u"_markRecipeListItemSize"_s;
const QString kRecipeListOrder = u"_recipeListOrder"_s;
const QString kIsAdvancedForAutomation = u"isAdvancedForAutomation"_s;
const QString kIsSearchAutoKeyboard = u"_issearchautokeyboard"_s;
const QString kIsOpenWordKeyboard = u"_isOpenWordKeyboard"_s;
const QString kWordSegmentLang = u"word_segment_lang"_s;
const QString kIsLongSentence = u"ISLONGSENTENCE"_s;
const QString kIsSaveWechat = u"wechatwechatwechat"_s;
const QString kIsShowLike = u"_isShowLike"_s;
const QString kSupDebug = u"_supDebug"_s;
const QString kImageCompressionEnabled = u"_imageCompressionEnabled"_s;
const QString kHomeCardList = u"home_card_list"_s;
const QString kHomeCardShowType = u"_homeCardShowType"_s;
const QString kHomePlanMax = u"home_plan_max"_s;
const QString kShowNoTagRecipeCount = u"_show_no_tag_recipe_count"_s;
const QString kIsFirstTipClose = u"_isFirstTipClose"_s;
const QString kSaveCurrentVersion = u"_save_current_version"_s;
const QString kLastVersion = u"_last_version"_s;
const QString kShowUpdateOkCard = u"showupdateokcard"_s;
const QString kUpdateOkCardShownSessionId = u"_updateOkCardShownSessionId"_s;
const QString kUpdateOkCardShownDayKey = u"_updateOkCardShownDayKey"_s;
const QString kLastNoUpdateCode = u"last_no_update_code"_s;
const QString kForceUpdateInfo = u"force_update_info"_s;
const QString kForceUpdateCode = u"force_update_code"_s;
const QString kLoginUserJson = u"_loginUserJson"_s;
const QString kIsAutoSync = u"is_auto_sync"_s;
const QString kLeaveAppTime = u"_leaveAppTime"_s;
const QString kAllInventory = u"_allInventory"_s;
const QString kIsMoveOk = u"_isMoveOk"_s;
const QString kAllowPrivacyTime = u"_allowprivacytime"_s;
const QString kUpdatePrivacyTime = u"_updatePrivacyTime"_s;
const QString kV1MigrationOk = u"_v1MigrationOk"_s;
const QString kV1LocalLogin = u"v1LocalLogin"_s;
const QString kMigrationUserId = u"_migration_user_id"_s;
const QString kUserInfo = u"user_info"_s;
const QString kTodoBuyKey = u"todo_buy_key"_s;
const QString kLastSyncTime = u"last_sync_time"_s;
const QString kSearchHistory = u"search_history"_s;
// The kind of dialog is appended to this prefix, giving each kind its own entry.
const QString kFileDialogFolderPrefix = u"file_dialog_folder."_s;

constexpr int kSearchHistoryMax = 7;
// Splits and joins the stored history; escapeHistoryWord() must escape this same character, or a
// word holding it would come back as two.
const QString kHistorySeparator = u"&"_s;

// Type words of the home cards by HomeCardType index; "todo_recipe" is the star card.
const QStringList kCardWords = {u"recipe"_s, u"plan"_s, u"buy_list"_s, u"todo_recipe"_s, u"no_tag_recipe"_s};
// The order counts: getHomeCardList() fills a short list from here by position. The second number
// is the card's show value, so only the last card starts with 0.
const QList<HomeCardInfo> kDefaultCards = {{HomeCardType::recipe, 1},
                                           {HomeCardType::plan, 1},
                                           {HomeCardType::buy_list, 1},
                                           {HomeCardType::star_recipe, 1},
                                           {HomeCardType::no_tag_recipe, 0}};

// Valid JSON that is an array, a number or a string is refused here, so callers can treat the
// result as an object without checking again.
OrderedJson decodeObject(const QString& text) {
  OrderedJson json = Json::parse(text);
  if (!json.is_object()) throw JsonTypeError("expected a JSON object");
  return json;
}

}  // namespace

KVData& KVData::instance() { return *rootService<KVData>("KVData"); }

KVData::KVData() : m_appSessionId(Clock::current().nowMs()) {}

QCoro::Task<void> KVData::init() {
  auto store = std::make_unique<PreferenceStore>();
  co_await store->init();
  // Assigned only once the store has finished its own init, so a call made in the meantime throws
  // in store() and does not read a half-loaded store.
  m_kvData = std::move(store);
}

// Sets up the store without awaiting anything, so the preferences can be used as soon as this
// returns.
void KVData::initWith(std::shared_ptr<PreferenceFile> file) {
  m_kvData = std::make_unique<PreferenceStore>();
  m_kvData->setPlatform(std::move(file));
}

PreferenceStore& KVData::store() const {
  if (!m_kvData) throw std::logic_error("KVData is used before init");
  return *m_kvData;
}

// The default goes down with the key, so the returned optional is taken to hold a value and is
// dereferenced without a check. leaveAppTime() calls getInt() without a default because it has to
// notice a missing value.
bool KVData::boolOr(const QString& key, bool def) const { return *store().getBool(key, def); }
qint64 KVData::intOr(const QString& key, qint64 def) const { return *store().getInt(key, def); }

QCoro::Task<void> KVData::moveToNoSql() {
  if (isMoveOk()) co_return;
  auto& base = BaseKvDataData::instance();
  co_await base.allowPrivacyTimeSet(allowPrivacyTime());
  co_await base.updatePrivacyTimeSet(updatePrivacyTime());
  co_await base.forceUpdateCodeSet(forceUpdateCode());
  // The marker is set last: if one of the writes above throws, it stays unset and the next call
  // copies all three values again.
  setIsMoveOk(true);
}

// The default does not fit a signed 32-bit int and would turn negative there, so the value stays a
// qint64 all the way.
qint64 KVData::themeColor() const { return intOr(kThemeColor, 0xFFFB8C00LL); }
void KVData::setThemeColor(qint64 v) { store().setInt(kThemeColor, v); }

// The setter stores the enum's own number, so the enumerators must keep the values used in these
// cases. An unset value reads as 0 and gives system, as does any number other than 1 or 2.
AppThemeMode KVData::customAppearance() const {
  switch (intOr(kCustomAppearance, 0)) {
  case 1: return AppThemeMode::light;
  case 2: return AppThemeMode::dark;
  default: return AppThemeMode::system;
  }
}
void KVData::setCustomAppearance(AppThemeMode v) { store().setInt(kCustomAppearance, static_cast<qint64>(v)); }

bool KVData::isSystemTextScaleFactor() const { return boolOr(kIsSystemTextScaleFactor, true); }
void KVData::setIsSystemTextScaleFactor(bool v) { store().setBool(kIsSystemTextScaleFactor, v); }

qint64 KVData::textScaleFactorIndex() const { return intOr(kTextScaleFactorIndex, 4); }
void KVData::setTextScaleFactorIndex(qint64 v) { store().setInt(kTextScaleFactorIndex, v); }

// The stored index counts from 1: the default 4 picks kSteps[3], which is 1.0, and 7 picks 1.35.
// An index outside 1 to 7, such as 0 or 8, also gives 1.0 and never reaches the array.
double KVData::textScaleFactor() const {
  static constexpr double kSteps[] = {0.82, 0.88, 0.94, 1.0, 1.11, 1.23, 1.35};
  const qint64 step = textScaleFactorIndex();
  return step >= 1 && step <= 7 ? kSteps[step - 1] : 1.0;
}

bool KVData::isTagGroupSingle() const { return boolOr(kIsTagGroupSingle, true); }
void KVData::setIsTagGroupSingle(bool v) { store().setBool(kIsTagGroupSingle, v); }
bool KVData::isShowTagRecipeCount() const { return boolOr(kIsShowTagRecipeCount, true); }
void KVData::setIsShowTagRecipeCount(bool v) { store().setBool(kIsShowTagRecipeCount, v); }
bool KVData::isFoodDefOpenTextMod() const { return boolOr(kIsFoodDefOpenTextMod, false); }
void KVData::setIsFoodDefOpenTextMod(bool v) { store().setBool(kIsFoodDefOpenTextMod, v); }
bool KVData::isStepDefOpenTextMod() const { return boolOr(kIsStepDefOpenTextMod, false); }
void KVData::setIsStepDefOpenTextMod(bool v) { store().setBool(kIsStepDefOpenTextMod, v); }
bool KVData::isFoodSingleColumn() const { return boolOr(kIsFoodSingleColumn, true); }
void KVData::setIsFoodSingleColumn(bool v) { store().setBool(kIsFoodSingleColumn, v); }
bool KVData::isBuyTodoTypeFood() const { return boolOr(kIsBuyTodoTypeFood, true); }
void KVData::setIsBuyTodoTypeFood(bool v) { store().setBool(kIsBuyTodoTypeFood, v); }

RecipeListShowType KVData::recipeListShowType() const {
  // Only a stored 0 means list; an unset value or any other number gives grid.
  return intOr(kRecipeListShowType, 1) == 0 ? RecipeListShowType::list : RecipeListShowType::grid;
}
void KVData::setRecipeListShowType(RecipeListShowType v) {
  store().setInt(kRecipeListShowType, static_cast<qint64>(v));
}

// Unset and unknown differ here: with nothing stored the 2 leads to crateTime, while a stored 1 or
// an unknown number such as 9 gives lastTime.
RecipeListSortType KVData::recipeListSortType() const {
  switch (intOr(kRecipeListSortType, 2)) {
  case 0: return RecipeListSortType::name;
  case 2: return RecipeListSortType::crateTime;
  default: return RecipeListSortType::lastTime;
  }
}
void KVData::setRecipeListSortType(RecipeListSortType v) {
  store().setInt(kRecipeListSortType, static_cast<qint64>(v));
}

namespace {
// Shared by both size getters so that the same code means the same size in each; their default 1
// lands on medium.
GridItemSize gridSize(qint64 code) {
  switch (code) {
  case 0: return GridItemSize::small;
  case 2: return GridItemSize::big;
  default: return GridItemSize::medium;
  }
}
}  // namespace

GridItemSize KVData::recipeListSizeType() const { return gridSize(intOr(kRecipeListSizeType, 1)); }
GridItemSize KVData::markRecipeLiseItemSize() const { return gridSize(intOr(kMarkRecipeListItemSize, 1)); }
ListOrder KVData::recipeListOrder() const { return intOr(kRecipeListOrder, 0) == 0 ? ListOrder::ase : ListOrder::des; }

bool KVData::isAdvancedForAutomation() const { return boolOr(kIsAdvancedForAutomation, false); }
// Writes the key that isAdvancedForAutomation() reads, so the two form a pair despite their names.
void KVData::setIsMatchingMethodForAutomation(bool v) { store().setBool(kIsAdvancedForAutomation, v); }
bool KVData::isSearchAutoKeyboard() const { return boolOr(kIsSearchAutoKeyboard, false); }
bool KVData::isOpenWordKeyboard() const { return boolOr(kIsOpenWordKeyboard, false); }
void KVData::setIsOpenWordKeyboard(bool v) { store().setBool(kIsOpenWordKeyboard, v); }

// ZH applies only when nothing is stored; any stored text is left to getLangType() to interpret.
WordSegmentLang KVData::getWordSegmentLang() const {
  const auto text = store().getString(kWordSegmentLang);
  return text ? SettingsEnums::getLangType(*text) : WordSegmentLang::ZH;
}
bool KVData::getIsLongSentence() const { return boolOr(kIsLongSentence, false); }
bool KVData::getIsSaveWechat() const { return boolOr(kIsSaveWechat, false); }
bool KVData::isShowLike() const { return boolOr(kIsShowLike, true); }
bool KVData::supDebug() const { return boolOr(kSupDebug, false); }
void KVData::setSupDebug(bool v) { store().setBool(kSupDebug, v); }
bool KVData::imageCompressionEnabled() const { return boolOr(kImageCompressionEnabled, true); }
void KVData::setImageCompressionEnabled(bool v) { store().setBool(kImageCompressionEnabled, v); }

// Reads text such as "plan,1.buy_list,0": dots part the cards, and a comma parts the type word
// from the show value. A part without exactly one comma is skipped. An unknown word becomes the
// first type, recipe, and a show value that is no number becomes 1, so "abc,x" reads as recipe
// shown.
QList<HomeCardInfo> KVData::getHomeCardList() const {
  QList<HomeCardInfo> list;
  const auto text = store().getString(kHomeCardList);
  if (text && !text->isEmpty()) {
    for (const QString& part : text->split(u'.')) {
      const QStringList pieces = part.split(u',');
      if (pieces.size() != 2) continue;
      const qsizetype index = kCardWords.indexOf(pieces[0]);
      bool ok = false;
      const int shown = pieces[1].toInt(&ok);
      list.append({static_cast<HomeCardType>(index < 0 ? 0 : index), ok ? shown : 1});
    }
  }
  // Fills up by position, not by type: after two stored cards, the defaults at 2, 3 and 4 follow,
  // which are buy_list, star_recipe and no_tag_recipe. With nothing stored this yields the full
  // default list.
  for (qsizetype i = list.size(); i < kDefaultCards.size(); ++i) list.append(kDefaultCards[i]);
  return list;
}

void KVData::setHomeCardList(const QList<HomeCardInfo>& list) {
  // An empty list is ignored, so the cards stored earlier stay in force.
  if (list.isEmpty()) return;
  QStringList parts;
  for (const auto& card : list) {
    // Keeps the lookup inside kCardWords even for a type outside the enum: -1 would be written as
    // "recipe" and 9 as "no_tag_recipe".
    const int word = std::clamp(static_cast<int>(card.type), 0, static_cast<int>(kCardWords.size()) - 1);
    parts.append(kCardWords[word] + u',' + QString::number(card.show));
  }
  store().setString(kHomeCardList, parts.join(u'.'));
}

qint64 KVData::homeCardShowType() const { return intOr(kHomeCardShowType, 0); }
void KVData::setHomeCardShowType(qint64 v) { store().setInt(kHomeCardShowType, v); }
qint64 KVData::getHomePlanMax() const { return intOr(kHomePlanMax, 4); }
void KVData::setHomePlanMax(qint64 code) { store().setInt(kHomePlanMax, code); }

// Codes 0 to 5 are choices, not day counts: the default code 4 gives 7 days and code 5 gives 0.
// Any other code is taken as the count itself, so a stored 10 gives 10.
qint64 KVData::getHomePlanMaxCount() const {
  const qint64 code = getHomePlanMax();
  switch (code) {
  case 0: return 1;
  case 1: return 2;
  case 2: return 3;
  case 3: return 5;
  case 4: return 7;
  case 5: return 0;
  default: return code;
  }
}

qint64 KVData::showNoTagRecipeCount() const { return intOr(kShowNoTagRecipeCount, 20); }
void KVData::setShowNoTagRecipeCount(qint64 v) { store().setInt(kShowNoTagRecipeCount, v); }
// Reads true until setIsFirstTipClose() has been called once; that setter ignores its argument,
// and no setter here brings the value back to true.
bool KVData::isFirstTipClose() const { return boolOr(kIsFirstTipClose, true); }
void KVData::setIsFirstTipClose(bool) { store().setBool(kIsFirstTipClose, false); }
qint64 KVData::saveCurrentVersion() const { return intOr(kSaveCurrentVersion, 0); }
void KVData::setSaveCurrentVersion(qint64 v) { store().setInt(kSaveCurrentVersion, v); }
qint64 KVData::lastVersion() const { return intOr(kLastVersion, 0); }
void KVData::setLastVersion(qint64 v) { store().setInt(kLastVersion, v); }
bool KVData::showUpdateOkCard() const { return boolOr(kShowUpdateOkCard, false); }
void KVData::setShowUpdateOkCard(bool v) { store().setBool(kShowUpdateOkCard, v); }
qint64 KVData::updateOkCardShownSessionId() const { return intOr(kUpdateOkCardShownSessionId, 0); }
void KVData::setUpdateOkCardShownSessionId(qint64 v) { store().setInt(kUpdateOkCardShownSessionId, v); }
qint64 KVData::updateOkCardShownDayKey() const { return intOr(kUpdateOkCardShownDayKey, 0); }
void KVData::setUpdateOkCardShownDayKey(qint64 v) { store().setInt(kUpdateOkCardShownDayKey, v); }

// Zero is also what both getters return when nothing is stored, so afterwards the card counts as
// never shown.
void KVData::clearUpdateOkCardShownState() {
  setUpdateOkCardShownDayKey(0);
  setUpdateOkCardShownSessionId(0);
}

qint64 KVData::lastNoUpdateCode() const { return intOr(kLastNoUpdateCode, 0); }
void KVData::lastNoUpdateText(qint64 code) { store().setInt(kLastNoUpdateCode, code); }

// Missing and empty text both mean that there is no info; text holding JSON other than an object
// throws from decodeObject().
std::optional<UpdateInfo> KVData::forceUpdateInfo() const {
  const auto text = store().getString(kForceUpdateInfo);
  if (!text || text->isEmpty()) return std::nullopt;
  return UpdateInfo::fromJson(decodeObject(*text));
}

// Passing nullopt deletes the entry, which forceUpdateInfo() then reports as nullopt again.
void KVData::setForceUpdateInfo(const std::optional<UpdateInfo>& info) {
  if (!info) {
    store().remove(kForceUpdateInfo);
    return;
  }
  const QString text = Json::dump(info->toJson());
  if (!text.isEmpty()) store().setString(kForceUpdateInfo, text);
}

// The default -1 lets a caller tell an unset code from a stored 0; moveToNoSql() passes that -1 on
// as well when nothing was saved.
qint64 KVData::forceUpdateCode() const { return intOr(kForceUpdateCode, -1); }
void KVData::setForceUpdateCode(qint64 v) { store().setInt(kForceUpdateCode, v); }

// Returns nullopt both when no sign-in is stored and when the stored one cannot be opened, so a
// caller cannot tell these apart. Although const, it may write: text found in the clear is saved
// again in protected form.
std::optional<OrderedJson> KVData::loginUserJson() const {
  const auto stored = store().getString(kLoginUserJson);
  if (!stored || stored->isEmpty()) return std::nullopt;
  const auto protection = DataProtection::instance();
  const auto back = protection->read(*stored);
  // Kept as stored: a later start with the right key may still open it.
  if (back.unreadable) return std::nullopt;
  // Decoding comes before that rewrite, so text that is not a JSON object throws here and the
  // stored entry stays as it was.
  OrderedJson user = decodeObject(back.text);
  // A sign-in saved in the clear is kept protected from now on.
  if (back.wasClear) store().setString(kLoginUserJson, protection->protect(back.text));
  return user;
}

// Passing nullopt removes the saved sign-in. Otherwise the JSON text goes through protect() before
// it reaches the store, matching the read() in loginUserJson().
void KVData::setLoginUserJson(const std::optional<OrderedJson>& user) {
  if (!user) {
    store().remove(kLoginUserJson);
    return;
  }
  const QString text = Json::dump(*user);
  if (text.isEmpty()) return;
  store().setString(kLoginUserJson, DataProtection::instance()->protect(text));
}

bool KVData::spIsAutoSync() const { return boolOr(kIsAutoSync, true); }
void KVData::setIsAutoSync(bool v) { store().setBool(kIsAutoSync, v); }
// With nothing stored this gives the current time, so the time away worked out from it is about
// zero and not the span since 1970. Until setLeaveAppTime() is called, each call gives a new
// reading of the clock.
qint64 KVData::leaveAppTime() const {
  const auto v = store().getInt(kLeaveAppTime);
  return v ? *v : Clock::current().nowMs();
}
void KVData::setLeaveAppTime(qint64 ms) { store().setInt(kLeaveAppTime, ms); }
bool KVData::allInventory() const { return boolOr(kAllInventory, false); }
void KVData::setAllInventory(bool v) { store().setBool(kAllInventory, v); }
bool KVData::isMoveOk() const { return boolOr(kIsMoveOk, false); }
void KVData::setIsMoveOk(bool) { store().setBool(kIsMoveOk, true); }
qint64 KVData::allowPrivacyTime() const { return intOr(kAllowPrivacyTime, 0); }
qint64 KVData::updatePrivacyTime() const { return intOr(kUpdatePrivacyTime, 0); }
bool KVData::v1MigrationOk() const { return boolOr(kV1MigrationOk, false); }
void KVData::setV1MigrationOk(bool v) { store().setBool(kV1MigrationOk, v); }
void KVData::setV1LocalLogin(bool) { store().setBool(kV1LocalLogin, true); }
qint64 KVData::migrationUserId() const { return intOr(kMigrationUserId, -1); }
void KVData::setMigrationUserId(qint64 v) { store().setInt(kMigrationUserId, v); }
void KVData::saveUserJson(const QString& json) { store().setString(kUserInfo, json); }

// Empty text counts as missing, which also keeps getV1UserInfo() from parsing an empty string.
std::optional<QString> KVData::getV1UserText() const {
  const auto text = store().getString(kUserInfo);
  if (!text || text->isEmpty()) return std::nullopt;
  return text;
}

std::optional<OrderedJson> KVData::getV1UserInfo() const {
  const auto text = getV1UserText();
  if (!text) return std::nullopt;
  return decodeObject(*text);
}

std::optional<QString> KVData::getBuyTodoJson() const { return store().getString(kTodoBuyKey); }
void KVData::saveBuyTodoJson(const QString& json) { store().setString(kTodoBuyKey, json); }

// A missing entry gives nullopt, while JSON that is not an object throws, so callers need to
// handle both.
std::optional<OrderedJson> KVData::getBuyTodo() const {
  const auto text = getBuyTodoJson();
  if (!text) return std::nullopt;
  return decodeObject(*text);
}

void KVData::saveLastSyncTime(qint64 ms) { store().setInt(kLastSyncTime, ms); }

namespace {
// A word holding the separator survives a restart: "%" and "&" are stored escaped. Older
// values hold no escapes and read as before.
QString escapeHistoryWord(const QString& word) {
  QString out = word;
  // "%" has to go first. In the other order "a&b" would become "a%26b" and then "a%2526b", which
  // reads back as "a%26b". Done this way, "50%&up" is stored as "50%25%26up".
  out.replace(u"%"_s, u"%25"_s);
  out.replace(u"&"_s, u"%26"_s);
  return out;
}
// Decodes in one pass from left to right and never looks at its own output again, so a stored
// "%2526" gives the word "%26" and not "&". Two replace calls in a row could decode such a word
// twice.
QString unescapeHistoryWord(const QString& stored) {
  QString out;
  out.reserve(stored.size());
  for (qsizetype i = 0; i < stored.size(); ++i) {
    // Near the end the view is shorter than three characters and matches neither escape, so a lone
    // trailing "%" is copied unchanged.
    const QStringView rest = QStringView(stored).mid(i, 3);
    if (rest == u"%25") {
      out += u'%';
      // Together with the loop's own step this moves past all three characters of the escape.
      i += 2;
    } else if (rest == u"%26") {
      out += u'&';
      i += 2;
    } else {
      out += stored.at(i);
    }
  }
  return out;
}
}  // namespace

QStringList KVData::getSearchHistory() const {
  const auto text = store().getString(kSearchHistory);
  // Splitting an empty string would give one empty word, so the empty case returns early with no
  // words.
  if (!text || text->isEmpty()) return {};
  QStringList words;
  for (const QString& stored : text->split(kHistorySeparator)) words << unescapeHistoryWord(stored);
  return words;
}

// Puts the word first and removes its earlier copy, so the list runs from newest to oldest without
// repeats. Matching is exact, so "Soup" and "soup" are two entries. With seven words stored, a new
// eighth one pushes out the oldest.
void KVData::saveSearchHistory(const QString& word) {
  QStringList list = getSearchHistory();
  list.removeAll(word);
  list.prepend(word);
  while (list.size() > kSearchHistoryMax) list.removeLast();
  QStringList stored;
  // Each word is escaped before joining, so the only bare separators in the stored text are those
  // between words.
  for (const QString& w : list) stored << escapeHistoryWord(w);
  store().setString(kSearchHistory, stored.join(kHistorySeparator));
}

// Removes the entry itself, and getSearchHistory() then returns an empty list.
void KVData::clearSearchHistory() { store().remove(kSearchHistory); }

QString KVData::fileDialogFolder(const QString& kind) const {
  return store().getString(kFileDialogFolderPrefix + kind).value_or(QString());
}
void KVData::setFileDialogFolder(const QString& kind, const QString& folder) {
  store().setString(kFileDialogFolderPrefix + kind, folder);
}
