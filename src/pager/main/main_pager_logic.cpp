/*
 * Keeps the main window's shown tab and reacts to the app going away and coming back. Bar taps
 * enter through MainPagerState, which passes them to the MainPagerLogic it owns; the logic's own
 * jumps start there directly. Both ways meet in jumpToPager, which changes, saves and records the
 * tab, except a second tap on home, which only emits a signal. Ports and telemetry set on the
 * state are handed down, so both classes work on the same objects.
 */
#include "pager/main/main_pager_logic.h"

#include "base/task/unhandled_task_error.h"
#include "app/shell/main_shell_ports.h"
#include "data/settings/kv_data.h"
#include "data/settings/no_sql_data.h"

#include <QGuiApplication>

using namespace Qt::StringLiterals;

MainPagerLogic::MainPagerLogic(QObject* parent) : QObject(parent) {}

// Restores by writing the index directly, not through jumpToPager, so nothing is saved back and no
// surface is recorded. A stored 3 reopens search, while 4 or -1 opens home.
void MainPagerLogic::setPorts(MainShellPorts* ports) {
  m_ports = ports;
  if (!ports) return;
  const qint64 saved = ports->userSettings().mainPagerIndex();
  // Only the tabs a restart may reopen; anything else stored opens home.
  const int index = saved >= 0 && saved < kTabCount - 1 ? static_cast<int>(saved) : 0;
  if (index == m_index) return;
  m_index = index;
  Q_EMIT indexChanged();
}

void MainPagerLogic::jumpToPager(int index) {
  if (index < 0 || index >= kTabCount) return;
  if (m_index != index) {
    m_index = index;
    Q_EMIT indexChanged();
  }
  // Runs even when the tab was already shown; index 4 is stored as 0. Without ports the jump still
  // works but is not kept.
  if (m_ports) runDetached(m_ports->userSettings().setMainPagerIndex(index < kTabCount - 1 ? index : 0));
  recordVisibleSurface();
}

void MainPagerLogic::search(const QString& text) {
  if (m_searchText != text) {
    // The text is in place before the jump, so a handler of indexChanged already reads the new
    // one.
    m_searchText = text;
    Q_EMIT searchTextChanged();
  }
  jumpToPager(3);
  // The search page, once it exists, runs it (the same text again too).
  Q_EMIT searchRequested(text);
}

void MainPagerLogic::jumpEditThemeModule() {
  jumpToPager(1);
  Q_EMIT themeModuleAsked();
}

std::optional<QString> MainPagerLogic::surfaceOf(int index, int homeSubTab) {
  switch (index) {
  case 0: return homeSubTab == 1 ? u"recipe_library"_s : u"home"_s;
  case 1: return u"meal_plan"_s;
  case 2: return u"inventory"_s;
  case 3: return u"search"_s;
  default: return std::nullopt;
  }
}

void MainPagerLogic::recordVisibleSurface() {
  const auto surface = surfaceOf(m_index, m_homeSubTab);
  if (surface && m_telemetry) m_telemetry->screenViewed(*surface);
}

MainPagerState::MainPagerState(QObject* parent) : QObject(parent), m_logic(new MainPagerLogic(this)) {
  // The cast gives null without a GUI application, and lifecycle changes then arrive only through
  // direct calls.
  if (auto* app = qobject_cast<QGuiApplication*>(QCoreApplication::instance())) {
    connect(app, &QGuiApplication::applicationStateChanged, this,
            [this](Qt::ApplicationState state) { didChangeAppLifecycleState(lifecycleOf(state)); });
  }
}

MainPagerState::MainPagerState(MainShellPorts* ports, QObject* parent) : MainPagerState(parent) { setPorts(ports); }

void MainPagerState::setPorts(MainShellPorts* ports) {
  if (m_ports == ports) return;
  m_ports = ports;
  m_logic->setPorts(ports);
  Q_EMIT portsChanged();
}

void MainPagerState::setTelemetry(Telemetry* telemetry) {
  if (m_telemetry == telemetry) return;
  m_telemetry = telemetry;
  m_logic->setTelemetry(telemetry);
  Q_EMIT portsChanged();
}

QVariantList MainPagerState::tabs() {
  const auto tab = [](const QString& label, const QString& icon, const QString& page) {
    const QString unselected = u"assets/icons/"_s + icon + u".svg"_s;
    const QString selected = u"assets/icons/"_s + icon + u"_sel.svg"_s;
    return QVariantMap{{u"label"_s, label}, {u"icon"_s, unselected}, {u"selectedIcon"_s, selected}, {u"page"_s, page}};
  };
  // Tabs without a page show the page-loading stand-in until their screens exist.
  return {tab(u"首页"_s, u"home"_s, u"pager/home/HomePager.qml"_s),
          tab(u"计划"_s, u"home_plan"_s, u"pager/mark_plan/MarkPlanPage.qml"_s),
          tab(u"库存"_s, u"home_inbox"_s, u"pager/inventory/InventoryPage.qml"_s),
          tab(u"搜索"_s, u"home_search"_s, u"pager/search/SearchPage.qml"_s),
          tab(u"我的"_s, u"home_user"_s, u"pager/my/MyPage.qml"_s)};
}

MainPagerState::Lifecycle MainPagerState::lifecycleOf(Qt::ApplicationState state) {
  switch (state) {
  case Qt::ApplicationActive: return Lifecycle::resumed;
  case Qt::ApplicationInactive: return Lifecycle::inactive;
  case Qt::ApplicationHidden: return Lifecycle::hidden;
  case Qt::ApplicationSuspended: return Lifecycle::paused;
  }
  return Lifecycle::detached;
}

void MainPagerState::selectedIndexCallBack(int index) {
  // Only home has a second-tap action; tapping another shown tab goes through jumpToPager, which
  // saves and records it again.
  if (m_logic->index() != 0 || index != 0) {
    m_logic->jumpToPager(index);
    return;
  }
  // Home tapped while home shows: its shown list scrolls to the top.
  Q_EMIT m_logic->homeTappedAgain();
}

// Inactive and paused both stamp the time, so the later one counts. The sync needs strictly more
// than 600,000 ms: a return after exactly ten minutes starts none.
void MainPagerState::didChangeAppLifecycleState(Lifecycle state) {
  switch (state) {
  case Lifecycle::inactive:
  case Lifecycle::paused:
    if (m_ports) m_ports->settings().setLeaveAppTime(m_ports->nowMs());
    break;
  case Lifecycle::resumed:
    // Unset reads as now, so a first resume starts nothing.
    if (m_ports && m_syncs && m_ports->nowMs() - m_ports->settings().leaveAppTime() > kResumeSyncAfterMs)
      m_syncs->requestInBackground();
    break;
  case Lifecycle::hidden:
  case Lifecycle::detached: break;
  }
}
