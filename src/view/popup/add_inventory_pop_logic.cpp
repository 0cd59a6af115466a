/*
 * Drives a sheet that adds an inventory item or edits an existing one. init() chooses the item and
 * the text setters write into it as the user types, so done() hands over the item itself and not
 * the field texts. use() switches to an item the pantry already holds; m_remembered keeps that
 * item's earlier values until done() confirms the edit or restorePick() puts them back. The pantry
 * and the stamps must be set before init(), and closed() must run at the end, however the sheet
 * went away.
 */
#include "view/popup/add_inventory_pop_logic.h"

#include "app/i18n/app_translation.h"
#include "base/util/math_util.h"
#include "base/util/number_util.h"
#include "data/info/info_tr.h"
#include "view/popup/inventory_group_choice.h"

#include <algorithm>

using namespace Qt::StringLiterals;

namespace {
std::optional<QString> orNone(const QString& text) {
  return text.isEmpty() ? std::nullopt : std::optional<QString>(text);
}
}  // namespace

AddInventoryPopLogic::AddInventoryPopLogic(QObject* parent) : QObject(parent) {}

void AddInventoryPopLogic::setPantry(InventoryController* pantry) {
  if (m_pantry == pantry) return;
  // The old pantry's listsChanged must no longer rebuild a preview that reads the new one.
  if (m_pantry) disconnect(m_pantry, nullptr, this, nullptr);
  m_pantry = pantry;
  if (m_pantry) connect(m_pantry, &InventoryController::listsChanged, this, &AddInventoryPopLogic::rebuildPreview);
  Q_EMIT inputsChanged();
}

void AddInventoryPopLogic::setIsAdd(bool isAdd) {
  if (m_isAdd == isAdd) return;
  m_isAdd = isAdd;
  Q_EMIT inputsChanged();
}

void AddInventoryPopLogic::setEditItem(InventoryItemHandle* item) {
  if (m_editHandle == item) return;
  m_editHandle = item;
  Q_EMIT inputsChanged();
}

void AddInventoryPopLogic::setGroupName(const QString& name) {
  if (m_groupName == name) return;
  m_groupName = name;
  Q_EMIT inputsChanged();
}

void AddInventoryPopLogic::init() {
  if (!m_pantry || !m_stamps) return;
  m_continuous = m_pantry->isContinuity();
  if (!m_isAdd && m_editHandle && m_editHandle->item()) {
    // The caller's own object is edited, not a copy. It is also kept in m_callerItem because use()
    // can replace m_item before closed() stores it.
    m_callerItem = m_editHandle->item();
    edit(m_callerItem);
  } else {
    const std::optional<QString> group = orNone(m_groupName);
    edit(std::make_shared<InventoryInfo>(m_stamps->newInventory(m_pantry->getNewInventoryIndex(group), group)));
  }
  m_ready = true;
  m_remarkShown = !m_remark.isEmpty();
  change(m_name);
  rebuildPreview();
  Q_EMIT stateChanged();
}

void AddInventoryPopLogic::edit(const InventoryItem& item) {
  m_item = item;
  // deleteLater() and not delete, since a binding or a running handler may still be using the old
  // handle.
  if (m_current) m_current->deleteLater();
  m_current = new InventoryItemHandle(item, this);
  fieldsFromItem();
}

void AddInventoryPopLogic::fieldsFromItem() {
  m_name = m_item->name.value_or(QString());
  m_weight = m_item->weight ? math_util::showTextMax1(*m_item->weight) : QString();
  m_unit = m_item->unit.value_or(QString());
  m_remark = m_item->remark.value_or(QString());
  m_error.clear();
  Q_EMIT fieldsChanged();
  Q_EMIT stateChanged();
}

void AddInventoryPopLogic::setNameText(const QString& text) {
  if (!m_item || text == m_name) return;
  m_name = text;
  m_item->name = text;
  change(text);
  Q_EMIT fieldsChanged();
}

void AddInventoryPopLogic::setWeightText(const QString& text) {
  if (!m_item || text == m_weight) return;
  m_weight = text;
  const std::optional<double> parsed = NumberUtil::doubleTryParse(text);
  // "2x" sets the error and leaves the stored weight alone, while "2.5" stores 2.5. done() repeats
  // the test, so such a text cannot be confirmed.
  if (!text.trimmed().isEmpty() && !parsed) {
    // The stored amount stays until the text reads as a number or is emptied.
    m_error = infoTr(u"只支持数字"_s);
  } else {
    m_error.clear();
    m_item->weight = parsed;
  }
  Q_EMIT fieldsChanged();
  Q_EMIT stateChanged();
}

