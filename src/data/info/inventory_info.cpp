/*
 * Converts pantry items between JSON, wire, table and in-memory forms, and derives their expiry
 * state and display texts. Incoming data goes from JSON through InventoryReceive to receive, or
 * from a row through tableData; toReceive and toTabData lead back. Both ways in share the date and
 * reminder helpers, so a value reads the same from either source. Expiry answers start from
 * expirationDate, and the state and day counts compare it with todayKey. The group and
 * planned-recipe types at the end have their own JSON forms.
 */
#include "data/info/inventory_info.h"

#include "base/service/i_logger.h"
#include "base/util/date_util.h"
#include "base/util/math_util.h"
#include "base/util/text_util.h"
#include "combined_weight/combined_weight.h"
#include "combined_weight/proportion_info.h"
#include "data/info/info_tr.h"
#include "data/info/json_list_text.h"

#include <limits>

using namespace Qt::StringLiterals;

namespace {
// A date the program cannot hold in microseconds (near the 64-bit limit) reads as none: one
// such row made the whole pantry fail to load.
std::optional<MicroTime> dateFromMs(const std::optional<qint64>& ms) {
  // Milliseconds are multiplied by 1000 to give microseconds, so the largest value that still fits
  // is the 64-bit maximum divided by 1000.
  constexpr qint64 kLimit = std::numeric_limits<qint64>::max() / 1000;
  if (!ms || *ms > kLimit || *ms < -kLimit) return std::nullopt;
  return MicroTime::fromMs(*ms);
}
std::optional<qint64> dateToMs(const std::optional<MicroTime>& t) {
  if (!t) return std::nullopt;
  return t->toWireMs();
}
// Only 1 means true; 0 and other numbers become unset, matching manualRemindTo, which writes 1 or
// nothing.
std::optional<bool> manualRemindFrom(const std::optional<qint64>& v) {
  if (v && *v == 1) return true;
  return std::nullopt;
}
std::optional<qint64> manualRemindTo(const std::optional<bool>& v) {
  if (v && *v) return 1;
  return std::nullopt;
}
// Replaces every %s of the translated text, so a translation may put the number anywhere.
QString withNumber(const QString& key, qint64 n) { return infoTr(key).replace(u"%s"_s, QString::number(n)); }
}  // namespace

QString inventoryTypeText(InventoryType type) {
  switch (type) {
  case InventoryType::useUp: return u"InventoryType.useUp"_s;
  case InventoryType::expired: return u"InventoryType.expired"_s;
  case InventoryType::expiring: return u"InventoryType.expiring"_s;
  case InventoryType::normal: break;
  }
  // Placed after the switch so that a value outside the enum also reads as normal.
  return u"InventoryType.normal"_s;
}

OrderedJson InventoryReceive::toJson() const {
  OrderedJson obj = OrderedJson::object();
  writeBase(obj);
  Json::putOpt(obj, "name", name);
  Json::putOpt(obj, "weight", weight);
  Json::putOpt(obj, "unit", unit);
  Json::putOpt(obj, "startDate", startDate);
  Json::putOpt(obj, "expDay", expDay);
  Json::putOpt(obj, "remindDay", remindDay);
  Json::putOpt(obj, "isManualRemind", isManualRemind);
  Json::putOpt(obj, "group", group);
  Json::put(obj, "index", index);
  Json::putOpt(obj, "remark", remark);
  Json::putOpt(obj, "ratio", ratio);
  return obj;
}

InventoryReceive InventoryReceive::fromJson(const OrderedJson& obj) {
  InventoryReceive r;
  // Assigns only the base part; the item's own fields are filled in below.
  static_cast<ReceiveBaseInfo&>(r) = readBase(obj);
  r.name = Json::optString(obj, "name");
  r.weight = Json::optDouble(obj, "weight");
  r.unit = Json::optString(obj, "unit");
  r.startDate = Json::optInt(obj, "startDate");
  r.expDay = Json::optInt(obj, "expDay");
  r.remindDay = Json::optInt(obj, "remindDay");
  r.isManualRemind = Json::optInt(obj, "isManualRemind");
  r.group = Json::optString(obj, "group");
  // The index is the one item field read as required; the others may be absent.
  r.index = Json::requireString(obj, "index");
  r.remark = Json::optString(obj, "remark");
  r.ratio = Json::optDouble(obj, "ratio");
  return r;
}

InventoryInfo InventoryInfo::create(const QString& index, const std::optional<QString>& group) {
  InventoryInfo item;
  item.setSyncFields(SyncNetInfo::fresh());
  item.index = index;
  item.group = group;
  return item;
}

InventoryInfo InventoryInfo::receive(const InventoryReceive& wire) {
  InventoryInfo item;
  item.setSyncFields(SyncNetInfo::fromWire(wire));
  item.name = wire.name;
  item.weight = wire.weight;
  item.unit = wire.unit;
  // A date out of range becomes none here, and the item then has no expiration date.
  item.startDate = dateFromMs(wire.startDate);
  item.expDay = wire.expDay;
  item.remindDay = wire.remindDay;
  item.isManualRemind = manualRemindFrom(wire.isManualRemind);
  item.group = wire.group;
  item.index = wire.index;
  item.remark = wire.remark;
  item.ratio = wire.ratio;
  return item;
}

