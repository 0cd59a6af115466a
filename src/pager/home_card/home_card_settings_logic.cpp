#include "pager/home_card/home_card_settings_logic.h"

#include "controller/session_holders.h"

#include "app/session/session_parts.h"
#include "base/service/refresh_hub.h"
#include "base/service/service_registry.h"
#include "controller/buy_todo_controller.h"
#include "controller/plan_controller.h"
#include "data/settings/kv_data.h"
#include "pager/home_card/card_pager_logic.h"

#include <QColor>

#include <algorithm>

using namespace Qt::StringLiterals;

namespace {

void announce(const QString& id) {
  auto& registry = ServiceRegistry::global();
  if (registry.isRegistered<RefreshHub>()) registry.find<RefreshHub>()->refresh(id);
}

SessionHolders* sessionHolders() { return SessionParts::current()->holders(); }
BuyTodoController* sessionShopping() {
  SessionHolders* held = sessionHolders();
  return held ? &held->buyTodo : nullptr;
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

void SetTodoCardLogic::setBuyTodo(QObject* holder) {
  if (m_buyTodo) disconnect(m_buyTodo, nullptr, this, nullptr);
  m_buyTodo = holder;
  if (auto* buy = qobject_cast<BuyTodoController*>(holder))
    connect(buy, &BuyTodoController::isTypeFoodChanged, this, &SetTodoCardLogic::changed);
  Q_EMIT changed();
}

bool SetTodoCardLogic::isTypeFood() const {
  auto* buy = qobject_cast<BuyTodoController*>(m_buyTodo.data());
  if (!buy) buy = sessionShopping();
  return buy ? buy->isTypeFood() : KVData::instance().isBuyTodoTypeFood();
}

void SetTodoCardLogic::choose(bool typeFood) {
  auto* buy = qobject_cast<BuyTodoController*>(m_buyTodo.data());
  if (!buy) buy = sessionShopping();
  if (buy) {
    buy->updateIsTypeFood(typeFood);
    buy->load();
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
    : QObject(parent), m_model({"uid", "name", "cover", "starred", "subtitle"}) {
  auto& registry = ServiceRegistry::global();
  if (registry.isRegistered<RefreshHub>())
    connect(registry.find<RefreshHub>().get(), &RefreshHub::refreshed, this, &TodoRecipePagerLogic::refreshedWith);
}

void TodoRecipePagerLogic::setRecipes(QObject* holder) {
  m_recipes = holder;
  reload();
}

RecipeController* TodoRecipePagerLogic::holder() const {
  auto* recipes = qobject_cast<RecipeController*>(m_recipes.data());
  return recipes ? recipes : (sessionHolders() ? &sessionHolders()->recipes : nullptr);
}

void TodoRecipePagerLogic::reload() {
  RecipeController* recipes = holder();
  m_model.setList(recipes ? recipes->todoShowRecipeList() : QList<ShowRecipeRow>(),
                  [](const ShowRecipeRow& r) { return homeRecipeRow(*r, r->todoTime); });
  Q_EMIT changed();
}

void TodoRecipePagerLogic::refreshedWith(const QString& id) {
  if (id == RecipeController::TAG_TODO_LIST) reload();
}

void TodoRecipePagerLogic::unstar(const QString& uid) {
  if (RecipeController* recipes = holder()) recipes->updateRecipeTodo(uid, std::nullopt);
  reload();
}
