/*
 * Reads and writes the app's settings one key at a time through the key-value service, turning
 * stored texts, numbers and invalid variants into typed results and back. Global settings pass
 * through global and putGlobal; account settings pass through perUser and putUser, which add the
 * id that currentUser gets from the userId hook at that moment. Getters answer a missing key with
 * a default or an empty optional, so a fresh store needs no set-up. The grid size getters may also
 * need the width hooks, so setHooks has to come before their use.
 */
#include "data/settings/no_sql_data.h"

#include "base/service/root_service.h"
#include "data/settings/kv_data.h"

using namespace Qt::StringLiterals;

namespace {

// An empty optional becomes an invalid QVariant, the form in which the setters below hand "no
// value" to the store.
template <typename T> QVariant orNone(const std::optional<T>& v) { return v ? QVariant::fromValue(*v) : QVariant(); }

// Two decimal numbers joined by ","; nothing when the text does not hold exactly that.
std::optional<std::pair<double, double>> parsePair(const QString& text) {
  // split keeps empty parts, so "800," gives two parts and fails later because an empty text is
  // not a number, while "1,2,3" already fails on the count.
  const QStringList parts = text.split(u',');
  if (parts.size() != 2) return std::nullopt;
  bool okA = false, okB = false;
  const double a = parts[0].trimmed().toDouble(&okA);
  const double b = parts[1].trimmed().toDouble(&okB);
  if (!okA || !okB) return std::nullopt;
  return std::pair{a, b};
}

// QString::number always writes a point as the decimal mark, so it cannot clash with the comma
// that parsePair splits on. It keeps six significant digits: 1280.5 and 720 give "1280.5,720", but
// 1234.567 is stored as 1234.57.
QString joinPair(double a, double b) { return QString::number(a) + u',' + QString::number(b); }

}  // namespace

// The reference carries no ownership, so it is valid only as long as the service object itself
// lives.
NoSqlData& NoSqlData::instance() { return *rootService<NoSqlData>("NoSqlData"); }

// Without a userId hook this answers "nobody signed in" instead of calling an empty std::function,
// which would throw. The hook is asked on every call, so a change of account takes effect with the
// next read or write.
std::optional<qint64> NoSqlData::currentUser() const { return m_hooks.userId ? m_hooks.userId() : std::nullopt; }

// Key and value are taken by value so that the coroutine owns them while it is suspended in put;
// references to a caller's temporaries could dangle by then.
QCoro::Task<void> NoSqlData::putGlobal(QString key, QVariant value) { co_await IKvData::instance()->put(key, value); }

QCoro::Task<void> NoSqlData::putUser(QString key, QVariant value) {
  // The account id is fetched before the write can suspend, so signing in or out during the write
  // does not move the value to another box.
  co_await IKvData::instance()->put(key, value, currentUser());
}

QCoro::Task<void> NoSqlData::setWindowSize(QSizeF size) {
  co_await putGlobal(kWindowSize, joinPair(size.width(), size.height()));
}

QCoro::Task<std::optional<QSizeF>> NoSqlData::getWindowSize() const {
  const auto text = global<QString>(kWindowSize);
  if (!text || text->isEmpty()) co_return std::nullopt;
  const auto pair = parsePair(*text);
  // A window needs two positive sides, so a text such as "0,600" parses but still counts as no
  // saved size.
  if (!pair || pair->first <= 0 || pair->second <= 0) co_return std::nullopt;
  co_return QSizeF(pair->first, pair->second);
}

QCoro::Task<void> NoSqlData::setWindowPosition(QPointF offset) {
  co_await putGlobal(kWindowPosition, joinPair(offset.x(), offset.y()));
}

QCoro::Task<std::optional<QPointF>> NoSqlData::getWindowPosition() const {
  // With nothing stored the default text yields the point (-1, -1), not an empty optional; callers
  // get nullopt only when a stored text does not parse. Negative coordinates are passed on, unlike
  // the sides in getWindowSize.
  const auto pair = parsePair(global<QString>(kWindowPosition).value_or(u"-1,-1"_s));
  if (!pair) co_return std::nullopt;
  co_return QPointF(pair->first, pair->second);
}

std::optional<LanguageType> NoSqlData::languageType() const {
  const auto index = global<qint64>(u"languageType"_s);
  if (!index) return std::nullopt;
  return SettingsEnums::getLanguageTypeByIndex(static_cast<int>(*index));
}

QCoro::Task<void> NoSqlData::setLanguageType(std::optional<LanguageType> value) {
  // The enum's number is stored as qint64, the same type languageType asks for when it reads the
  // key.
  co_await putGlobal(u"languageType"_s, value ? QVariant::fromValue<qint64>(static_cast<qint64>(*value)) : QVariant());
}

bool NoSqlData::isRoot() const { return global<bool>(u"isRoot"_s).value_or(false); }
QCoro::Task<void> NoSqlData::setIsRoot(bool) { co_await putGlobal(u"isRoot"_s, true); }

