#pragma once

#include "view/services/page_input.h"
#include "app/navigation/navigator.h"
#include "controller/plan_controller.h"
#include "controller/recipe_controller.h"
#include "controller/user_controller.h"
#include "functionality/image/image_repair.h"
#include "view/kit/dialog_kit.h"
#include "view/model/value_list_model.h"

#include <QtQml/qqmlregistration.h>
#include <QCoroTask>
#include <QObject>
#include <QPointer>

#include <memory>

// One card of the repair list: the broken reference and the texts it shows.
struct ImageRepairRow {
  BrokenImageReference reference;
  QString title;     // the recipe's name, or "未命名"
  QString location;  // imageRepairLocation
  QString reason;    // imageRepairReason
  bool canView = false;
  bool viewsPlan = false;  // "查看计划" instead of "查看菜谱"
};

// The repair list's rows.
class ImageRepairListModel : public ValueListModel<ImageRepairRow> {
  Q_OBJECT
public:
  explicit ImageRepairListModel(QObject* parent = nullptr);
  static ImageRepairRow rowOf(const BrokenImageReference& reference);
};

// The picture repair page: the controller's broken references as cards, each viewed (its
// recipe or plan opened) or removed from its row after a question; a manual sync once the
// list is clear. One action at a time (busy); everything is refused once the session the page
// opened on is gone.
class ImageRepairPageLogic : public QObject {
  Q_OBJECT
  QML_ELEMENT
  Q_PROPERTY(ImageRepairController* controller READ controller WRITE setController NOTIFY inputsChanged REQUIRED)
  Q_PROPERTY(UserController* user READ user WRITE setUser NOTIFY inputsChanged)
  Q_PROPERTY(Navigator* navigator READ navigator WRITE setNavigator NOTIFY inputsChanged)
  Q_PROPERTY(DialogKit* dialogs READ dialogs WRITE setDialogs NOTIFY inputsChanged)
  Q_PROPERTY(RecipeController* recipes READ recipes WRITE setRecipes NOTIFY inputsChanged)
  Q_PROPERTY(PlanController* plans READ plans WRITE setPlans NOTIFY inputsChanged)
  Q_PROPERTY(ImageRepairListModel* model READ model CONSTANT)
  Q_PROPERTY(bool busy READ busy NOTIFY stateChanged)
  Q_PROPERTY(bool current READ isCurrent NOTIFY stateChanged)
  Q_PROPERTY(bool scanning READ scanning NOTIFY stateChanged)
  Q_PROPERTY(bool scanFailed READ scanFailed NOTIFY stateChanged)
public:
  explicit ImageRepairPageLogic(QObject* parent = nullptr);
  ~ImageRepairPageLogic() override;

  [[nodiscard]] ImageRepairController* controller() const { return m_controller; }
  void setController(ImageRepairController* controller);
  SAVORLARK_PAGE_INPUT(UserController, user, setUser)
  SAVORLARK_PAGE_INPUT(Navigator, navigator, setNavigator)
  SAVORLARK_PAGE_INPUT(DialogKit, dialogs, setDialogs)
  SAVORLARK_PAGE_INPUT(RecipeController, recipes, setRecipes)
  SAVORLARK_PAGE_INPUT(PlanController, plans, setPlans)
  [[nodiscard]] ImageRepairListModel* model() const { return m_model; }
  [[nodiscard]] bool busy() const { return m_busy; }
  // Still on the session it opened on.
  [[nodiscard]] bool isCurrent() const;
  [[nodiscard]] bool scanning() const { return m_controller && m_controller->isScanning(); }
  [[nodiscard]] bool scanFailed() const { return m_controller && m_controller->isScanFailed(); }

  // Binds the controller to the open session, keeps its service for the page's life and
  // rescans (with the compression outputs mapped first).
  Q_INVOKABLE void open();
  Q_INVOKABLE void refresh();
  // The card's two actions, by row.
  Q_INVOKABLE void view(int row);
  Q_INVOKABLE void removeImage(int row);
  // The manual sync of the clear list.
  Q_INVOKABLE void sync();

  // The same actions as tasks (the invokables run these).
  QCoro::Task<void> viewTask(BrokenImageReference reference);
  QCoro::Task<void> removeTask(BrokenImageReference reference);
  QCoro::Task<void> syncTask();

Q_SIGNALS:
  void inputsChanged();
  void stateChanged();

private:
  void rebuild();
  void setBusy(bool busy);
  void message(const QString& text);
  QCoro::Task<void> finishAction();
  // The remove question; true for yes.
  QCoro::Task<bool> askRemove(const BrokenImageReference& reference);
  void refreshHolders(const BrokenImageReference& reference);

  QPointer<ImageRepairController> m_controller;
  QPointer<UserController> m_user;
  QPointer<Navigator> m_navigator;
  QPointer<DialogKit> m_dialogs;
  QPointer<RecipeController> m_recipes;
  QPointer<PlanController> m_plans;
  ImageRepairListModel* m_model;
  std::shared_ptr<ImageRepairService> m_service;
  QList<QMetaObject::Connection> m_connections;
  bool m_busy = false;
  bool m_opened = false;
};