void AddInventoryPopLogic::setUnitText(const QString& text) {
  if (!m_item || text == m_unit) return;
  m_unit = text;
  m_item->unit = text;
  Q_EMIT fieldsChanged();
}

void AddInventoryPopLogic::setRemarkText(const QString& text) {
  if (!m_item || text == m_remark) return;
  m_remark = text;
  m_item->remark = text;
  Q_EMIT fieldsChanged();
}

void AddInventoryPopLogic::setRemarkShown(bool shown) {
  if (m_remarkShown == shown) return;
  m_remarkShown = shown;
  Q_EMIT stateChanged();
}

void AddInventoryPopLogic::setContinuous(bool on) {
  if (m_continuous == on) return;
  m_continuous = on;
  if (m_pantry) m_pantry->setIsContinuity(on);
  rebuildPreview();
  Q_EMIT stateChanged();
}

QString AddInventoryPopLogic::confirmText() const {
  return infoTr(!m_isAdd || m_updateMode ? u"更新"_s : u"添加"_s);
}

QString AddInventoryPopLogic::groupLabel() const { return m_item ? m_item->group.value_or(QString()) : QString(); }

QString AddInventoryPopLogic::expiryLabel() const { return m_item ? expirationAndRemindText(*m_item) : QString(); }

QString AddInventoryPopLogic::expirationAndRemindText(const InventoryInfo& item) {
  QString out = item.getShowIconExpirationDate();
  // Without an expiry text there is no reminder line either. With remindDay 3 the expiry text is
  // followed by a line break and, before translation, "提醒：提前3天".
  if (out.isEmpty()) return out;
  if (item.remindDay)
    out += u"\n"_s + AppTranslation::fill(infoTr(u"提醒：%s"_s), {AppTranslation::fill(infoTr(u"提前%s天"_s),
                                                                                  {QString::number(*item.remindDay)})});
  return out;
}

QVariantList AddInventoryPopLogic::sameNames() const {
  QVariantList out;
  if (!m_pantry || m_name.isEmpty() || !m_item) return out;
  for (const auto& i : m_pantry->findInventoryName(m_name)) {
    // The item being edited would otherwise be listed as its own namesake.
    if (i->uid == m_item->uid) continue;
    out << QVariantMap{{u"uid"_s, i->uid},
                       {u"title"_s, i->nameAndWeightDiv()},
                       {u"group"_s, i->group.value_or(QString())},
                       {u"remark"_s, i->remark.value_or(QString())},
                       {u"expiry"_s, i->getShowIconExpirationDate()}};
  }
  return out;
}

QStringList AddInventoryPopLogic::rankUnits(const QList<std::pair<QString, qint64>>& recipeUnits,
                                            const QList<std::pair<QString, qint64>>& pantryUnits) {
  QList<std::pair<QString, qint64>> merged;
  // Recipe units get a head start of 40: a recipe count of 5 becomes 45, so a pantry unit with 44
  // ranks after it and one with 46 before it.
  for (const auto& [unit, count] : recipeUnits) merged << std::pair<QString, qint64>{unit, count + 40};
  for (const auto& [unit, count] : pantryUnits) {
    auto found = std::find_if(merged.begin(), merged.end(), [&](const auto& p) { return p.first == unit; });
    // A unit in both lists keeps the higher figure, not the sum: recipe 5 and pantry 50 give
    // max(45, 50) = 50.
    if (found == merged.end())
      merged << std::pair<QString, qint64>{unit, count};
    else
      found->second = std::max(found->second, count);
  }
  // The sort is stable, so on equal figures recipe units stay ahead of units found only in the
  // pantry.
  std::stable_sort(merged.begin(), merged.end(), [](const auto& a, const auto& b) { return a.second > b.second; });
  QStringList out;
  for (const auto& p : merged)
    if (!out.contains(p.first)) out << p.first;
  return out;
}

void AddInventoryPopLogic::change(const QString& name) {
  // An empty name leaves the suggestions as they were.
  if (name.isEmpty() || !m_pantry) return;
  const QStringList next = rankUnits(m_pantry->recipeFoodUnits(name), m_pantry->queryAllUnit());
  if (next == m_units) return;
  m_units = next;
  Q_EMIT unitsChanged();
}

