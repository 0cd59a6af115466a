#pragma once

#include "view/services/page_input.h"
#include "app/navigation/navigator.h"
#include "data/info/record_stamps.h"
#include "controller/plan_controller.h"
#include "controller/recipe_controller.h"
#include "controller/sync_requests.h"
#include "pager/plan/plan_day_model.h"
#include "view/kit/dialog_kit.h"
#include "view/popup/plan_pop_ports.h"

#include <QtQml/qqmlparserstatus.h>
#include <QtQml/qqmlregistration.h>
#include <QObject>
#include <QPointer>

// The plan list page: every planned day as a card (today and later ascending, then the past
// descending). In edit mode entries are ticked, and the ticked ones are deleted, moved to a
// day and meal time, or shifted by whole days through the plan holder.
class PlanPageLogic : public QObject, public QQmlParserStatus {
  Q_OBJECT
  Q_INTERFACES(QQmlParserStatus)
  QML_ELEMENT
  Q_PROPERTY(PlanController* plans READ plans WRITE setPlans NOTIFY inputsChanged REQUIRED)
  // Tells the entries whose recipe was deleted since they were planned.
  Q_PROPERTY(RecipeController* recipes READ recipes WRITE setRecipes NOTIFY inputsChanged)
  Q_PROPERTY(DialogKit* dialogs READ dialogs WRITE setDialogs NOTIFY inputsChanged)
  Q_PROPERTY(PlanPopPorts* planPop READ planPop WRITE setPlanPop NOTIFY inputsChanged)
  Q_PROPERTY(Navigator* navigator READ navigator WRITE setNavigator NOTIFY inputsChanged)
  // What a changed note is stamped with.
  Q_PROPERTY(RecordStamps* stamps MEMBER m_stamps NOTIFY inputsChanged)
  // Where every plan change made here asks for a sync.
  Q_PROPERTY(SyncRequests* syncs MEMBER m_syncs NOTIFY inputsChanged)
  // Opened in edit mode ("编辑"): the page stays in edit mode and has no toggle.
  Q_PROPERTY(bool openedInEdit READ openedInEdit WRITE setOpenedInEdit NOTIFY modeChanged)
  Q_PROPERTY(bool editMode READ editMode NOTIFY modeChanged)
  Q_PROPERTY(int selectedCount READ selectedCount NOTIFY selectedCountChanged)
  // The plan holder's load state: 0 loading, 1 loaded, 2 failed.
  Q_PROPERTY(int loadState READ loadState NOTIFY loadStateChanged)
  // Loaded with no day card to draw ("无计划"): days holding only emptied meal times count as none.
  Q_PROPERTY(bool noPlan READ noPlan NOTIFY loadStateChanged)
  Q_PROPERTY(PlanDayModel* model READ model CONSTANT)
public:
  explicit PlanPageLogic(QObject* parent = nullptr);

  [[nodiscard]] PlanController* plans() const { return m_plans; }
  void setPlans(PlanController* plans);
  [[nodiscard]] RecipeController* recipes() const { return m_recipes; }
  void setRecipes(RecipeController* recipes);
  SAVORLARK_PAGE_INPUT(DialogKit, dialogs, setDialogs)
  SAVORLARK_PAGE_INPUT(PlanPopPorts, planPop, setPlanPop)
  SAVORLARK_PAGE_INPUT(Navigator, navigator, setNavigator)
  [[nodiscard]] bool openedInEdit() const { return m_openedInEdit; }
  void setOpenedInEdit(bool edit);
  [[nodiscard]] bool editMode() const { return m_edit; }
  [[nodiscard]] int selectedCount() const { return m_selectedCount; }
  [[nodiscard]] int loadState() const;
  [[nodiscard]] bool noPlan() const;
  [[nodiscard]] PlanDayModel* model() { return &m_model; }

  // Made by QML: the cards are built once, when every input is set.
  void classBegin() override { m_building = true; }
  void componentComplete() override;

  Q_INVOKABLE void toggleEdit();
  Q_INVOKABLE void reload();
  // A tick on a recipe entry or a note.
  Q_INVOKABLE void select(const QString& uid);
  // A long press on a day card (edit mode): every recipe and note of the card ticked, or
  // none when all were.
  Q_INVOKABLE void cardLongPress(qint64 day);
  Q_INVOKABLE void deleteSelected();
  // "从计划移除" on an entry whose recipe was deleted since.
  Q_INVOKABLE void removeEntry(const QString& uid);
  // Opens the add-to-plan pop-up for the ticked entries; its choice moves them.
  Q_INVOKABLE void openMove();
  Q_INVOKABLE void moveSelected(qint64 day, const QString& mealTimeName);
  // The shift sheet; its choice shifts the ticked entries.
  Q_INVOKABLE void openShift();
  // The shift sheet's choice, under a loading dialog.
  Q_INVOKABLE void shiftSelected(int days);
  // Home mode: a recipe entry opens the plan details on it.
  Q_INVOKABLE void openEntry(const QString& uid, qint64 day, const QString& mealTimeName);
  Q_INVOKABLE void openGallery(const QStringList& images, int index);
  // Home mode: a note opens the note editor, as on the plan tab and the home card.
  Q_INVOKABLE void openNote(const QString& uid);
  // The shift sheet's rows: label and days.
  [[nodiscard]] Q_INVOKABLE static QVariantList shiftChoices();

  // Counts over the day lists: ticked recipe entries and ticked top-level notes and voices.
  [[nodiscard]] static int countSelected(const QList<QList<PlanInfo>>& days);
  // What a delete hands the holder: each head's ticked recipes, then the head itself when it
  // is empty before this delete; ticked notes and voices.
  [[nodiscard]] static QList<PlanInfo> deleteList(const QList<QList<PlanInfo>>& days);
  // Ticked recipe entries, notes and voices in list order (moves and shifts).
  [[nodiscard]] static QList<PlanInfo> selectedEntries(const QList<QList<PlanInfo>>& days);

Q_SIGNALS:
  void inputsChanged();
  void modeChanged();
  void selectedCountChanged();
  void loadStateChanged();

private:
  void rebuild();
  void updateSelectCount();
  // Runs a plan write and asks for a sync; a failure shows the save error, keeps the marks and
  // redraws.
  template <typename Fn> bool guardedWrite(Fn&& write);
  PlanInfo* liveEntry(const QString& uid);

  QPointer<PlanController> m_plans;
  QPointer<RecipeController> m_recipes;
  QPointer<DialogKit> m_dialogs;
  QPointer<PlanPopPorts> m_planPop;
  QPointer<Navigator> m_navigator;
  QPointer<RecordStamps> m_stamps;
  QPointer<SyncRequests> m_syncs;
  bool m_openedInEdit = false;
  bool m_edit = false;
  int m_selectedCount = 0;
  bool m_building = false;
  PlanDayModel m_model;
};
