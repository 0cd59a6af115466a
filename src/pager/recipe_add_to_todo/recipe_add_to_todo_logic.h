#pragma once

#include "base/service/telemetry.h"
#include "controller/buy_todo_controller.h"
#include "controller/plan_controller.h"
#include "controller/recipe_controller.h"
#include "view/model/value_list_model.h"
#include "view/recipe_utils.h"

#include "view/services/page_input.h"

#include <QtQml/qqmlregistration.h>
#include <QCoroTask>
#include <QFont>
#include <QObject>
#include <QPointer>

#include <functional>

class DialogKit;
class Navigator;

// What a row of the planned-recipes-to-shopping page shows.
enum class RecipeAddToTodoItemType { day, mealTime, recipe };

// One row: a day caption, a meal time, or a planned recipe with its stored lines and this
// page's ticks of them.
struct RecipeAddToTodoRow {
  RecipeAddToTodoItemType itemType = RecipeAddToTodoItemType::day;
  qint64 dayKey = 0;
  std::optional<QString> rowMealTimeName;
  std::optional<QString> rowRecipeName;
  // The stored recipe's uid and servings text.
  std::optional<RecipeInfo> rowRecipe;
  PlanInfo rowPlan;
  bool isChosen = false;
  bool isToday = false;
  // The recipe's ingredient lines as stored (shared by the rows of one recipe, decoded when
  // first read) and the row's own ticks, by line (none while empty).
  std::shared_ptr<const StoredFoodList> rowFoods;
  QList<bool> ticked;

  // A stored recipe with ingredient lines: chosen through its lines, else through the row.
  [[nodiscard]] bool hasFoods() const;
  // The stored lines, each selected as ticked here.
  [[nodiscard]] QList<FoodInfo> foods() const;
  // Every line that is not a heading ticked.
  [[nodiscard]] bool allTicked() const;
};

// The servings label of a planned recipe and how its amounts are scaled.
struct PlanServings {
  QString label;
  bool multiply = true;
  double factor = 1;
  bool operator==(const PlanServings&) const = default;
};

// The rows of the page as QML reads them.
class RecipeAddToTodoModel : public ValueListModel<RecipeAddToTodoRow> {
  Q_OBJECT
  QML_ELEMENT
  QML_UNCREATABLE("made by its page logic")
public:
  // lines: a row's laid-out ingredient lines, worked out when a view reads them.
  using LayOut = std::function<QVariantList(const RecipeAddToTodoRow&)>;
  explicit RecipeAddToTodoModel(LayOut lines, QObject* parent = nullptr);

private:
  LayOut m_lines;
};

// The page "计划添加到采购": the recipes planned for today and later by day and meal time,
// their lines scaled to the planned portions, ticked whole or line by line and put on the
// shopping list.
class RecipeAddToTodoLogic : public QObject {
  Q_OBJECT
  QML_ELEMENT
  Q_PROPERTY(PlanController* plans READ plans WRITE setPlans NOTIFY inputsChanged REQUIRED)
  Q_PROPERTY(RecipeController* recipes READ recipes WRITE setRecipes NOTIFY inputsChanged REQUIRED)
  Q_PROPERTY(BuyTodoController* shopping READ shopping WRITE setShopping NOTIFY inputsChanged REQUIRED)
  Q_PROPERTY(DialogKit* dialogs READ dialogs WRITE setDialogs NOTIFY inputsChanged)
  Q_PROPERTY(Navigator* navigator READ navigator WRITE setNavigator NOTIFY inputsChanged)
  // Where a failed read or store is noted.
  Q_PROPERTY(Telemetry* telemetry MEMBER m_telemetry NOTIFY inputsChanged)
  // The list's width (at most 600) the two-column lines are laid out for.
  Q_PROPERTY(double width READ width WRITE setWidth NOTIFY inputsChanged)
  Q_PROPERTY(int pagerState READ pagerState NOTIFY pagerStateChanged)
  Q_PROPERTY(int chosenCount READ chosenCount NOTIFY chosenCountChanged)
  Q_PROPERTY(RecipeAddToTodoModel* model READ model CONSTANT)
public:
  explicit RecipeAddToTodoLogic(QObject* parent = nullptr);