InventoryInfo InventoryInfo::tableData(const InventoryTableData& row) {
  InventoryInfo item;
  item.uid = row.uid;
  item.usn = row.usn;
  item.updateTime = row.updateTime;
  item.index = row.index;
  item.name = row.name;
  item.weight = row.weight;
  item.unit = row.unit;
  item.group = row.group;
  item.remark = row.remark;
  item.startDate = dateFromMs(row.startDate);
  item.expDay = row.expDay;
  item.remindDay = row.remindDay;
  item.ratio = row.ratio;
  item.isManualRemind = manualRemindFrom(row.isManualRemind);
  return item;
}

InventoryReceive InventoryInfo::toReceive() const {
  InventoryReceive r;
  static_cast<ReceiveBaseInfo&>(r) = toWireBase();
  r.name = name;
  r.weight = weight;
  r.unit = unit;
  r.startDate = dateToMs(startDate);
  r.expDay = expDay;
  r.remindDay = remindDay;
  r.isManualRemind = manualRemindTo(isManualRemind);
  r.group = group;
  // The wire index is not optional, so an unset one is sent as empty text.
  r.index = index.value_or(QString());
  r.remark = remark;
  r.ratio = ratio;
  return r;
}

InventoryTableData InventoryInfo::toTabData() const {
  // The values are matched by position, so their order must follow the field order of
  // InventoryTableData.
  return {uid,        usn,
          updateTime, index.value_or(QString()),
          name,       weight,
          unit,       group,
          remark,     dateToMs(startDate),
          expDay,     remindDay,
          ratio,      manualRemindTo(isManualRemind)};
}

void InventoryInfo::apply(const InventoryInfo& other) {
  // Saved before the assignment below, which overwrites the sync fields too; without it this item
  // would take over the identity of the other one.
  const SyncNetInfo keep = *this;
  *this = other;
  setSyncFields(keep);
}

// Has the same form as startDate, midnight UTC of a calendar date, so differences between the two
// are whole days.
MicroTime InventoryInfo::todayKey() { return MicroTime::fromDateTime(date_util::utcToday()); }

bool InventoryInfo::merge(const ProportionInfo& amount) {
  // An unset weight counts as empty just like 0, so either one is replaced by the new amount
  // instead of added to.
  const bool weightEmpty = !weight || *weight == 0;
  const bool unitEmpty = isEmptyText(unit);
  if (weightEmpty) {
    // A used-up item that is restocked starts a new shelf life.
    if (startDate) startDate = todayKey();
    weight = amount.count;
    // The old unit survives only when the new amount brings none: an empty item in g restocked
    // with a bare 3 becomes 3 g.
    if (unitEmpty || !isEmptyText(amount.unit)) unit = amount.unit;
    return true;
  }
  // A bare number is taken to be in the item's own unit: 200 g plus 50 gives 250 g.
  if (amount.count && !amount.unit) {
    weight = *weight + *amount.count;
    return true;
  }
  const auto combined = combinedWeight(GoodsInfo{weight, unit}, GoodsInfo{amount.count, amount.unit});
  // Nothing has been changed on this path yet, which keeps the promise that a failed merge leaves
  // the item as it was.
  if (!combined) return false;
  weight = *weight + combined->count.value_or(0);
  return true;
}

// Start date plus expDay whole days: 1 March with 3 days gives 4 March. An unset expDay counts as
// 0, so the item expires on its start date; without a start date there is none.
std::optional<MicroTime> InventoryInfo::expirationDate() const {
  if (!startDate) return std::nullopt;
  qint64 span = 0, at = 0;
  // A shelf life past the 64-bit range never ends.
  if (__builtin_mul_overflow(expDay.value_or(0), kDayUs, &span) || __builtin_add_overflow(startDate->us(), span, &at))
    return std::nullopt;
  return MicroTime::fromUs(at);
}

bool InventoryInfo::isExpired() const {
  const auto exp = expirationDate();
  // Strictly later, so the expiration day itself still counts as good: with 4 March the item is
  // expired from 5 March.
  return exp && todayKey() > *exp;
}

bool InventoryInfo::isToExpire() const {
  const auto exp = expirationDate();
  if (!exp || !remindDay) return false;
  // The extra day makes the strict comparison include the first reminder day. Expiring on 10 March
  // with remindDay 2, the bound is 7 March, so 8, 9 and 10 March qualify; remindDay 0 leaves just
  // the last day.
  return todayKey().us() > exp->us() - (*remindDay + 1) * kDayUs && !isExpired();
}

InventoryType InventoryInfo::stateType() const {
  // Comes first because a used-up item may still carry dates; its expiry no longer matters.
  if (isUseUp()) return InventoryType::useUp;
  if (isExpired()) return InventoryType::expired;
  if (isToExpire()) return InventoryType::expiring;
  return InventoryType::normal;
}

