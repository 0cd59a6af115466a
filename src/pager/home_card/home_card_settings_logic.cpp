/*
 * Holds the state behind the home cards' settings for plans, the buy list and the theme colour,
 * and the list of to-do recipes. Ports, hub and controllers come in through setters and may be
 * null, so each use checks first. A choice is written to the settings or the controller before
 * changed() is emitted; the plan and theme choices also announce a refresh id to the hub in
 * between.
 */
#include "pager/home_card/home_card_settings_logic.h"

#include "app/navigation/app_page.h"
#include "app/shell/main_shell_ports.h"
#include "app/theme/theme_model.h"
#include "controller/buy_todo_controller.h"
#include "controller/plan_controller.h"
#include "data/settings/kv_data.h"
#include "pager/home_card/card_pager_logic.h"

#include <QColor>

#include <algorithm>

using namespace Qt::StringLiterals;

namespace {

void announce(RefreshHub* hub, const QString& id) {
  if (hub) hub->refresh(id);
}

}  // namespace

SetPlanCardLogic::SetPlanCardLogic(QObject* parent) : QObject(parent) {}

// Index and type are read from the settings only here; null ports leave the last values standing.
void SetPlanCardLogic::setPorts(MainShellPorts* ports) {
  m_ports = ports;
  if (ports) {
    m_index = static_cast<int>(ports->settings().getHomePlanMax());
    m_type = formInt(ports->settings().homeCardShowType());
  }
  Q_EMIT changed();
}

void SetPlanCardLogic::setRefreshHub(RefreshHub* hub) {
  m_hub = hub;
  Q_EMIT changed();
}

// The position in this list is the code kept in the settings, so reordering it would change what a
// stored code means: 3 is "5天".
QStringList SetPlanCardLogic::labels() {
  return {qtTrId("1天"), qtTrId("2天"), qtTrId("3天"), qtTrId("5天"), qtTrId("7天"), qtTrId("所有")};
}

QString SetPlanCardLogic::indexLabel() const {
  const QStringList all = labels();
  // A code outside the list is shown as its plain number, so 6 reads "6".
  return m_index >= 0 && m_index < all.size() ? all.at(m_index) : QString::number(m_index);
}

void SetPlanCardLogic::setIndex(int code) {
  m_index = code;
  // Stored before the announcement, so a listener that reads the setting on refresh finds the new
  // code.
  if (m_ports) m_ports->settings().setHomePlanMax(code);
  announce(m_hub, PlanController::tag_plan_card);
  Q_EMIT changed();
}

void SetPlanCardLogic::setType(int type) {
  m_type = formInt(type);
  if (m_ports) m_ports->settings().setHomeCardShowType(m_type);
  announce(m_hub, PlanController::tag_plan_card);
  Q_EMIT changed();
}

SetTodoCardLogic::SetTodoCardLogic(QObject* parent) : QObject(parent) {}

void SetTodoCardLogic::setPorts(MainShellPorts* ports) {
  m_ports = ports;
  Q_EMIT changed();
}

void SetTodoCardLogic::setBuyTodo(BuyTodoController* holder) {
  // Drops the old controller's connection, which would otherwise keep firing changed(); setting
  // the same controller twice also leaves just one connection.
  if (m_buyTodo) disconnect(m_buyTodo, nullptr, this, nullptr);
  m_buyTodo = holder;
  if (holder) connect(holder, &BuyTodoController::isTypeFoodChanged, this, &SetTodoCardLogic::changed);
  Q_EMIT changed();
}

// The controller's answer wins over the stored setting; with neither, the result is false.
bool SetTodoCardLogic::isTypeFood() const {
  if (m_buyTodo) return m_buyTodo->isTypeFood();
  return m_ports && m_ports->settings().isBuyTodoTypeFood();
}

void SetTodoCardLogic::openGuide() {
  if (m_ports) AppPage::openAppDoc(m_ports->navigator(), u"todoList"_s);
}