// This switch can go both ways: its setter stores the argument, unlike the setters of the tips
// that follow.
bool NoSqlData::showNoTagRecipe() const { return global<bool>(u"showNoTagRecipe"_s).value_or(true); }
QCoro::Task<void> NoSqlData::setShowNoTagRecipe(bool value) { co_await putGlobal(u"showNoTagRecipe"_s, value); }

// A tip is shown until its setter has run once. The missing key reads as true, the setter stores
// false whatever it is given, and no method here turns the tip on again. The other tips below work
// the same way.
bool NoSqlData::isShowSearchTip() const { return global<bool>(u"isShowSearchTip"_s).value_or(true); }
QCoro::Task<void> NoSqlData::setIsShowSearchTip(bool) { co_await putGlobal(u"isShowSearchTip"_s, false); }

bool NoSqlData::isShowClearBuyTodoTip() const { return global<bool>(u"isShowClearBuyTodoTip"_s).value_or(true); }
QCoro::Task<void> NoSqlData::setIsShowClearBuyTodoTip(bool) { co_await putGlobal(u"isShowClearBuyTodoTip"_s, false); }

bool NoSqlData::isShowDoneBuyTodoTip() const { return global<bool>(u"isShowDoneBuyTodoTip"_s).value_or(true); }
QCoro::Task<void> NoSqlData::setIsShowDoneBuyTodoTip(bool) { co_await putGlobal(u"isShowDoneBuyTodoTip"_s, false); }

bool NoSqlData::showTodoAddToInventoryTip() const {
  return global<bool>(u"showTodoAddToInventoryTip"_s).value_or(true);
}
QCoro::Task<void> NoSqlData::setShowTodoAddToInventoryTip(bool) {
  co_await putGlobal(u"showTodoAddToInventoryTip"_s, false);
}

bool NoSqlData::showFoodTextModeTip() const { return global<bool>(u"showFoodTextModeTip"_s).value_or(true); }
QCoro::Task<void> NoSqlData::setShowFoodTextModeTip(bool) { co_await putGlobal(u"showFoodTextModeTip"_s, false); }

// Gives the raw stored number, with 0 for a missing key; getMarkPlanGridRecipeSize turns that into
// a usable width.
double NoSqlData::markPlanGridRecipeSize() const { return global<double>(u"markPlanGridRecipeSize"_s).value_or(0); }
QCoro::Task<void> NoSqlData::setMarkPlanGridRecipeSize(double value) {
  co_await putGlobal(u"markPlanGridRecipeSize"_s, value);
}

double NoSqlData::getMarkPlanGridRecipeSize(double width) const {
  const double stored = markPlanGridRecipeSize();
  // Only a number above 1 counts as a chosen size. A stored 180 is returned whatever the width,
  // while 0 or 1 falls through to the size computed from the grid type and the given width.
  if (stored > 1) return stored;
  // The hook is checked only here, so a missing hook stays unnoticed as long as a chosen size is
  // stored.
  if (!m_hooks.itemWidthFormType) throw std::logic_error("NoSqlData has no grid width source");
  return m_hooks.itemWidthFormType(KVData::instance().markRecipeLiseItemSize(), width);
}

// Follows the same rule as getMarkPlanGridRecipeSize, but the caller passes no width: it comes
// from the homeContentWidth hook, so both hooks must be set once no size above 1 is stored.
double NoSqlData::homeGridRecipeSize() const {
  const double stored = global<double>(u"homeGridRecipeSize"_s).value_or(0);
  if (stored > 1) return stored;
  if (!m_hooks.itemWidthFormType || !m_hooks.homeContentWidth) {
    throw std::logic_error("NoSqlData has no grid width source");
  }
  return m_hooks.itemWidthFormType(KVData::instance().recipeListSizeType(), m_hooks.homeContentWidth());
}
QCoro::Task<void> NoSqlData::setHomeGridRecipeSize(double value) { co_await putGlobal(u"homeGridRecipeSize"_s, value); }

QCoro::Task<void> NoSqlData::setPinYinVersion(qint64) {
  co_await putGlobal(u"pinYinVersion"_s, QVariant::fromValue<qint64>(1));
}

std::optional<QString> NoSqlData::deviceId() const { return global<QString>(u"deviceId"_s); }

// An account that has not stored a page yet starts at index 0; the value is not checked against
// the number of pages.
qint64 NoSqlData::mainPagerIndex() const { return perUser<qint64>(u"mainPagerIndex"_s).value_or(0); }
QCoro::Task<void> NoSqlData::setMainPagerIndex(qint64 value) {
  co_await putUser(u"mainPagerIndex"_s, QVariant::fromValue(value));
}

qint64 NoSqlData::homePagerIndex() const { return perUser<qint64>(u"homePagerIndex"_s).value_or(0); }
QCoro::Task<void> NoSqlData::setHomePagerIndex(qint64 value) {
  co_await putUser(u"homePagerIndex"_s, QVariant::fromValue(value));
}