std::optional<QString> InventoryInfo::showWeight() const {
  if (!weight) return std::nullopt;
  // Zero is shown as a word without the unit, while an unset weight shows nothing at all.
  if (*weight == 0) return infoTr(u"用完"_s);
  return math_util::showTextMax1(*weight) + unit.value_or(QString());
}

QString InventoryInfo::nameAndWeightDiv() const {
  const QString n = name.value_or(QString());
  const QString w = showWeight().value_or(QString());
  // The dash appears only between two non-empty parts, so a lone name or weight stands by itself.
  return n + ((!n.isEmpty() && !w.isEmpty()) ? u" - "_s : QString()) + w;
}

QString InventoryInfo::showExpirationDate() const {
  const auto exp = expirationDate();
  if (!exp) return {};
  const MicroTime today = todayKey();
  // Expiring on 4 March and read on 6 March, this gives 2 days. The equal day falls through to the
  // zero case below.
  if (today > *exp) return withNumber(u"已过期%s天"_s, (today.us() - exp->us()) / kDayUs);
  const qint64 days = (exp->us() - today.us()) / kDayUs;
  if (days == 0) return infoTr(u"今天过期"_s);
  return withNumber(u"%s天后过期"_s, days);
}

// Formats in UTC because the date is a midnight UTC key; local time could show the day before.
QString InventoryInfo::getShowIconExpirationDate() const {
  const auto exp = expirationDate();
  if (!exp) return {};
  // The colon is the language's own: its row holds it.
  return infoTr(u"过期：%s"_s)
      .replace(u"%s"_s, date_util::getPlanDateFormatUtc(QDateTime::fromMSecsSinceEpoch(exp->toWireMs(), Qt::UTC)));
}

// ---- groups ----

OrderedJson InventoryGroupInfo::toJson() const {
  OrderedJson obj = OrderedJson::object();
  Json::putOpt(obj, "name", name);
  Json::putOpt(obj, "isOpen", isOpen);
  return obj;
}

InventoryGroupInfo InventoryGroupInfo::fromJson(const OrderedJson& obj) {
  return {Json::optString(obj, "name"), Json::optBool(obj, "isOpen")};
}

// Logging goes through ifRegistered, so reading also works when no logger is set up.
KeptJsonList<InventoryGroupInfo> InventoryGroupInfo::jsonToList(const std::optional<QString>& text) {
  return KeptJsonList<InventoryGroupInfo>::fromText(text, &InventoryGroupInfo::fromJson, [](const QString& error) {
    ILogger::ifRegistered([&](ILogger& log) { log.error(u"jsonToList error"_s, error); });
  });
}

// Names are translated at the time of the call, so the list keeps that language; every group
// starts open.
QList<InventoryGroupInfo> InventoryGroupInfo::defList() {
  QList<InventoryGroupInfo> out;
  for (const auto& key :
       {u"🥬蔬菜"_s, u"🥩肉"_s, u"🥚蛋奶"_s, u"🍝米面"_s, u"🥟速食"_s, u"🧂调料"_s}) {
    out << InventoryGroupInfo{infoTr(key), true};
  }
  return out;
}

// ---- planned-recipe cache ----

OrderedJson CacheInventoryUseInfo::toJson() const {
  // The loaded recipe is left out; after reading back, loadRecipe has to fetch it again by its id.
  OrderedJson obj = OrderedJson::object();
  Json::putOpt(obj, "n", name);
  Json::putOpt(obj, "r", recipeId);
  return obj;
}

CacheInventoryUseInfo CacheInventoryUseInfo::fromJson(const OrderedJson& obj) {
  CacheInventoryUseInfo c;
  c.name = Json::optString(obj, "n");
  c.recipeId = Json::optString(obj, "r");
  return c;
}

QList<CacheInventoryUseInfo> CacheInventoryUseInfo::jsonToCacheInventoryUseList(const QString& text) {
  return JsonListText::decodeObjects<CacheInventoryUseInfo>(text, &CacheInventoryUseInfo::fromJson);
}

QString CacheInventoryUseInfo::listToJson(const QList<CacheInventoryUseInfo>& list) {
  return JsonListText::encode(list);
}

void CacheInventoryUseInfo::loadRecipe(const RecipeLoader& load) {
  // A recipe already loaded is not fetched again, but a lookup that gave none is retried on the
  // next call.
  if (isEmptyText(recipeId) || recipe || !load) return;
  recipe = load(*recipeId);
}

bool CacheInventoryUseInfo::containFood(const QString& text) const {
  if (name && name->contains(text)) return true;
  // Recipe ingredients are searched only after loadRecipe has succeeded; before that just the name
  // can match.
  return recipe && recipe->containFood(text);
}

QString CacheInventoryUseInfo::toString() const {
  return u"CacheInventoryUseInfo{name: "_s + name.value_or(u"null"_s) + u", recipeId: "_s +
         recipeId.value_or(u"null"_s) + u'}';
}
