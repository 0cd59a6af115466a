/*
 * Edits the amount, step, group and start date of one pantry item and stores each change at once,
 * with no confirming step. Setters change m_item in place inside edit, which puts the item back
 * and tells the user when the write throws. setUp records the amount at opening, and modifyCount
 * and showModifyCount describe the difference to it. An unset amount and an amount of 0 are kept
 * apart throughout: only the latter means used up.
 */
#include "view/popup/edit_inventory_weight_logic.h"

#include "app/i18n/app_translation.h"
#include "base/util/math_util.h"
#include "base/util/number_util.h"
#include "data/info/info_tr.h"
#include "view/kit/write_failure.h"
#include "view/popup/inventory_group_choice.h"

#include <cmath>

using namespace Qt::StringLiterals;

EditInventoryWeightLogic::EditInventoryWeightLogic(QObject* parent) : QObject(parent) {}

void EditInventoryWeightLogic::setItem(InventoryItemHandle* item) {
  if (m_handle == item) return;
  m_handle = item;
  m_item = item ? item->item() : nullptr;
  setUp();
  Q_EMIT inputsChanged();
}

const InventoryItem& EditInventoryWeightLogic::it() const { return m_item; }

// Runs a change and restores the whole item if it throws a std::exception, so a refused write
// leaves nothing half applied. The weight text is rebuilt from the restored amount, because the
// change may have replaced it already. Code placed after a throwing call inside the change does
// not run.
template <typename Fn> void EditInventoryWeightLogic::edit(Fn&& change) {
  if (!m_item) return;
  const InventoryInfo before = *m_item;
  try {
    change();
  } catch (const std::exception& e) {
    *m_item = before;
    m_weightText = m_item->weight ? math_util::showTextMax1(*m_item->weight) : QString();
    m_error.clear();
    Q_EMIT changed();
    write_failure::show(m_dialogs, e, "pantry amount sheet");
    return;
  }
  Q_EMIT changed();
}

void EditInventoryWeightLogic::setUp() {
  // An item without a ratio steps by 1.
  m_step = m_item && m_item->ratio ? *m_item->ratio : 1;
  m_opening = m_item ? m_item->weight : std::nullopt;
  m_weightText = m_opening ? math_util::showTextMax1(*m_opening) : QString();
  m_error.clear();
  Q_EMIT changed();
}

// Rounds to six decimals to remove binary noise: 0.1 + 0.2 gives 0.30000000000000004, which
// becomes 0.3.
double EditInventoryWeightLogic::roundStep(double x) { return std::round(x * 1e6) / 1e6; }

QString EditInventoryWeightLogic::name() const { return m_item ? m_item->name.value_or(QString()) : QString(); }
QString EditInventoryWeightLogic::remark() const { return m_item ? m_item->remark.value_or(QString()) : QString(); }
QString EditInventoryWeightLogic::group() const { return m_item ? m_item->group.value_or(QString()) : QString(); }
QString EditInventoryWeightLogic::unit() const { return m_item ? m_item->unit.value_or(QString()) : QString(); }
QString EditInventoryWeightLogic::expiryText() const { return m_item ? m_item->showExpirationDate() : QString(); }

bool EditInventoryWeightLogic::startIsToday() const {
  return m_item && m_item->startDate && m_item->startDate->toWireMs() / 1000 == InventoryInfo::todayKey().toWireMs() / 1000;
}

QString EditInventoryWeightLogic::stepText() const { return math_util::showTextMax1(m_step); }

// An unset amount is unknown rather than used up, so it gives false.
bool EditInventoryWeightLogic::isUseUp() const { return m_item && m_item->weight && *m_item->weight <= 0; }

// Lets a failed write throw; callers must run inside edit or catch it themselves, as afterExpiry
// does. Without a pantry the change stays on the item only.
void EditInventoryWeightLogic::store() {
  if (m_pantry && m_item) m_pantry->updateInventory(m_item, false);
}

void EditInventoryWeightLogic::setWeight(std::optional<double> weight) {
  edit([&] {
    m_item->weight = weight;
    m_weightText = weight ? math_util::showTextMax1(*weight) : QString();
    m_error.clear();
    store();
  });
}