  SAVORLARK_PAGE_INPUT(PlanController, plans, setPlans)
  SAVORLARK_PAGE_INPUT(RecipeController, recipes, setRecipes)
  SAVORLARK_PAGE_INPUT(BuyTodoController, shopping, setShopping)
  SAVORLARK_PAGE_INPUT(DialogKit, dialogs, setDialogs)
  SAVORLARK_PAGE_INPUT(Navigator, navigator, setNavigator)
  [[nodiscard]] double width() const { return m_width; }
  void setWidth(double width);
  [[nodiscard]] int pagerState() const { return int(m_state); }
  [[nodiscard]] int chosenCount() const { return m_chosenCount; }
  [[nodiscard]] RecipeAddToTodoModel* model() { return &m_model; }
  [[nodiscard]] const RecipeAddToTodoModel* model() const { return &m_model; }
  [[nodiscard]] const QList<RecipeAddToTodoRow>& rows() const { return m_rows; }
  // A recipe row's ingredient lines laid out for the width (see pairLines), as its card shows
  // them: {kind, left, right} with each cell's {line, name, amount, selected}. Worked out
  // when asked, so a page of hundreds of planned recipes measures the texts of the rows it
  // shows only.
  [[nodiscard]] QVariantList lines(const RecipeAddToTodoRow& row) const;

  // The portion dialog; tests hand their own answer.
  using AskWeight = std::function<QCoro::Task<std::optional<double>>()>;
  void setAskWeight(AskWeight ask) { m_askWeight = std::move(ask); }

  // Reads the plan and the recipes afresh.
  Q_INVOKABLE void loadDate();
  Q_INVOKABLE void onLongClick(int row);
  [[nodiscard]] Q_INVOKABLE bool isRecipeAllSelect(int row) const;
  // line: the index in the recipe's own ingredient list.
  Q_INVOKABLE void checkBoxClick(int row, int line, bool value);
  Q_INVOKABLE void changeWeight(int row);
  // Puts the chosen rows on the shopping list; false (with "保存失败,请稍后再试") when the
  // list could not be stored, so the page stays open.
  Q_INVOKABLE bool addToTodo();
  // "查看": the shopping list page over this one.
  Q_INVOKABLE void checkTodo();

  // The label, multiply flag and factor of a planned recipe: a stored weight above 0 wins,
  // then the recipe's servings text, else ×1.
  static PlanServings servings(const std::optional<double>& weight, const std::optional<RecipeInfo>& recipe);
  // The two-column layout of ingredient lines: {group: i}, {left: i, right: j or -1} or
  // {full: i} per row, i and j indexes into lines.
  using Measure = std::function<bool(const FoodInfo& a, const FoodInfo* b)>;
  static QVariantList pairLines(const QList<FoodInfo>& lines, const QList<int>& shown, const Measure& fitsTogether);

Q_SIGNALS:
  void inputsChanged();
  void pagerStateChanged();
  void chosenCountChanged();

private:
  void setState(PagerState state);
  void updateSelectCount();
  void refreshRows();
  QCoro::Task<void> runChangeWeight(int row);

  QPointer<PlanController> m_plans;
  QPointer<RecipeController> m_recipes;
  QPointer<BuyTodoController> m_shopping;
  QPointer<DialogKit> m_dialogs;
  QPointer<Navigator> m_navigator;
  QPointer<Telemetry> m_telemetry;
  AskWeight m_askWeight;
  double m_width = 600;
  PagerState m_state = PagerState::loading;
  int m_chosenCount = 0;
  QList<RecipeAddToTodoRow> m_rows;
  RecipeAddToTodoModel m_model;
  QFont m_nameFont;
  QFont m_amountFont;
  // Widths of the names and amounts laid out so far (they depend on the fonts only).
  mutable recipe_utils::WidthCache m_widths;
};
