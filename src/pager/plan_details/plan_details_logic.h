#pragma once

#include "view/services/page_input.h"

#include "controller/plan_controller.h"
#include "controller/recipe_controller.h"
#include "controller/sync_requests.h"
#include "view/kit/dialog_kit.h"

#include <QtQml/qqmlregistration.h>
#include <QObject>
#include <QQmlComponent>
#include <QPointer>
#include <QVariantList>

#include <functional>

#include "app/window/screen_awake_controller.h"

// The cooking view of one meal time of one planned day: one page per recipe entry, the
// entry shown, and the switch to another planned day and meal time. Keeps the screen on
// while it is open.
class PlanDetailsLogic : public QObject {
  Q_OBJECT
  QML_ELEMENT
  Q_PROPERTY(PlanController* plans READ plans WRITE setPlans NOTIFY inputsChanged REQUIRED)
  // The covers of the indicator.
  Q_PROPERTY(RecipeController* recipes READ recipes WRITE setRecipes NOTIFY inputsChanged)
  Q_PROPERTY(DialogKit* dialogs READ dialogs WRITE setDialogs NOTIFY inputsChanged)
  Q_PROPERTY(ScreenAwakeController* screenAwake READ screenAwake WRITE setScreenAwake NOTIFY inputsChanged)
  // Where removing an entry asks for a sync.
  Q_PROPERTY(SyncRequests* syncs MEMBER m_syncs NOTIFY inputsChanged)
  // 0 loading, 1 shown, 2 the day has no entries.
  Q_PROPERTY(int pagerState READ pagerState NOTIFY changed)
  // The meal time's recipe entries: {uid, recipeId, name, cover, gone}; none without such a meal
  // time. A recipe deleted since it was planned is `gone` and carries no recipeId.
  // Its own signal: a page change must not hand the pager a new model (that resets its place).
  Q_PROPERTY(QVariantList pages READ pages NOTIFY pagesChanged)
  Q_PROPERTY(int currentIndex READ currentIndex NOTIFY changed)
  // "null" until a page is known.
  Q_PROPERTY(QString currentUid READ currentUid NOTIFY changed)
  Q_PROPERTY(QString currentRecipeId READ currentRecipeId NOTIFY changed)
  Q_PROPERTY(QString mealTimeName READ mealTimeName NOTIFY changed)
  Q_PROPERTY(QString dayCaption READ dayCaption NOTIFY changed)
  // The day shown is today: its meal-time mark takes the primary colour.
  Q_PROPERTY(bool today READ isToday NOTIFY changed)
  // Its recipe pages' registry scope, never shared with another plan details page.
  Q_PROPERTY(QString tagPrefix READ tagPrefix CONSTANT)
  Q_PROPERTY(QVariantList switchDays READ switchDays NOTIFY switchDaysChanged)
public:
  static inline const QString kNoUid = QStringLiteral("null");

  explicit PlanDetailsLogic(QObject* parent = nullptr);
  ~PlanDetailsLogic() override;

  [[nodiscard]] PlanController* plans() const { return m_plans; }
  void setPlans(PlanController* plans);
  [[nodiscard]] RecipeController* recipes() const { return m_recipes; }
  void setRecipes(RecipeController* recipes);
  SAVORLARK_PAGE_INPUT(DialogKit, dialogs, setDialogs)
  [[nodiscard]] ScreenAwakeController* screenAwake() const { return m_screenAwake; }
  void setScreenAwake(ScreenAwakeController* screenAwake);

  [[nodiscard]] int pagerState() const { return m_pagerState; }
  [[nodiscard]] QVariantList pages() const { return m_pages; }
  [[nodiscard]] int currentIndex() const { return m_currentIndex; }
  [[nodiscard]] QString currentUid() const { return m_currentUid; }
  [[nodiscard]] QString currentRecipeId() const;
  [[nodiscard]] QString mealTimeName() const { return m_mealTimeName; }
  [[nodiscard]] QString dayCaption() const;
  [[nodiscard]] bool isToday() const;
  [[nodiscard]] QString tagPrefix() const { return m_tagPrefix; }
  [[nodiscard]] qint64 intoPlanTimeUtc() const { return m_intoDay; }
  [[nodiscard]] qint64 planTimeUtc() const { return m_day; }

  // Opened on an entry of a day's meal time.
  Q_INVOKABLE void intoInit(qint64 day, const QString& mealTimeName, const QString& uid);
  // Another day and meal time, from its first recipe (the opening day stays).
  Q_INVOKABLE void init(qint64 day, const QString& mealTimeName);
  // Takes the entry of this uid off the plan (the offer on a deleted recipe's page).
  Q_INVOKABLE void removeEntry(const QString& uid);
  // The page shown changed (a swipe or an indicator tap).
  Q_INVOKABLE void pageChanged(int index);
  // The planned-day picker over the days with content from the opening day, in the list
  // sheet with one dayRow per day (its `index` reads switchDays); its choice is shown.
  Q_INVOKABLE void openSwitch(QQmlComponent* dayRow);
  // The picker's days while it shows (dayPickerRows).
  [[nodiscard]] const QVariantList& switchDays() const { return m_switchDays; }
  // Closing: later calls do nothing, the screen-awake hold goes.
  Q_INVOKABLE void close();

  // Over 800 the indicator is a column on the left, else a strip on top.
  [[nodiscard]] Q_INVOKABLE static bool indicatorAsColumn(qreal windowWidth) { return windowWidth > 800; }
  // The picker's rows: {day, caption, heads: [{mealTimeName, recipes: [names], today}]};
  // heads without recipes are left out, days keep their heading.
  [[nodiscard]] static QVariantList dayPickerRows(const QList<QList<PlanInfo>>& days, qint64 todayKey);
  // The more menu of the shown recipe, {label, value, separatorBefore, isDelete} top to bottom:
  // edit, record | addToPlan, todo (its label by the star) | share, copyRecipe, del; each runs
  // on the shown page.
  [[nodiscard]] Q_INVOKABLE static QVariantList moreMenu(bool starred);

Q_SIGNALS:
  void inputsChanged();
  void pagesChanged();
  void switchDaysChanged();
  void changed();

private:
  void loadData();
  const PlanInfo* currentHead() const;

  QPointer<PlanController> m_plans;
  QPointer<DialogKit> m_dialogs;
  QPointer<RecipeController> m_recipes;
  QPointer<ScreenAwakeController> m_screenAwake;
  QPointer<SyncRequests> m_syncs;
  std::function<void()> m_releaseAwake;
  bool m_closed = false;
  int m_pagerState = 0;
  qint64 m_intoDay = 0;
  qint64 m_day = 0;
  QString m_mealTimeName;
  QString m_currentUid = kNoUid;
  int m_currentIndex = 0;
  QVariantList m_pages;
  QVariantList m_switchDays;
  QList<PlanInfo> m_dayList;
  QString m_tagPrefix;
};
