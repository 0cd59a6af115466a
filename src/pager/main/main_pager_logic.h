#pragma once

#include "view/services/page_input.h"

#include "app/shell/main_shell_ports.h"
#include "base/service/telemetry.h"
#include "controller/sync_requests.h"

#include <QtQml/qqmlregistration.h>
#include <QObject>
#include <QPointer>
#include <QString>
#include <QUrl>
#include <QVariantList>

#include <memory>
#include <optional>

// The main window's controller: the shown tab, restored per user ("my" restarts on home),
// the jumps other screens ask for, and the product surface the user looks at. The tab pages
// it is handed to (the home page) tell it their state and hear its asks through it.
class MainPagerLogic : public QObject {
  Q_OBJECT
  QML_ELEMENT
  QML_UNCREATABLE("made by MainPagerState")
  Q_PROPERTY(int index READ index NOTIFY indexChanged)
  // The text a search asked for, for the search tab (set before the jump).
  Q_PROPERTY(QString searchText READ searchText NOTIFY searchTextChanged)
  // The home page's card logic, once the home page has made it: the card settings page opened
  // from elsewhere changes the cards through it, so the home page follows at once.
  Q_PROPERTY(QObject* homeCardLogic READ homeCardLogic WRITE setHomeCardLogic NOTIFY homeCardLogicChanged)
public:
  static constexpr int kTabCount = 5;

  explicit MainPagerLogic(QObject* parent = nullptr);
  // Takes the shell's ports and moves to the saved per-user tab.
  void setPorts(MainShellPorts* ports);
  // Where the shown surface is recorded.
  void setTelemetry(Telemetry* telemetry) { m_telemetry = telemetry; }

  [[nodiscard]] int index() const { return m_index; }
  // The home page's shown sub-tab (0 cards, 1 recipes), as the home page reports it.
  [[nodiscard]] int homeSubTab() const { return m_homeSubTab; }
  void setHomeSubTab(int subTab) { m_homeSubTab = subTab; }
  [[nodiscard]] const QString& searchText() const { return m_searchText; }
  SAVORLARK_PAGE_INPUT_TELLS(QObject, homeCardLogic, setHomeCardLogic, homeCardLogicChanged)

  // Shows the tab at once, keeps it for the next start (the "my" tab as home) and records
  // the surface.
  Q_INVOKABLE void jumpToPager(int index);
  Q_INVOKABLE void jumpToMarkPlan() { jumpToPager(1); }
  Q_INVOKABLE void search(const QString& text);
  // The plan tab; its recipe-size pop-up comes with the plan screens.
  Q_INVOKABLE void jumpEditMarkPlanRecipeSize() {
    jumpToPager(1);
    Q_EMIT recipeSizeAsked();
  }
  // The plan tab with its theme-colour card shown.
  Q_INVOKABLE void jumpEditThemeModule();
  Q_INVOKABLE void recordVisibleSurface();

  // The surface of a tab ("recipe_library" for home while it shows its recipes); none for "my".
  static std::optional<QString> surfaceOf(int index, int homeSubTab);

Q_SIGNALS:
  void indexChanged();
  void searchTextChanged();
  void homeCardLogicChanged();
  void searchRequested(const QString& text);
  // Home was tapped while it shows: the home page scrolls its shown list to the top.
  void homeTappedAgain();
  // The plan tab should show its theme-colour card (the main window hands this to the tab).
  void themeModuleAsked();
  // The plan tab should open its picker's size pop-up.
  void recipeSizeAsked();

private:
  MainShellPorts* m_ports = nullptr;
  QPointer<Telemetry> m_telemetry;
  int m_index = 0;
  int m_homeSubTab = 0;
  QString m_searchText;
  QPointer<QObject> m_homeCardLogic;
};

// The main window's state: the five tabs, the tab taps of the bar and the rail, and the
// app lifecycle (an automatic sync after more than 10 minutes away). Owns the window's
// MainPagerLogic.
class MainPagerState : public QObject {
  Q_OBJECT
  QML_ELEMENT
  Q_PROPERTY(MainShellPorts* ports READ ports WRITE setPorts NOTIFY portsChanged REQUIRED)
  // Where the tabs' surfaces are recorded (handed on to the logic).
  Q_PROPERTY(Telemetry* telemetry READ telemetry WRITE setTelemetry NOTIFY portsChanged)
  // Where the sync on return after a while away is asked for.
  Q_PROPERTY(SyncRequests* syncs MEMBER m_syncs NOTIFY portsChanged)
  Q_PROPERTY(MainPagerLogic* logic READ logic CONSTANT)
  Q_PROPERTY(QVariantList tabs READ tabs CONSTANT)
public:
  // The lifecycle states the Part names, mapped from Qt's application states.
  enum class Lifecycle { detached, resumed, inactive, hidden, paused };
  Q_ENUM(Lifecycle)
  static constexpr qint64 kResumeSyncAfterMs = 600'000;

  explicit MainPagerState(QObject* parent = nullptr);
  explicit MainPagerState(MainShellPorts* ports, QObject* parent = nullptr);

  [[nodiscard]] MainShellPorts* ports() const { return m_ports; }
  void setPorts(MainShellPorts* ports);
  [[nodiscard]] Telemetry* telemetry() const { return m_telemetry; }
  void setTelemetry(Telemetry* telemetry);
  void setSyncs(SyncRequests* syncs) { m_syncs = syncs; }
  [[nodiscard]] MainPagerLogic* logic() const { return m_logic; }
  // Each tab: label, icon and selected icon (asset paths), page (module file, or empty for
  // the page-loading stand-in).
  [[nodiscard]] static QVariantList tabs();

  static Lifecycle lifecycleOf(Qt::ApplicationState state);

  // The one tap handler of the bottom bar and the rail.
  Q_INVOKABLE void selectedIndexCallBack(int index);
  void didChangeAppLifecycleState(Lifecycle state);

Q_SIGNALS:
  void portsChanged();

private:
  MainShellPorts* m_ports = nullptr;
  QPointer<Telemetry> m_telemetry;
  QPointer<SyncRequests> m_syncs;
  MainPagerLogic* m_logic;
};