void EditInventoryWeightLogic::setWeightText(const QString& text) {
  // Ignoring the text already held keeps a field that echoes its value from causing another write.
  if (!m_item || text == m_weightText) return;
  m_weightText = text;
  const std::optional<double> parsed = NumberUtil::doubleTryParse(text);
  // Blank text is not an error: when it parses to no number, the amount becomes unset below.
  if (!text.trimmed().isEmpty() && !parsed) {
    // A stray character must not erase the stored amount (and sync that).
    m_error = infoTr(u"只支持数字"_s);
    Q_EMIT changed();
    return;
  }
  // Unlike setWeight, this keeps the text as typed instead of formatting it from the number, so
  // the field is not rewritten during typing.
  edit([&] {
    m_error.clear();
    m_item->weight = parsed;
    store();
  });
}

void EditInventoryWeightLogic::chooseStep(double step) {
  if (!m_item || step <= 0) return;
  edit([&] {
    if (m_pantry) m_pantry->updateRatio(m_item, step);
    // Set after updateRatio, so a write that throws leaves the old step in use.
    m_step = step;
  });
}

void EditInventoryWeightLogic::plus() {
  if (m_item) setWeight(roundStep(m_item->weight.value_or(0) + m_step));
}

void EditInventoryWeightLogic::minus() {
  // Stops at 0: with 0.5 left and a step of 1 the result is 0, not −0.5. An unset amount counts as
  // 0 and becomes a stored 0.
  if (m_item) setWeight(std::max(0.0, roundStep(m_item->weight.value_or(0) - m_step)));
}

// Works as a toggle: a positive or unset amount becomes 0, and a used-up one becomes unset. The
// amount from before is not brought back.
void EditInventoryWeightLogic::useUpClick() {
  if (!m_item) return;
  if (!m_item->weight || *m_item->weight > 0)
    setWeight(0);
  else
    setWeight(std::nullopt);
}

// Reads the amount back from an item that was changed elsewhere; it stores nothing and leaves the
// opening amount as it was.
void EditInventoryWeightLogic::afterEdit() {
  if (!m_item) return;
  m_weightText = m_item->weight ? math_util::showTextMax1(*m_item->weight) : QString();
  m_error.clear();
  Q_EMIT changed();
}

void EditInventoryWeightLogic::chooseGroup(const QVariant& choice) {
  const auto group = inventory_group_choice::read(choice);
  if (!group || !m_item) return;
  edit([&] {
    m_item->group = *group;
    store();
  });
}

// True means the start date is today already and nothing was changed. Otherwise the date is reset
// and the result is false, also when the write failed, since edit handles that itself.
bool EditInventoryWeightLogic::expiryTapped() {
  if (!m_item) return false;
  if (startIsToday()) return true;
  edit([&] {
    if (m_pantry) m_pantry->resetStartDate(m_item);
    store();
  });
  return false;
}

void EditInventoryWeightLogic::afterExpiry() {
  // The date picker has changed the item already; a refused write cannot take that back here.
  try {
    store();
  } catch (const std::exception& e) {
    write_failure::show(m_dialogs, e, "pantry amount sheet");
  }
  Q_EMIT changed();
}

void EditInventoryWeightLogic::closed() {
  if (m_item && m_syncs) m_syncs->requestIfChanged(m_item->usn);
}

// Compares with the opening amount, counting unset as 0. From 5 to 3 it reports a decrease of 2
// with the unit; from 2 to 0 it adds the used-up note. From unset to 0 neither branch applies, so
// only the used-up text is given. The differences are rounded because 0.3 − 0.1 is not exactly
// 0.2.
QString EditInventoryWeightLogic::modifyCount() const {
  if (!m_item) return {};
  const double before = m_opening.value_or(0);
  const double now = m_item->weight.value_or(0);
  const QString u = unit();
  const bool usedUp = m_item->weight && *m_item->weight == 0;
  if (before > now) {
    QString out = AppTranslation::fill(infoTr(u"减少了%s%s"_s), {math_util::showTextMax1(roundStep(before - now)), u});
    if (usedUp) out += u"（🫙"_s + infoTr(u"已用完"_s);
    return out;
  }
  if (before < now) {
    return AppTranslation::fill(infoTr(u"添加了%s%s"_s), {math_util::showTextMax1(roundStep(now - before)), u});
  }
  return usedUp ? u"🫙"_s + infoTr(u"已用完"_s) : QString();
}

// Clearing the amount shows nothing, while 0 shows even if the item was opened at 0. Otherwise the
// optionals are compared, so going from unset to 2 counts as a change.
bool EditInventoryWeightLogic::showModifyCount() const {
  if (!m_item || !m_item->weight) return false;
  if (*m_item->weight == 0) return true;
  return m_item->weight != m_opening;
}
