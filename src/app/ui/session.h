#pragma once

#include "controller/session_holders.h"
#include "controller/user_controller.h"
#include "pager/mark_plan/choose_plan_calendar_logic.h"
#include "pager/mark_plan/mark_plan_page_logic.h"
#include "pager/mark_plan/search_draw_controller.h"
#include "pager/plan_popup/add_plan_popup_logic.h"
#include "view/popup/plan_pop_ports.h"

#include <QtQml/qqml.h>
#include <QtQml/qqmlregistration.h>
#include <QObject>
#include <QPointer>

// QML's way to the signed-in session: its state holders, the tag dialog state and the user
// controller as typed properties, null while no session is held. `changed` tells when a
// session was prepared or ended; the objects are others then and the old ones are gone, so
// pages bind to these properties (`RecipeListPageLogic { recipes: Session.recipes }`) and never
// keep a holder of their own.
class Session : public QObject {
  Q_OBJECT
  QML_ELEMENT
  QML_SINGLETON
  Q_PROPERTY(int generation READ generation NOTIFY changed)
  Q_PROPERTY(TagController* tags READ tags NOTIFY changed)
  Q_PROPERTY(RecipeController* recipes READ recipes NOTIFY changed)
  Q_PROPERTY(PlanConditionController* planConditions READ planConditions NOTIFY changed)
  Q_PROPERTY(PlanController* plans READ plans NOTIFY changed)
  Q_PROPERTY(BuyTodoController* shopping READ shopping NOTIFY changed)
  Q_PROPERTY(MealTimeController* mealTimes READ mealTimes NOTIFY changed)
  Q_PROPERTY(InventoryController* pantry READ pantry NOTIFY changed)
  Q_PROPERTY(TagDialogLogic* tagDialogs READ tagDialogs NOTIFY changed)
  Q_PROPERTY(UserController* user READ user NOTIFY changed)
  // Page states of the session, made at their first read and gone with the session.
  Q_PROPERTY(MarkPlanPageLogic* markPlan READ markPlan NOTIFY changed)
  Q_PROPERTY(ChoosePlanCalendarLogic* planCalendar READ planCalendar NOTIFY changed)
  Q_PROPERTY(SearchDrawController* searchDraw READ searchDraw NOTIFY changed)
  Q_PROPERTY(SearchSelectInventoryLogic* selectInventory READ selectInventory NOTIFY changed)
  // The add-to-plan pop-up for the shared menus.
  Q_PROPERTY(PlanPopPorts* planPop READ planPop NOTIFY changed)
  // The release settings' developer codes of the search box (SearchDevCodes::toMap).
  Q_PROPERTY(QVariantMap searchDevCodes READ searchDevCodes CONSTANT)
public:
  explicit Session(QObject* parent = nullptr);

  [[nodiscard]] int generation() const { return m_generation; }
  [[nodiscard]] TagController* tags() const { return m_holders ? &m_holders->tags : nullptr; }
  [[nodiscard]] RecipeController* recipes() const { return m_holders ? &m_holders->recipes : nullptr; }
  [[nodiscard]] PlanConditionController* planConditions() const {
    return m_holders ? &m_holders->planConditions : nullptr;
  }
  [[nodiscard]] PlanController* plans() const { return m_holders ? &m_holders->plans : nullptr; }
  [[nodiscard]] BuyTodoController* shopping() const { return m_holders ? &m_holders->buyTodo : nullptr; }
  [[nodiscard]] MealTimeController* mealTimes() const { return m_holders ? &m_holders->mealTimes : nullptr; }
  [[nodiscard]] InventoryController* pantry() const { return m_holders ? &m_holders->inventory : nullptr; }
  [[nodiscard]] TagDialogLogic* tagDialogs() const { return m_holders ? &m_holders->tagDialogs : nullptr; }
  [[nodiscard]] UserController* user() const;
  [[nodiscard]] MarkPlanPageLogic* markPlan();
  [[nodiscard]] ChoosePlanCalendarLogic* planCalendar();
  [[nodiscard]] SearchDrawController* searchDraw();
  [[nodiscard]] SearchSelectInventoryLogic* selectInventory();
  [[nodiscard]] PlanPopPorts* planPop();
  [[nodiscard]] static QVariantMap searchDevCodes();

Q_SIGNALS:
  void changed();
  // The pantry made its expiring items the plan tab's filter: the plan tab is to be shown. The
  // search drawer's, passed on here so the main window need not make the plan tab's state to
  // hear it.
  void planTabWanted();

private:
  // Takes the session's current holders (or none) and tells QML.
  void follow();
  // The page states go with the holders they were made over.
  void dropPageStates();
  // Starts the signed-in user's sync without waiting for it.
  void startSync();
  // The add-to-plan pop-up over this session's holders and the remembered choices.
  void openAddPlan(PlanAddRequest request);
  // The quick add of the home plan card, its logic kept for the session and cleared each time.
  void openAddInput();
  [[nodiscard]] plan_add_date_picker::Ports planAddServices();
  // The dialog kit of this engine's window.
  [[nodiscard]] DialogKit* dialogKit();

  int m_generation = 0;
  QPointer<SessionHolders> m_holders;
  QPointer<MarkPlanPageLogic> m_markPlan;
  QPointer<ChoosePlanCalendarLogic> m_planCalendar;
  QPointer<SearchDrawController> m_searchDraw;
  QPointer<SearchSelectInventoryLogic> m_selectInventory;
  QPointer<PlanPopPorts> m_planPop;
  QPointer<AddPlanPopupLogic> m_addInput;
};

// The holders' types for QML: made by the session only, never in QML. They live in the
// QML-free core, so their QML names are given here.
struct TagControllerForQml {
  Q_GADGET
  QML_FOREIGN(TagController)
  QML_NAMED_ELEMENT(TagController)
  QML_UNCREATABLE("the session holds it")
};
struct RecipeControllerForQml {
  Q_GADGET
  QML_FOREIGN(RecipeController)
  QML_NAMED_ELEMENT(RecipeController)
  QML_UNCREATABLE("the session holds it")
};
struct PlanConditionControllerForQml {
  Q_GADGET
  QML_FOREIGN(PlanConditionController)
  QML_NAMED_ELEMENT(PlanConditionController)
  QML_UNCREATABLE("the session holds it")
};
struct PlanControllerForQml {
  Q_GADGET
  QML_FOREIGN(PlanController)
  QML_NAMED_ELEMENT(PlanController)
  QML_UNCREATABLE("the session holds it")
};
struct BuyTodoControllerForQml {
  Q_GADGET
  QML_FOREIGN(BuyTodoController)
  QML_NAMED_ELEMENT(BuyTodoController)
  QML_UNCREATABLE("the session holds it")
};
struct MealTimeControllerForQml {
  Q_GADGET
  QML_FOREIGN(MealTimeController)
  QML_NAMED_ELEMENT(MealTimeController)
  QML_UNCREATABLE("the session holds it")
};
struct InventoryControllerForQml {
  Q_GADGET
  QML_FOREIGN(InventoryController)
  QML_NAMED_ELEMENT(InventoryController)
  QML_UNCREATABLE("the session holds it")
};
struct TagDialogLogicForQml {
  Q_GADGET
  QML_FOREIGN(TagDialogLogic)
  QML_NAMED_ELEMENT(TagDialogLogic)
  QML_UNCREATABLE("the session holds it")
};
struct UserControllerForQml {
  Q_GADGET
  QML_FOREIGN(UserController)
  QML_NAMED_ELEMENT(UserController)
  QML_UNCREATABLE("the session holds it")
};
