/*
 * Backs two pickers. The group picker reads the pantry's groups on demand and wraps the choice as
 * an answer map, without storing it. The expiry picker writes straight into the record taken from
 * the handle: a new shelf life sets expDay and startDate together, then autoUpdateRemind adjusts
 * remindDay unless it was set by hand, and changed makes the chips, head line and wheel be read
 * again. Custom values that were switched off are remembered until another item is set.
 */
#include "view/popup/inventory_pickers_logic.h"

#include "app/i18n/app_translation.h"
#include "base/util/date_util.h"
#include "data/info/info_tr.h"
#include "view/popup/inventory_group_choice.h"

#include <algorithm>

using namespace Qt::StringLiterals;

namespace {
// The key is translated with its %s still in place and the number is filled in afterwards, so one
// translation serves all numbers.
QString filled(const QString& key, qint64 n) { return AppTranslation::fill(infoTr(key), {QString::number(n)}); }
}  // namespace

// ---------------------------------------------------------------- group picker

void InventoryGroupPickLogic::setPantry(InventoryController* pantry) {
  if (m_pantry == pantry) return;
  // Cuts the old pantry off first, so its later signals no longer refresh this picker.
  if (m_pantry) disconnect(m_pantry, nullptr, this, nullptr);
  m_pantry = pantry;
  if (m_pantry) {
    connect(m_pantry, &InventoryController::listsChanged, this, &InventoryGroupPickLogic::changed);
    connect(m_pantry, &InventoryController::pagerStateChanged, this, &InventoryGroupPickLogic::changed);
  }
  Q_EMIT changed();
}

void InventoryGroupPickLogic::setGroup(const QString& group) {
  if (m_group == group) return;
  m_group = group;
  Q_EMIT changed();
}

void InventoryGroupPickLogic::setHasGroup(bool has) {
  if (m_hasGroup == has) return;
  m_hasGroup = has;
  Q_EMIT changed();
}

void InventoryGroupPickLogic::setMarkCurrent(bool mark) {
  if (m_markCurrent == mark) return;
  m_markCurrent = mark;
  Q_EMIT changed();
}

QStringList InventoryGroupPickLogic::groups() const {
  QStringList out;
  if (!m_pantry) return out;
  for (const auto& g : m_pantry->groupList()) out << g->name.value_or(QString());
  return out;
}

bool InventoryGroupPickLogic::isSelected(const QString& name) const {
  if (!m_markCurrent) return false;
  // Without a current group, the chip bearing the translated "no group" label is the one marked.
  return m_hasGroup ? name == m_group : name == infoTr(u"无分组"_s);
}

QVariantMap InventoryGroupPickLogic::chosen(const QString& name) const { return inventory_group_choice::named(name); }

QVariantMap InventoryGroupPickLogic::noGroup() const { return inventory_group_choice::noGroup(); }

void InventoryGroupPickLogic::addDefaultGroups() {
  if (m_pantry) m_pantry->addInventoryDefGroup();
}

// ---------------------------------------------------------------- expiry picker

void InventoryDatePickLogic::setPantry(InventoryController* pantry) {
  if (m_pantry == pantry) return;
  // No signals are connected here: the pantry is only asked for its usual reminder at the moment
  // one is worked out.
  m_pantry = pantry;
  Q_EMIT changed();
}

void InventoryDatePickLogic::setItem(InventoryItemHandle* item) {
  if (m_handle == item) return;
  m_handle = item;
  m_item = item ? item->item() : nullptr;
  // Values remembered from the previous item must not be offered for this one.
  m_rememberedExp.reset();
  m_rememberedRemind.reset();
  ++m_pickerKey;
  Q_EMIT changed();
}

QDate InventoryDatePickLogic::today() { return date_util::today().date(); }

bool InventoryDatePickLogic::customExp() const {
  // Anything off the preset list is custom: 7 is not, 10 and -2 are.
  return m_item && m_item->expDay && !kExpPresets.contains(*m_item->expDay);
}

bool InventoryDatePickLogic::customRemind() const {
  return m_item && m_item->remindDay && !kRemindPresets.contains(*m_item->remindDay);
}