void SetTodoCardLogic::choose(bool typeFood) {
  // With a controller the choice goes through it and its list is loaded again; the setting is
  // written directly only without one.
  if (m_buyTodo) {
    m_buyTodo->updateIsTypeFood(typeFood);
    m_buyTodo->load();
  } else if (m_ports) {
    m_ports->settings().setIsBuyTodoTypeFood(typeFood);
  }
  Q_EMIT changed();
}

ChangeThemeCardLogic::ChangeThemeCardLogic(QObject* parent) : QObject(parent) {}

void ChangeThemeCardLogic::setPorts(MainShellPorts* ports) {
  m_ports = ports;
  if (ports) {
    // Keeps the low 32 bits, so a colour stored as -291840 still matches 0xFFFB8C00.
    const auto stored = static_cast<quint32>(ports->settings().themeColor());
    // A colour outside the palette gives -1 from indexOf and so selects the first entry; the
    // stored colour stays as it is.
    m_selected = std::max(0, static_cast<int>(paletteColors().indexOf(stored)));
  }
  Q_EMIT changed();
}

void ChangeThemeCardLogic::setRefreshHub(RefreshHub* hub) {
  m_hub = hub;
  Q_EMIT changed();
}

// The order is shared by palette(), the selected index and choose(), so an index means the same
// colour in all three.
QList<quint32> ChangeThemeCardLogic::paletteColors() {
  return {0xFFFB8C00, 0xFFFFC107, 0xFFFFEB3B, 0xFF8BC34A, 0xFF4CAF50, 0xFF81D8CF, 0xFF00BCD4,
          0xFF03A9F4, 0xFF002FA7, 0xFF673AB7, 0xFF9C27B0, 0xFFE91E63, 0xFFE60000, 0xFFFF5722};
}

QVariantList ChangeThemeCardLogic::palette() {
  QVariantList out;
  for (const quint32 argb : paletteColors()) out << QColor::fromRgba(argb);
  return out;
}

void ChangeThemeCardLogic::choose(int index) {
  const auto colors = paletteColors();
  // Without ports nothing is selected either, as the choice could not be stored.
  if (index < 0 || index >= colors.size() || !m_ports) return;
  m_selected = index;
  m_ports->settings().setThemeColor(static_cast<qint64>(colors.at(index)));
  announce(m_hub, QString::fromLatin1(ThemeModel::kRefreshId));
  Q_EMIT changed();
}

SetHomeCardLogic::SetHomeCardLogic(QObject* parent) : QObject(parent) {}

TodoRecipePagerLogic::TodoRecipePagerLogic(QObject* parent)
    : QObject(parent), m_model({"uid", "name", "cover", "starred", "subtitle"}) {}

void TodoRecipePagerLogic::setRecipes(RecipeController* holder) {
  if (m_recipes) disconnect(m_recipes, nullptr, this, nullptr);
  m_recipes = holder;
  if (holder) {
    // The signal carries the ids of the changed lists; those without the to-do list cause no
    // reload.
    connect(holder, &RecipeController::listsChanged, this, [this](const QStringList& ids) {
      if (ids.contains(RecipeController::TAG_TODO_LIST)) reload();
    });
  }
  reload();
}

void TodoRecipePagerLogic::reload() {
  // Without a controller the model is set to an empty list, so no old rows remain.
  m_model.setList(m_recipes ? m_recipes->todoShowRecipeList() : QList<ShowRecipeRow>(),
                  [](const ShowRecipeRow& r) { return homeRecipeRow(*r, r->todoTime); });
  Q_EMIT changed();
}

void TodoRecipePagerLogic::unstar(const QString& uid) {
  if (m_recipes) m_recipes->updateRecipeTodo(uid, std::nullopt);
  // Reloads directly, so the rows are read again even if the controller sends no signal.
  reload();
}

void TodoRecipePagerLogic::openRecipe(const QString& uid) {
  if (m_ports) m_ports->openRecipeDetail(uid);
}