std::optional<QString> AddInventoryPopLogic::targetGroup() const {
  // The item's own group wins; the sheet's group name counts only while the item has none.
  if (m_item && m_item->group) return m_item->group;
  return orNone(m_groupName);
}

void AddInventoryPopLogic::rebuildPreview() {
  if (!m_pantry || !showPreview()) {
    m_preview.setRows({});
    return;
  }
  const std::optional<QString> target = targetGroup();
  const qsizetype at = m_pantry->groupNameShowInfo(target);
  // A negative index means that the group has no section on show; an empty one stands in, so
  // sectionRows() still runs.
  const InventoryShowInfo section = at >= 0 ? m_pantry->showList()[at] : InventoryShowInfo{};
  m_preview.setRows(InventoryListModel::sectionRows(*m_pantry, section, {InventoryListType::show, false, {}},
                                                    m_pantry->groupIsExist(target)));
}

void AddInventoryPopLogic::restorePick() {
  if (m_picked && m_remembered) m_picked->apply(*m_remembered);
  m_picked = nullptr;
  m_remembered.reset();
}

void AddInventoryPopLogic::use(const QString& uid) {
  const InventoryItem picked = m_pantry ? m_pantry->findByUid(uid) : nullptr;
  if (!picked) return;
  // What was typed into an earlier pick is undone.
  restorePick();
  // This comes after restorePick(), so that picking the same item again loads its restored values
  // and not the typed ones.
  edit(picked);
  m_remarkShown = !m_remark.isEmpty();
  m_updateMode = true;
  m_picked = picked;
  // Copied before a setter can write into the picked item, which edit() has just made the current
  // one.
  m_remembered = picked->copy();
  change(m_name);
  Q_EMIT stateChanged();
  Q_EMIT nameFocusRequested();
}

void AddInventoryPopLogic::clear(const std::optional<QString>& group) {
  if (!m_stamps) return;
  // `group` may refer into the item that edit() lets go of, as done() passes m_item->group, so it
  // must not be read after this line.
  edit(std::make_shared<InventoryInfo>(m_stamps->newInventory(m_pantry->getNewInventoryIndex(group), group)));
  m_item->name = QString();
  m_item->unit = QString();
  m_item->remark = QString();
  m_remarkShown = false;
  m_updateMode = false;
  m_picked = nullptr;
  m_remembered.reset();
  // edit() filled the fields before the three texts were blanked, so they are read again.
  fieldsFromItem();
  rebuildPreview();
  Q_EMIT nameFocusRequested();
}

// True means that the sheet may close. False stands both for refused input and for a continuous
// add that went through and left a blank item for the next one.
bool AddInventoryPopLogic::done() {
  if (!m_pantry || !m_item || m_name.isEmpty()) return false;
  if (!m_weight.trimmed().isEmpty() && !NumberUtil::doubleTryParse(m_weight)) {
    m_error = infoTr(u"只支持数字"_s);
    Q_EMIT stateChanged();
    return false;
  }
  if (!m_isAdd || m_updateMode) {
    m_pantry->updateInventory(m_item, true);
    // Confirmed: the picked item keeps what was typed.
    m_picked = nullptr;
    // With the pick and its copy gone, restorePick() in closed() has nothing to undo.
    m_remembered.reset();
  } else {
    m_pantry->addInventory(m_item, true, u"manual"_s);
  }
  if (m_isAdd && m_continuous) {
    clear(m_item->group);
    return false;
  }
  return true;
}

void AddInventoryPopLogic::chooseGroup(const QVariant& choice) {
  const auto group = inventory_group_choice::read(choice);
  // A choice that cannot be read leaves the group as it was.
  if (!group || !m_item) return;
  m_item->group = *group;
  rebuildPreview();
  Q_EMIT stateChanged();
}

// Nothing is stored here: expiryLabel() reads the item on each call, so listeners only need the
// signal to ask again.
void AddInventoryPopLogic::afterExpiry() { Q_EMIT stateChanged(); }

void AddInventoryPopLogic::closed() {
  // A pick that was never confirmed gets its values back.
  restorePick();
  // Edits of the caller's item are stored however the sheet was closed, without a sync.
  if (!m_isAdd && m_callerItem && m_pantry) m_pantry->updateInventory(m_callerItem, false);
}