QString InventoryDatePickLogic::headLine() const {
  if (!m_item || !m_item->expDay) return {};
  const qint64 exp = *m_item->expDay;
  // The text itself says "expired", so the sign is dropped: -3 reads as 3 days ago. Zero still
  // takes the line further down.
  if (exp < 0) return filled(u"已过期%s天"_s, -exp);
  const MicroTime start = m_item->startDate.value_or(InventoryInfo::todayKey());
  const QString caption =
      date_util::getPlanDateFormatUtc(QDateTime::fromMSecsSinceEpoch(start.toWireMs(), Qt::UTC));
  return AppTranslation::fill(infoTr(u"%s开始,%s天后过期"_s), {caption, QString::number(exp)});
}

namespace {
// The chips of one row: a preset per value, then the custom chip showing the custom value, the
// one switched off last, or "自定义".
QVariantList chipRow(const QList<qint64>& presets, const QString& key, std::optional<qint64> value,
                     std::optional<qint64> remembered) {
  QVariantList out;
  // Comparing an empty optional with a number is false, so without a value no preset is selected.
  for (qint64 n : presets)
    out << QVariantMap{{u"label"_s, filled(key, n)}, {u"selected"_s, value == n}, {u"custom"_s, false}, {u"days"_s, n}};
  // With value 10 no preset matches, and the custom chip is selected and shows 10. Once that is
  // switched off, value is empty and the remembered 10 keeps the label, unselected.
  const bool custom = value && !presets.contains(*value);
  const QString label = custom       ? filled(key, *value)
                        : remembered ? filled(key, *remembered)
                                     : infoTr(u"自定义"_s);
  out << QVariantMap{{u"label"_s, label}, {u"selected"_s, custom}, {u"custom"_s, true}, {u"days"_s, 0}};
  return out;
}
}  // namespace

QVariantList InventoryDatePickLogic::expChips() const {
  return chipRow(kExpPresets, u"%s天后"_s, m_item ? m_item->expDay : std::nullopt, m_rememberedExp);
}

QVariantList InventoryDatePickLogic::remindChips() const {
  return chipRow(kRemindPresets, u"提前%s天"_s, m_item ? m_item->remindDay : std::nullopt, m_rememberedRemind);
}

QDate InventoryDatePickLogic::pickerDate() const {
  const QDate now = today();
  if (!m_item) return now;
  const auto exp = m_item->expirationDate();
  if (!exp) return now;
  const QDate date = QDateTime::fromMSecsSinceEpoch(exp->toWireMs(), Qt::UTC).date();
  // An expired item opens the picker at today, while chosenStamp still gives its real, past day.
  return date > now ? date : now;
}

int InventoryDatePickLogic::chosenStamp() const {
  const auto exp = m_item ? m_item->expirationDate() : std::nullopt;
  return exp ? stampOf(QDateTime::fromMSecsSinceEpoch(exp->toWireMs(), Qt::UTC).date()) : 0;
}

QDate InventoryDatePickLogic::minDate() const { return today().addDays(-365); }
QDate InventoryDatePickLogic::maxDate() const { return today().addDays(3650); }

QList<int> InventoryDatePickLogic::wheelIndexes() const {
  const QDate d = pickerDate();
  // Positions count from zero. If today is 10 March 2025, minDate lies in 2024, so that same day
  // gives 1, 2, 9.
  return {d.year() - firstYear(), d.month() - 1, d.day() - 1};
}

void InventoryDatePickLogic::chooseWheel(int yearIndex, int month, int day) {
  const int year = firstYear() + yearIndex;
  const QDate first(year, std::clamp(month + 1, 1, 12), 1);
  if (!first.isValid()) return;
  // Counting on from the first of the month avoids building an invalid date: index 30 in a 28-day
  // February is clamped to 27 and gives the 28th.
  const QDate picked = first.addDays(std::clamp(day, 0, first.daysInMonth() - 1));
  chooseDate(std::clamp(picked, minDate(), maxDate()));
}

// The pantry's own answer wins over the ladder. Without one, 5 gives 5, 20 gives 7, 45 gives 14,
// 90 gives 30 and 91 gives 60; a negative shelf life comes back unchanged.
qint64 InventoryDatePickLogic::autoRemindDay(const InventoryController* pantry, qint64 expDay) {
  if (pantry)
    if (auto frequent = pantry->findAutoUpdateRemindDay(expDay)) return *frequent;
  if (expDay <= 7) return expDay;
  if (expDay <= 21) return 7;
  if (expDay <= 60) return 14;
  if (expDay <= 90) return 30;
  return 60;
}

