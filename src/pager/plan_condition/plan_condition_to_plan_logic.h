#pragma once

#include "view/services/page_input.h"
#include "app/navigation/navigator.h"
#include "controller/plan_condition_to_plan_state.h"
#include "controller/plan_controller.h"
#include "controller/recipe_controller.h"
#include "view/kit/dialog_kit.h"
#include "view/model/value_list_model.h"

#include <QtQml/qqmlregistration.h>
#include <QObject>
#include <QPointer>

// One line of the preview: a day's header, a meal time, a slot's name with its "添加一条", or
// a pick with its remove button.
struct ProposalRow {
  enum Kind { Day, Meal, Slot, Pick };
  int kind = Day;
  QString text;
  QString detail;
  bool isToday = false;
  int day = 0;
  int meal = 0;
  int slot = 0;
  int position = 0;
};

class ProposalRowModel : public ValueListModel<ProposalRow> {
  Q_OBJECT
  QML_ELEMENT
  QML_UNCREATABLE("a PlanConditionToPlanLogic makes its model")
public:
  explicit ProposalRowModel(QObject* parent = nullptr);
};

// The generated plan's preview: its picks as one flat list, one pick dropped or one more
// added, and the whole proposal written into the plan.
class PlanConditionToPlanLogic : public QObject {
  Q_OBJECT
  QML_ELEMENT
  Q_PROPERTY(QObject* state READ stateObject WRITE setStateObject NOTIFY inputsChanged REQUIRED)
  Q_PROPERTY(PlanController* plans READ plans WRITE setPlans NOTIFY inputsChanged REQUIRED)
  // Gives each pick its servings as a plan made by hand takes them (null: every pick ×1).
  Q_PROPERTY(RecipeController* recipes READ recipes WRITE setRecipes NOTIFY inputsChanged)
  Q_PROPERTY(Navigator* navigator READ navigator WRITE setNavigator NOTIFY inputsChanged)
  Q_PROPERTY(DialogKit* dialogKit READ dialogKit WRITE setDialogKit NOTIFY inputsChanged)
  Q_PROPERTY(ProposalRowModel* rows READ rows CONSTANT)
  Q_PROPERTY(bool writing READ writing NOTIFY writingChanged)
public:
  explicit PlanConditionToPlanLogic(QObject* parent = nullptr);

  [[nodiscard]] QObject* stateObject() const { return m_state; }
  void setStateObject(QObject* state);
  SAVORLARK_PAGE_INPUT(PlanController, plans, setPlans)
  SAVORLARK_PAGE_INPUT(RecipeController, recipes, setRecipes)
  SAVORLARK_PAGE_INPUT(Navigator, navigator, setNavigator)
  [[nodiscard]] DialogKit* dialogKit() const { return m_kit; }
  void setDialogKit(DialogKit* kit);
  // Tests fix today's day key.
  void setTodayKey(qint64 key) {
    m_todayKey = key;
    rebuild();
  }

  [[nodiscard]] ProposalRowModel* rows() { return &m_rows; }
  [[nodiscard]] bool writing() const { return m_writing; }
  [[nodiscard]] const QString& lastMessage() const { return m_lastMessage; }

  Q_INVOKABLE void removeRecipe(int day, int meal, int slot, int position);
  Q_INVOKABLE void addOneRecipe(int day, int meal, int slot);
  // "加入计划": each pick written in order without a refresh, one refresh, both pages closed
  // and the plan list opened. A failed write keeps what was written, drops it from the
  // proposal and says so.
  Q_INVOKABLE void doneOnClick();
  QCoro::Task<void> done();

Q_SIGNALS:
  void inputsChanged();
  void writingChanged();

private:
  void rebuild();

  QPointer<PlanConditionToPlanState> m_state;
  QPointer<PlanController> m_plans;
  QPointer<RecipeController> m_recipes;
  QPointer<Navigator> m_navigator;
  QPointer<DialogKit> m_kit;
  ProposalRowModel m_rows;
  qint64 m_todayKey = 0;
  bool m_writing = false;
  QString m_lastMessage;
};
