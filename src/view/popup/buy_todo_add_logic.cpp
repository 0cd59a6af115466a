/*
 * Holds the form that adds a shopping line or changes an existing one, and suggests units for the
 * typed name. init fills the fields and must follow the input setters, which only store. Every
 * name change then looks the name up in the list at once and asks for recipe units asynchronously,
 * with a generation counter to drop late answers. ok writes the fields to the list.
 */
#include "view/popup/buy_todo_add_logic.h"

#include "app/i18n/app_translation.h"
#include "base/task/unhandled_task_error.h"
#include "combined_weight/proportion_info.h"
#include "controller/buy_todo_controller.h"
#include "controller/inventory_controller.h"
#include "view/kit/dialog_kit.h"
#include "view/kit/write_failure.h"

using namespace Qt::StringLiterals;

BuyTodoAddLogic::BuyTodoAddLogic(QObject* parent) : QObject(parent) {}

void BuyTodoAddLogic::setLineKey(qint64 key) {
  if (m_lineKey == key) return;
  m_lineKey = key;
  Q_EMIT inputsChanged();
}
void BuyTodoAddLogic::setInitialName(const QString& name) {
  if (m_initialName == name) return;
  m_initialName = name;
  Q_EMIT inputsChanged();
}

QString BuyTodoAddLogic::existingText() const {
  return m_existing.isEmpty() ? QString() : AppTranslation::fill(qtTrId("清单中已有：%s"), {m_existing});
}

void BuyTodoAddLogic::init() {
  QString name = m_initialName;
  QString amount;
  if (m_lineKey != 0 && m_shopping) {
    // A key that finds no line leaves the initial name and an empty amount.
    if (const TodoFoodInfo* line = m_shopping->lineByKey(m_lineKey)) {
      if (line->name) name = *line->name;
      amount = line->proportion.value_or(QString());
    }
  }
  m_startName = name;
  m_name = name;
  m_amount = amount;
  Q_EMIT fieldsChanged();
  // Called directly because m_name was set without setNameText, so a prefilled name gets
  // suggestions too.
  change(name);
}

void BuyTodoAddLogic::setNameText(const QString& text) {
  if (m_name == text) return;
  m_name = text;
  Q_EMIT fieldsChanged();
  change(text);
}

void BuyTodoAddLogic::setAmountText(const QString& text) {
  if (m_amount == text) return;
  m_amount = text;
  Q_EMIT fieldsChanged();
}

// A set m_unitQuery replaces the pantry lookup; without either the list is empty.
QCoro::Task<QStringList> BuyTodoAddLogic::recipeUnits(QString name) {
  if (m_unitQuery) {
    auto asked = m_unitQuery(name);
    co_return co_await std::move(asked);
  }
  QStringList out;
  if (m_pantry)
    for (const auto& unit : m_pantry->recipeFoodUnits(name)) out << unit.first;
  co_return out;
}

void BuyTodoAddLogic::change(const QString& text) {
  // Raised before the empty check, so clearing the field also outdates a query still running.
  const quint64 generation = ++m_generation;
  m_existing.clear();
  if (text.isEmpty()) {
    // The last suggestions stay for the next name.
    Q_EMIT suggestionsChanged();
    return;
  }
  QStringList suggestions;
  if (m_shopping) {
    for (const auto& group : m_shopping->typeFoodList()) {
      if (group.name.value_or(QString()) != text) continue;
      m_existing = group.proportion();
      for (const auto& son : group.sonList) {
        const ProportionInfo amount = ProportionInfo::decode(son.singFoodInfo->proportion.value_or(QString()));
        if (amount.unit && !amount.unit->isEmpty()) suggestions << *amount.unit;
      }
      break;
    }
  }
  // Sent before the query so the existing amount shows at once; m_units keeps its old content
  // until the answer arrives.
  Q_EMIT suggestionsChanged();
  // Everything is passed as parameters, not captured: the coroutine frame keeps parameters, while
  // captures would die with the temporary lambda.
  runDetached([](QPointer<BuyTodoAddLogic> self, QString name, QStringList found, quint64 asked) -> QCoro::Task<void> {
    auto query = self->recipeUnits(name);
    const QStringList units = co_await std::move(query);
    // A newer name was typed meanwhile: its own answer decides.
    if (!self || self->m_generation != asked || self->m_name != name) co_return;
    found << units;
    // The first occurrence stays, so units already in the list lead: "g" followed by "kg", "g"
    // becomes "g", "kg".
    found.removeDuplicates();
    self->m_units = found;
    Q_EMIT self->suggestionsChanged();
  }(this, text, suggestions, generation));
}

bool BuyTodoAddLogic::ok() {
  if (m_name.isEmpty() || !m_shopping) return false;
  // The list holds again what is stored when the write fails.
  return write_failure::guarded(m_dialogs, "shopping line sheet", [&] {
    if (isAdd()) {
      BuyTodoInfo entry;
      entry.type = BuyTodoInfo::kTypeSingle;
      TodoFoodInfo line;
      line.name = m_name;
      line.proportion = m_amount;
      entry.singFoodInfo = line;
      m_shopping->addFoodToList(entry, u"manual"_s);
      return;
    }
    // The line is looked up again by key when saving; if it has gone meanwhile, nothing is
    // renamed.
    if (TodoFoodInfo* line = m_shopping->lineByKey(m_lineKey)) m_shopping->renameTodoFood(*line, m_name, m_amount);
  });
}