void InventoryDatePickLogic::autoUpdateRemind() {
  // Without a shelf life there is nothing to count back from, so an automatic reminder is cleared
  // along with it.
  if (!m_item || m_item->isManualRemind == true) return;
  if (!m_item->expDay)
    m_item->remindDay.reset();
  else
    m_item->remindDay = autoRemindDay(m_pantry, *m_item->expDay);
}

// The reminder is settled before changed goes out, so readers see matching values. The picker key
// steps here and in setItem, but not in chooseDate.
void InventoryDatePickLogic::updateSelectedDate() {
  autoUpdateRemind();
  ++m_pickerKey;
  Q_EMIT changed();
}

void InventoryDatePickLogic::tapExpPreset(int days) {
  if (!m_item) return;
  // A second tap on the selected preset switches it off. Tapping 7 while 14 is set replaces it and
  // restarts the count from today.
  if (m_item->expDay == days) {
    m_item->startDate.reset();
    m_item->expDay.reset();
  } else {
    m_item->startDate = InventoryInfo::todayKey();
    m_item->expDay = days;
  }
  updateSelectedDate();
}

bool InventoryDatePickLogic::tapCustomExp() {
  if (!m_item) return false;
  if (customExp()) {
    // Must be copied before the reset below, or the next tap would have nothing to bring back.
    m_rememberedExp = m_item->expDay;
    m_item->startDate.reset();
    m_item->expDay.reset();
  } else if (m_rememberedExp) {
    m_item->startDate = InventoryInfo::todayKey();
    m_item->expDay = m_rememberedExp;
  } else {
    // Nothing has been changed yet, so no signal is sent; the value arrives later through
    // setCustomExp.
    return true;
  }
  updateSelectedDate();
  return false;
}

void InventoryDatePickLogic::setCustomExp(int days) {
  if (!m_item) return;
  m_item->startDate = InventoryInfo::todayKey();
  m_item->expDay = days;
  updateSelectedDate();
}

void InventoryDatePickLogic::tapRemindPreset(int days) {
  if (!m_item) return;
  // Switching a reminder off also counts as a choice by hand; otherwise the next change of shelf
  // life would fill it in again.
  m_item->isManualRemind = true;
  if (m_item->remindDay == days)
    m_item->remindDay.reset();
  else
    m_item->remindDay = days;
  Q_EMIT changed();
}

bool InventoryDatePickLogic::tapCustomRemind() {
  if (!m_item) return false;
  if (customRemind()) {
    m_item->isManualRemind = true;
    m_rememberedRemind = m_item->remindDay;
    m_item->remindDay.reset();
  } else if (m_rememberedRemind) {
    m_item->isManualRemind = true;
    m_item->remindDay = m_rememberedRemind;
  } else {
    return true;
  }
  // A reminder does not move the expiry date, so the picker key stays as it is.
  Q_EMIT changed();
  return false;
}

void InventoryDatePickLogic::setCustomRemind(int days) {
  if (!m_item) return;
  m_item->remindDay = days;
  m_item->isManualRemind = true;
  Q_EMIT changed();
}

void InventoryDatePickLogic::chooseDate(const QDate& date) {
  if (!m_item || !date.isValid()) return;
  // Calendar days, so a daylight-saving change on the way does not cut one off.
  m_item->expDay = today().daysTo(date);
  // expDay was just measured from today, so an older start date would shift the expiry. A day five
  // days back gives -5.
  m_item->startDate = InventoryInfo::todayKey();
  autoUpdateRemind();
  Q_EMIT changed();
}

void InventoryDatePickLogic::clearAll() {
  if (!m_item) return;
  m_item->isManualRemind = false;
  m_item->remindDay.reset();
  m_item->expDay.reset();
  m_item->startDate.reset();
  Q_EMIT changed();
}

// Surrounding spaces are ignored and negative numbers pass down to -36500. Empty text, or a number
// too large for 64 bits, gets the digits-only message; 36501 gets the limit message.
QString InventoryDatePickLogic::checkDays(const QString& text) {
  bool ok = false;
  const qint64 n = text.trimmed().toLongLong(&ok);
  if (!ok) return infoTr(u"只支持数字"_s);
  if (n > kMaxDays || n < -kMaxDays) return filled(u"最多%s天"_s, kMaxDays);
  return {};
}
