#pragma once

#include "app/navigation/navigator.h"
#include "controller/plan_controller.h"
#include "controller/recipe_controller.h"
#include "pager/mark_plan/plan_calendar_model.h"
#include "pager/plan_popup/plan_add_date_pop_logic.h"
#include "view/widget/float/float_menu_items.h"

#include <QtQml/qqmlregistration.h>
#include <QCoro/QCoroTask>
#include <QObject>
#include <QPointer>

// The plan tab's calendar column for a session: the base date (row 7), the selected day that
// taps plan into, the 28 rows and the menus of days and entries. It follows the plan holder's
// own announcements, so the column needs no refresh wiring.
class ChoosePlanCalendarLogic : public QObject {
  Q_OBJECT
  QML_ELEMENT
  QML_UNCREATABLE("the session makes it")
  // Inputs.
  Q_PROPERTY(PlanController* plans READ plans WRITE setPlans NOTIFY inputsChanged)
  Q_PROPERTY(RecipeController* recipes READ recipes WRITE setRecipes NOTIFY inputsChanged)
  Q_PROPERTY(Navigator* navigator READ navigator WRITE setNavigator NOTIFY inputsChanged)
  // Outputs.
  Q_PROPERTY(PlanCalendarModel* model READ model CONSTANT)
  Q_PROPERTY(qint64 baseDay READ baseDay NOTIFY baseDayChanged)
  Q_PROPERTY(qint64 selectedDay READ selectedDay WRITE selectDay NOTIFY selectedDayChanged)
  // The plan holder's load state: 0 loading, 1 ok, 2 error.
  Q_PROPERTY(int loadState READ loadState NOTIFY loadStateChanged)
  Q_PROPERTY(QString entryHead READ entryHead NOTIFY entryMenuChanged)
  Q_PROPERTY(bool entryHeadOpens READ entryHeadOpens NOTIFY entryMenuChanged)
  // The menu's entry is of a recipe deleted since it was planned.
  Q_PROPERTY(bool entryGone READ entryGone NOTIFY entryMenuChanged)
public:
  // Both days start on today's key.
  explicit ChoosePlanCalendarLogic(QObject* parent = nullptr);

  [[nodiscard]] PlanController* plans() const { return m_plans; }
  void setPlans(PlanController* plans);
  [[nodiscard]] RecipeController* recipes() const { return m_recipes; }
  void setRecipes(RecipeController* recipes);
  [[nodiscard]] Navigator* navigator() const { return m_navigator; }
  void setNavigator(Navigator* navigator);
  // The menus' actions (dialogs, snack bars, sync); the program's own unless a test sets one.
  void setHost(my_ffloat::Host host);
  // Shows the month picker over a day and completes with the confirmed day key (nothing when
  // it was left); the kit's sheet unless a test sets one.
  using MonthPicker = std::function<QCoro::Task<QVariant>(qint64 initialDay)>;
  void setMonthPicker(MonthPicker picker) { m_monthPicker = std::move(picker); }
  // The window's dialog kit, which shows the month picker.
  void setDialogKit(DialogKit* kit) {
    m_kit = kit;
    if (m_host) m_host->dialogs = kit;
  }
  // Opens the add-to-plan pop-up for an entry's move or copy (the session hands in the program's).
  void setAddPlanOpener(std::function<void(PlanAddRequest)> open) { m_openAddPlan = std::move(open); }

  [[nodiscard]] PlanCalendarModel* model() { return &m_model; }
  [[nodiscard]] qint64 baseDay() const { return m_baseDay; }
  [[nodiscard]] qint64 selectedDay() const { return m_selectedDay; }
  [[nodiscard]] int loadState() const;
  [[nodiscard]] QString entryHead() const { return m_entryHead; }
  [[nodiscard]] bool entryHeadOpens() const { return m_entryHeadOpens; }
  [[nodiscard]] bool entryGone() const { return m_entryGone; }

  // A row tap: the day plans take from now on; the column does not move.
  Q_INVOKABLE void selectDay(qint64 day);
  // The month picker's confirmation: the day becomes the base date (the column's top) and the
  // selected day; the view then scrolls to row 7.
  Q_INVOKABLE void confirmDate(qint64 day);
  // The "选择日期" button: the month picker over the selected day.
  Q_INVOKABLE void openCalendar();
  // The day captions again, in the language now in force. Only they speak a language: the
  // days' entries stay as they are, and a caption already right is not announced again.
  Q_INVOKABLE void retranslate();

  // The day menu: "添加备注", "排序".
  [[nodiscard]] Q_INVOKABLE static QStringList dayMenu();
  Q_INVOKABLE void dayMenuChosen(const QString& label, qint64 day);
  // The menu of an entry of the selected day: "重命名", "移动", "复制", "删除"; "移动", "复制",
  // "从计划移除" when its recipe was deleted; none when the entry is gone. The head line and
  // whether it opens the recipe follow.
  Q_INVOKABLE QStringList entryMenu(const QString& planUid);
  Q_INVOKABLE bool triggerEntry(const QString& label);
  // The entry menu's head: the entry's recipe page.
  Q_INVOKABLE void openEntryRecipe();
  // A note block of the selected day: the note editor; a note emptied there is deleted.
  Q_INVOKABLE void openNote(const QString& planUid);

Q_SIGNALS:
  void inputsChanged();
  void baseDayChanged();
  void selectedDayChanged();
  void loadStateChanged();
  void entryMenuChanged();
  // The view brings row 7 to the top (after the base date moved).
  void scrollToBaseRow();

private:
  void rebuild();
  my_ffloat::Host host();
  // The live entry of that uid on a held day; null when it is gone.
  PlanInfo* liveEntry(const QString& planUid);

  QPointer<PlanController> m_plans;
  QPointer<RecipeController> m_recipes;
  QPointer<Navigator> m_navigator;
  my_ffloat::Host m_host;
  MonthPicker m_monthPicker;
  QPointer<DialogKit> m_kit;
  std::function<void(PlanAddRequest)> m_openAddPlan;
  PlanCalendarModel m_model;
  qint64 m_baseDay = 0;
  qint64 m_selectedDay = 0;
  FloatItems m_entryItems;
  QString m_entryHead;
  bool m_entryHeadOpens = false;
  bool m_entryGone = false;
  QString m_entryRecipeId;
};
