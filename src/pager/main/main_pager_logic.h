#pragma once

#include "pager/mark_plan/mark_plan_page_logic.h"

#include <QtQml/qqmlregistration.h>
#include <QObject>
#include <QPointer>
#include <QString>
#include <QUrl>
#include <QVariantList>

#include <memory>
#include <optional>

// The main window's controller: the shown tab, restored per user ("my" restarts on home),
// the jumps other screens ask for, and the product surface the user looks at. Registered
// while a main window exists.
class MainPagerLogic : public QObject {
  Q_OBJECT
  QML_ELEMENT
  QML_UNCREATABLE("made by MainPagerState")
  Q_PROPERTY(int index READ index NOTIFY indexChanged)
  // The text a search asked for, for the search tab (set before the jump).
  Q_PROPERTY(QString searchText READ searchText NOTIFY searchTextChanged)
  // The session's plan tab, which shows the theme card.
  Q_PROPERTY(MarkPlanPageLogic* markPlan READ markPlan WRITE setMarkPlan NOTIFY markPlanChanged)
public:
  static constexpr int kTabCount = 5;

  // Starts on the saved per-user tab.
  explicit MainPagerLogic(QObject* parent = nullptr);
  // The registered one; null while no main window exists.
  static std::shared_ptr<MainPagerLogic> registered();

  [[nodiscard]] int index() const { return m_index; }
  [[nodiscard]] const QString& searchText() const { return m_searchText; }
  [[nodiscard]] MarkPlanPageLogic* markPlan() const { return m_markPlan; }
  void setMarkPlan(MarkPlanPageLogic* markPlan);

  // Shows the tab at once, keeps it for the next start (the "my" tab as home) and records
  // the surface.
  Q_INVOKABLE void jumpToPager(int index);
  Q_INVOKABLE void jumpToMarkPlan() { jumpToPager(1); }
  Q_INVOKABLE void search(const QString& text);
  // The plan tab; its recipe-size pop-up comes with the plan screens.
  Q_INVOKABLE void jumpEditMarkPlanRecipeSize() { jumpToPager(1); }
  // The plan tab with its theme-colour card shown.
  Q_INVOKABLE void jumpEditThemeModule();
  Q_INVOKABLE void recordVisibleSurface();

  // The surface of a tab ("recipe_library" for home while it shows its recipes); none for "my".
  static std::optional<QString> surfaceOf(int index, int homeSubTab);

Q_SIGNALS:
  void indexChanged();
  void searchTextChanged();
  void markPlanChanged();

private:
  int m_index = 0;
  QString m_searchText;
  QPointer<MarkPlanPageLogic> m_markPlan;
};

// The main window's state: the five tabs, the tab taps of the bar and the rail, and the
// app lifecycle (an automatic sync after more than 10 minutes away). Registers a new
// MainPagerLogic when made and removes it when it goes.
class MainPagerState : public QObject {
  Q_OBJECT
  QML_ELEMENT
  Q_PROPERTY(MainPagerLogic* logic READ logic CONSTANT)
  Q_PROPERTY(QVariantList tabs READ tabs CONSTANT)
public:
  // The lifecycle states the Part names, mapped from Qt's application states.
  enum class Lifecycle { detached, resumed, inactive, hidden, paused };
  Q_ENUM(Lifecycle)
  static constexpr qint64 kResumeSyncAfterMs = 600'000;

  explicit MainPagerState(QObject* parent = nullptr);
  ~MainPagerState() override;

  [[nodiscard]] MainPagerLogic* logic() const { return m_logic.get(); }
  // Each tab: label, icon and selected icon (asset paths), page (module file, or empty for
  // the page-loading stand-in).
  [[nodiscard]] static QVariantList tabs();

  static Lifecycle lifecycleOf(Qt::ApplicationState state);

  // The one tap handler of the bottom bar and the rail.
  Q_INVOKABLE void selectedIndexCallBack(int index);
  void didChangeAppLifecycleState(Lifecycle state);

private:
  std::shared_ptr<MainPagerLogic> m_logic;
};
