#include "pager/home_card/home_card_settings_logic.h"

#include "base/service/refresh_hub.h"
#include "base/service/service_registry.h"
#include "controller/buy_todo_controller.h"
#include "controller/plan_controller.h"
#include "data/settings/kv_data.h"
#include "pager/home_card/card_pager_logic.h"
#include "pager/main/main_shell_ports.h"

#include <QColor>

#include <algorithm>

using namespace Qt::StringLiterals;

namespace {

void announce(const QString& id) {
  auto& registry = ServiceRegistry::global();
  if (registry.isRegistered<RefreshHub>()) registry.find<RefreshHub>()->refresh(id);
}


}  // namespace

SetPlanCardLogic::SetPlanCardLogic(QObject* parent) : QObject(parent) {
  m_index = static_cast<int>(KVData::instance().getHomePlanMax());
  m_type = formInt(KVData::instance().homeCardShowType());
}

QStringList SetPlanCardLogic::labels() {
  return {qtTrId("1天"), qtTrId("2天"), qtTrId("3天"), qtTrId("5天"), qtTrId("7天"), qtTrId("所有")};
}

QString SetPlanCardLogic::indexLabel() const {
  const QStringList all = labels();
  return m_index >= 0 && m_index < all.size() ? all.at(m_index) : QString::number(m_index);
}

void SetPlanCardLogic::setIndex(int code) {
  m_index = code;
  KVData::instance().setHomePlanMax(code);
  announce(PlanController::tag_plan_card);
  Q_EMIT changed();
}

void SetPlanCardLogic::setType(int type) {
  m_type = formInt(type);
  KVData::instance().setHomeCardShowType(m_type);
  announce(PlanController::tag_plan_card);
  Q_EMIT changed();
}

SetTodoCardLogic::SetTodoCardLogic(QObject* parent) : QObject(parent) {}

void SetTodoCardLogic::setBuyTodo(BuyTodoController* holder) {
  if (m_buyTodo) disconnect(m_buyTodo, nullptr, this, nullptr);
  m_buyTodo = holder;
  if (holder) connect(holder, &BuyTodoController::isTypeFoodChanged, this, &SetTodoCardLogic::changed);
  Q_EMIT changed();
}

bool SetTodoCardLogic::isTypeFood() const {
  return m_buyTodo ? m_buyTodo->isTypeFood() : KVData::instance().isBuyTodoTypeFood();
}

void SetTodoCardLogic::choose(bool typeFood) {
  if (m_buyTodo) {
    m_buyTodo->updateIsTypeFood(typeFood);
    m_buyTodo->load();
  } else {
    KVData::instance().setIsBuyTodoTypeFood(typeFood);
  }
  Q_EMIT changed();
}

ChangeThemeCardLogic::ChangeThemeCardLogic(QObject* parent) : QObject(parent) {
  const auto stored = static_cast<quint32>(KVData::instance().themeColor());
  m_selected = std::max(0, static_cast<int>(paletteColors().indexOf(stored)));
}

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
  if (index < 0 || index >= colors.size()) return;
  m_selected = index;
  KVData::instance().setThemeColor(static_cast<qint64>(colors.at(index)));
  announce(u"ThemeControllerTag"_s);
  Q_EMIT changed();
}

SetHomeCardLogic::SetHomeCardLogic(QObject* parent) : QObject(parent), m_cardLogic(CardPagerLogic::current()) {}

void SetHomeCardLogic::setCardLogic(QObject* logic) {
  m_cardLogic = logic;
  Q_EMIT changed();
}

TodoRecipePagerLogic::TodoRecipePagerLogic(QObject* parent)
    : QObject(parent), m_model({"uid", "name", "cover", "starred", "subtitle"}) {}

void TodoRecipePagerLogic::setRecipes(RecipeController* holder) {
  if (m_recipes) disconnect(m_recipes, nullptr, this, nullptr);
  m_recipes = holder;
  if (holder) {
    connect(holder, &RecipeController::listsChanged, this, [this](const QStringList& ids) {
      if (ids.contains(RecipeController::TAG_TODO_LIST)) reload();
    });
  }
  reload();
}

void TodoRecipePagerLogic::reload() {
  m_model.setList(m_recipes ? m_recipes->todoShowRecipeList() : QList<ShowRecipeRow>(),
                  [](const ShowRecipeRow& r) { return homeRecipeRow(*r, r->todoTime); });
  Q_EMIT changed();
}

void TodoRecipePagerLogic::unstar(const QString& uid) {
  if (m_recipes) m_recipes->updateRecipeTodo(uid, std::nullopt);
  reload();
}

void TodoRecipePagerLogic::openRecipe(const QString& uid) { MainShellPorts::current()->openRecipeDetail(uid); }
