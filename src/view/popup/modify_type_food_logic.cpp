/*
 * Edits one food group of the shopping list: its shared name and the amount of each line in it.
 * init copies the group at m_position into m_name and m_fields, the setters change only those
 * copies, and nothing reaches the shopping list until apply writes them back. Both init and apply
 * need m_shopping to be set.
 */
#include "view/popup/modify_type_food_logic.h"

#include "controller/buy_todo_controller.h"

using namespace Qt::StringLiterals;

ModifyTypeFoodLogic::ModifyTypeFoodLogic(QObject* parent) : QObject(parent) {}

void ModifyTypeFoodLogic::setPosition(int position) {
  if (m_position == position) return;
  m_position = position;
  Q_EMIT inputsChanged();
}

QVariantList ModifyTypeFoodLogic::fields() const {
  QVariantList out;
  for (const auto& f : m_fields) out << QVariantMap{{u"label"_s, f.label}, {u"amount"_s, f.amount}};
  return out;
}

void ModifyTypeFoodLogic::init() {
  // Cleared before the checks, so a missing list or a position out of range leaves an empty sheet,
  // which the signals below still announce.
  m_fields.clear();
  m_name.clear();
  if (m_shopping && m_position >= 0 && m_position < m_shopping->typeFoodList().size()) {
    const TodoFoodGroupInfo& group = m_shopping->typeFoodList().at(m_position);
    m_name = group.name.value_or(QString());
    for (const auto& son : group.sonList) {
      const QString recipe = son.todoRecipeInfo ? son.todoRecipeInfo->name.value_or(QString()) : QString();
      const QString source = recipe.isEmpty() ? qtTrId("手动添加") : recipe;
      m_fields << Field{son.singFoodInfo->key, qtTrId("数量") + u"("_s + source + u")"_s,
                        son.singFoodInfo->proportion.value_or(QString())};
    }
  }
  Q_EMIT nameChanged();
  Q_EMIT fieldsChanged();
}

void ModifyTypeFoodLogic::setNameText(const QString& text) {
  if (m_name == text) return;
  m_name = text;
  Q_EMIT nameChanged();
}

void ModifyTypeFoodLogic::setAmount(int index, const QString& text) {
  if (index < 0 || index >= m_fields.size() || m_fields[index].amount == text) return;
  // Sends no fieldsChanged, unlike init, which replaces the whole list.
  m_fields[index].amount = text;
}

bool ModifyTypeFoodLogic::apply() {
  if (!m_shopping) return false;
  bool changed = false;
  // Found again by key: the list may have changed while the sheet was open.
  for (const auto& f : std::as_const(m_fields))
    if (TodoFoodInfo* line = m_shopping->lineByKey(f.key)) {
      // All lines of the group get the same name. Lines that are gone are skipped.
      line->name = m_name;
      line->proportion = f.amount;
      changed = true;
    }
  if (changed) {
    // Runs once, after the loop, so the save covers all changed lines together.
    m_shopping->loadFoodGroupList();
    m_shopping->refreshAndSave();
  }
  return changed;
}
