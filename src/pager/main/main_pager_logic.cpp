#include "pager/main/main_pager_logic.h"

#include "base/task/unhandled_task_error.h"
#include "base/time/clock.h"
#include "controller/i_analytics_recorder.h"
#include "data/settings/kv_data.h"
#include "data/settings/no_sql_data.h"
#include "pager/home/home_pager_logic.h"
#include "pager/main/main_shell_ports.h"
#include "pager/main/page_logic_registration.h"
#include "pager/mark_plan/mark_plan_page_logic.h"

#include <QGuiApplication>

using namespace Qt::StringLiterals;

MainPagerLogic::MainPagerLogic(QObject* parent) : QObject(parent) {
  const qint64 saved = NoSqlData::instance().mainPagerIndex();
  // Only the tabs a restart may reopen; anything else stored opens home.
  m_index = saved >= 0 && saved < kTabCount - 1 ? static_cast<int>(saved) : 0;
}

std::shared_ptr<MainPagerLogic> MainPagerLogic::registered() { return PageLogicRegistration::find<MainPagerLogic>(); }

void MainPagerLogic::jumpToPager(int index) {
  if (index < 0 || index >= kTabCount) return;
  if (m_index != index) {
    m_index = index;
    Q_EMIT indexChanged();
  }
  runDetached(NoSqlData::instance().setMainPagerIndex(index < kTabCount - 1 ? index : 0));
  recordVisibleSurface();
}

void MainPagerLogic::search(const QString& text) {
  if (m_searchText != text) {
    m_searchText = text;
    Q_EMIT searchTextChanged();
  }
  jumpToPager(3);
}

void MainPagerLogic::jumpEditThemeModule() {
  jumpToPager(1);
  if (m_markPlan) m_markPlan->showChangeTheme();
}

void MainPagerLogic::setMarkPlan(MarkPlanPageLogic* markPlan) {
  if (markPlan == m_markPlan) return;
  m_markPlan = markPlan;
  Q_EMIT markPlanChanged();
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
  const HomePagerLogic* home = HomePagerLogic::registered();
  const auto surface = surfaceOf(m_index, home ? home->selectIndex() : 0);
  if (!surface) return;
  const auto analytics = MainShellPorts::current()->analytics();
  if (analytics && analytics->isStarted())
    analytics->record(ProductAnalyticsEventDraft::productSurfaceViewed(*surface));
}

MainPagerState::MainPagerState(QObject* parent) : QObject(parent), m_logic(std::make_shared<MainPagerLogic>()) {
  PageLogicRegistration::add(m_logic);
  if (auto* app = qobject_cast<QGuiApplication*>(QCoreApplication::instance())) {
    connect(app, &QGuiApplication::applicationStateChanged, this,
            [this](Qt::ApplicationState state) { didChangeAppLifecycleState(lifecycleOf(state)); });
  }
}

MainPagerState::~MainPagerState() { PageLogicRegistration::remove(m_logic.get()); }

QVariantList MainPagerState::tabs() {
  const auto tab = [](const QString& label, const QString& icon, const QString& page) {
    const QString unselected = u"assets/icons/"_s + icon + u".svg"_s;
    const QString selected = u"assets/icons/"_s + icon + u"_sel.svg"_s;
    return QVariantMap{{u"label"_s, label}, {u"icon"_s, unselected}, {u"selectedIcon"_s, selected}, {u"page"_s, page}};
  };
  // Tabs without a page show the page-loading stand-in until their screens exist.
  return {tab(u"首页"_s, u"home"_s, u"pager/home/HomePager.qml"_s),
          tab(u"计划"_s, u"home_plan"_s, u"pager/mark_plan/MarkPlanPage.qml"_s),
          tab(u"库存"_s, u"home_inbox"_s, QString()), tab(u"搜索"_s, u"home_search"_s, QString()),
          tab(u"我的"_s, u"home_user"_s, QString())};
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
  if (m_logic->index() != 0 || index != 0) {
    m_logic->jumpToPager(index);
    return;
  }
  // Home tapped while home shows: its shown list scrolls to the top.
  if (auto* home = HomePagerLogic::registered()) Q_EMIT home->jumpToTop(home->selectIndex());
}

void MainPagerState::didChangeAppLifecycleState(Lifecycle state) {
  switch (state) {
  case Lifecycle::inactive:
  case Lifecycle::paused: KVData::instance().setLeaveAppTime(Clock::current().nowMs()); break;
  case Lifecycle::resumed:
    // Unset reads as now, so a first resume starts nothing.
    if (Clock::current().nowMs() - KVData::instance().leaveAppTime() > kResumeSyncAfterMs)
      MainShellPorts::current()->autoSync();
    break;
  case Lifecycle::hidden:
  case Lifecycle::detached: break;
  }
}