std::optional<QString> NoSqlData::homeSelectTag() const { return perUser<QString>(u"homeSelectTag"_s); }
QCoro::Task<void> NoSqlData::setHomeSelectTag(std::optional<QString> value) {
  co_await putUser(u"homeSelectTag"_s, orNone(value));
}

bool NoSqlData::isExpiringOpen() const { return perUser<bool>(u"isExpiringOpen"_s).value_or(false); }
QCoro::Task<void> NoSqlData::setIsExpiringOpen(bool value) { co_await putUser(u"isExpiringOpen"_s, value); }

bool NoSqlData::isExpiredOpen() const { return perUser<bool>(u"isExpiredOpen"_s).value_or(false); }
QCoro::Task<void> NoSqlData::setIsExpiredOpen(bool value) { co_await putUser(u"isExpiredOpen"_s, value); }

bool NoSqlData::isUseUpOpen() const { return perUser<bool>(u"isUseUpOpen"_s).value_or(false); }
QCoro::Task<void> NoSqlData::setIsUseUpOpen(bool value) { co_await putUser(u"isUseUpOpen"_s, value); }

bool NoSqlData::isContinuity() const { return perUser<bool>(u"isContinuity"_s).value_or(false); }
QCoro::Task<void> NoSqlData::setIsContinuity(bool value) { co_await putUser(u"isContinuity"_s, value); }

SearchSelectInventoryType NoSqlData::searchSelectInventoryType() const {
  // A missing key is converted as 0, so the type a new account sees is whatever the enum
  // conversion gives for 0.
  return SettingsEnums::searchSelectInventoryTypeFormInt(perUser<qint64>(u"searchSelectInventoryType"_s).value_or(0));
}
QCoro::Task<void> NoSqlData::setSearchSelectInventoryType(SearchSelectInventoryType value) {
  co_await putUser(u"searchSelectInventoryType"_s, QVariant::fromValue<qint64>(static_cast<qint64>(value)));
}

QStringList NoSqlData::searchSelectInventoryUidList() const {
  return perUser<QStringList>(u"searchSelectInventoryUidList"_s).value_or(QStringList());
}
QCoro::Task<void> NoSqlData::setSearchSelectInventoryUidList(const QStringList& value) {
  co_await putUser(u"searchSelectInventoryUidList"_s, value);
}

QList<CacheInventoryUseInfo> NoSqlData::searchSelectInventoryPlanList() const {
  // Decodes what the text getter returns, so both share one key; with nothing stored the decoder
  // receives a null string.
  return CacheInventoryUseInfo::jsonToCacheInventoryUseList(searchSelectInventoryPlanText());
}
QString NoSqlData::searchSelectInventoryPlanText() const {
  return perUser<QString>(u"searchSelectInventoryPlanList"_s).value_or(QString());
}
QCoro::Task<void> NoSqlData::setSearchSelectInventoryPlanList(const QList<CacheInventoryUseInfo>& list) {
  co_await putUser(u"searchSelectInventoryPlanList"_s, CacheInventoryUseInfo::listToJson(list));
}

TodoDelAddInventoryType NoSqlData::todoDelAddInventoryType() const {
  // The name key wins whenever it exists. Any name other than "none", even an unknown one, is read
  // as mach.
  if (const auto name = perUser<QString>(u"todoDelAddInventoryTypeName"_s)) {
    return *name == u"none"_s ? TodoDelAddInventoryType::none : TodoDelAddInventoryType::mach;
  }
  // Without a name the numeric key decides: 2 means none, and any other number means mach. A
  // missing key compares unequal to 2 and so gives mach too.
  return perUser<qint64>(u"todoDelAddInventoryType"_s) == 2 ? TodoDelAddInventoryType::none
                                                            : TodoDelAddInventoryType::mach;
}
QCoro::Task<void> NoSqlData::setTodoDelAddInventoryType(TodoDelAddInventoryType value) {
  // Only the name key is written, and from then on the numeric key is no longer looked at.
  // memberName has to yield exactly "none" for that member, or it would read back as mach.
  co_await putUser(u"todoDelAddInventoryTypeName"_s, SettingsEnums::memberName(value));
}

std::optional<QString> NoSqlData::lastSaveMealTime() const { return perUser<QString>(u"lastSaveMealTime"_s); }
QCoro::Task<void> NoSqlData::setLastSaveMealTime(std::optional<QString> value) {
  co_await putUser(u"lastSaveMealTime"_s, orNone(value));
}

std::optional<QDateTime> NoSqlData::lastSaveDateTime() const { return perUser<QDateTime>(u"lastSaveDateTime"_s); }
QCoro::Task<void> NoSqlData::setLastSaveDateTime(std::optional<QDateTime> value) {
  co_await putUser(u"lastSaveDateTime"_s, orNone(value));
}

std::optional<QDateTime> NoSqlData::lastUserDateTime() const { return perUser<QDateTime>(u"lastUserDateTime"_s); }
QCoro::Task<void> NoSqlData::setLastUserDateTime(std::optional<QDateTime> value) {
  co_await putUser(u"lastUserDateTime"_s, orNone(value));
}
