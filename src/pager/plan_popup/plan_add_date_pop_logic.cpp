/*
 * Holds the day and meal time chosen for one plan request, carries the request out on
 * confirmation, and runs the pop-up around it as a coroutine. showModifyPlan completes the request
 * from a given entry, creates the logic, waits for the pop-up's result and passes it to
 * afterConfirm. The logic takes its opening choices from the PlanAddMemory callbacks and writes
 * new ones back through them. Days are millisecond keys of UTC midnight, while "now" is a point in
 * time used to tell whether the last choice was made today.
 */
#include "pager/plan_popup/plan_add_date_pop_logic.h"

#include "app/navigation/app_page.h"
#include "base/util/date_util.h"
#include "pager/plan_popup/plan_month_picker_logic.h"
#include "view/kit/dialog_kit.h"

#include <QGuiApplication>
#include <QWindow>

using namespace Qt::StringLiterals;

namespace plan_add_date_pop {

// Whether the last choice was made today is judged in local time, but the chosen day itself is
// read in UTC, the way confirm stores it. A choice made at 09:00 today for the 20th opens on the
// 20th again; the same choice made yesterday opens on todayKey + kDayMs.
qint64 openingDay(const std::optional<QDateTime>& lastUser, const std::optional<QDateTime>& lastSave,
                  const QDateTime& now, qint64 todayKey) {
  const qint64 tomorrow = todayKey + PlanController::kDayMs;
  if (!lastUser || lastUser->toLocalTime().date() != now.toLocalTime().date()) return tomorrow;
  if (!lastSave) return tomorrow;
  return plan_month::dayKey(lastSave->toUTC().date());
}

QString actionLabel(PlanModifyActivity mode) {
  switch (mode) {
  case PlanModifyActivity::move:
  case PlanModifyActivity::moveMultiple: return qtTrId("移动计划");
  case PlanModifyActivity::copy: return qtTrId("复制计划");
  case PlanModifyActivity::add: return qtTrId("加入计划");
  }
  return {};
}

}  // namespace plan_add_date_pop

PlanAddDatePopLogic::PlanAddDatePopLogic(PlanController* plans, MealTimeController* mealTimes, PlanAddRequest request,
                                         PlanAddMemory memory, Telemetry* telemetry, QObject* parent)
    : QObject(parent), m_plans(plans), m_telemetry(telemetry), m_request(std::move(request)), m_memory(std::move(memory)) {
  if (mealTimes)
    for (const MealTimeInfo& meal : mealTimes->mealTimeList()) m_mealTimes << meal.planMealTimeName;
  // Two meals with the same name would give two chips that choose the same string; the first
  // position is kept.
  m_mealTimes.removeDuplicates();
  // A remembered meal time is used even when no meal time bears that name any more.
  m_chosenMealTime = m_memory.lastMealTime ? m_memory.lastMealTime() : std::nullopt;
  if (!m_chosenMealTime && !m_mealTimes.isEmpty()) m_chosenMealTime = m_mealTimes.first();
  // With the system clock, the key is the UTC midnight of the local calendar date: at 01:00 local
  // time on 5 May it is the key of 5 May, even where UTC is still on 4 May.
  m_day = plan_add_date_pop::openingDay(m_memory.lastUserDate ? m_memory.lastUserDate() : std::nullopt,
                                        m_memory.lastSaveDate ? m_memory.lastSaveDate() : std::nullopt,
                                        now(), plan_month::dayKey(now().date()));
}

QDateTime PlanAddDatePopLogic::now() const { return m_memory.now ? m_memory.now() : QDateTime::currentDateTime(); }

// A recipe id that is set but empty counts as no recipe.
bool PlanAddDatePopLogic::noteOffered() const {
  return m_request.noteOption && m_request.mode == PlanModifyActivity::add &&
         m_request.recipeId.value_or(QString()).isEmpty();
}

QString PlanAddDatePopLogic::chosenIso() const { return plan_month::dateOfKey(m_day).toString(Qt::ISODate); }

QString PlanAddDatePopLogic::dayCaption() const {
  return date_util::getPlanDateFormatUtc(QDateTime::fromMSecsSinceEpoch(m_day, Qt::UTC), true);
}

void PlanAddDatePopLogic::chooseMealTime(const QString& name) {
  m_chosenMealTime = name;
  m_noteChosen = false;
  if (m_memory.setLastMealTime) m_memory.setLastMealTime(name);
  Q_EMIT choiceChanged();
}

// Unlike a meal time, the note is not written to the memory, so it does not become the meal time
// of the next opening. m_noteChosen tells it apart from a meal time with the same name.
void PlanAddDatePopLogic::chooseNote() {
  m_chosenMealTime = qtTrId("备注");
  m_noteChosen = true;
  Q_EMIT choiceChanged();
}

// Text that is no ISO date leaves the choice as it was and emits nothing.
void PlanAddDatePopLogic::chooseIso(const QString& iso) {
  const QDate day = QDate::fromString(iso, Qt::ISODate);
  if (!day.isValid()) return;
  m_day = plan_month::dayKey(day);
  Q_EMIT choiceChanged();
}

// An unreadable date, a missing plan holder and a day without entries all give false.
bool PlanAddDatePopLogic::hasMark(const QString& iso) const {
  const QDate day = QDate::fromString(iso, Qt::ISODate);
  if (!m_plans || !day.isValid()) return false;
  const auto& map = m_plans->planMap();
  const auto found = map.find(plan_month::dayKey(day));
  return found != map.end() && plan_month::hasPlanDot(found->second);
}

QVariant PlanAddDatePopLogic::confirm() {
  if (!m_chosenMealTime) return {};
  // Remembered before the store is tried, so the day is kept as the next proposal even when the
  // store fails.
  if (m_memory.setDates) m_memory.setDates(QDateTime::fromMSecsSinceEpoch(m_day, Qt::UTC), now());
  const QString meal = *m_chosenMealTime;
  try {
    switch (m_request.mode) {
    case PlanModifyActivity::move:
      if (!m_plans || !m_request.plan) return {};
      m_plans->moveToPlan(*m_request.plan, m_day, meal);
      return qtTrId("移动成功");
    case PlanModifyActivity::copy:
    case PlanModifyActivity::add: {
      if (!m_plans) return {};
      const QString name = m_request.name.isEmpty() ? qtTrId("未命名") : m_request.name;
      m_plans->addPlanRecipe(m_day, meal, name, m_request.recipeId, m_request.weight, m_request.analyticsSource);
      return m_request.mode == PlanModifyActivity::copy ? qtTrId("复制成功") : qtTrId("添加成功");
    }
    // Nothing is stored here: the connected handler receives day, meal and note flag, and the
    // empty string is still a valid result.
    case PlanModifyActivity::moveMultiple: Q_EMIT planAddDateChanged(m_day, meal, m_noteChosen); return QString();
    }
  } catch (const std::exception& e) {
    // The holder recorded an add's failure; the pop-up stays open for another try.
    if (m_telemetry) m_telemetry->error(u"plan add date pop error"_s, e);
  }
  return {};
}

namespace plan_add_date_picker {

// kit and modulePath are taken by value because the coroutine keeps using its arguments after the
// caller has gone on. logic is a plain pointer, so its owner must keep it alive until the task
// completes.
QCoro::Task<QVariant> showWithKit(QPointer<DialogKit> kit, QString modulePath, QObject* logic) {
  if (!kit) co_return QVariant();
  const QUrl url = AppPage::modulePage(modulePath);
  const QVariantMap properties{{u"logic"_s, QVariant::fromValue<QObject*>(logic)}};
  // The width is read once, at opening. Without a focused window, or at exactly 720, the bottom
  // sheet is used.
  const QWindow* window = QGuiApplication::focusWindow();
  if (window && window->width() > 720) {
    const int route = kit->showMyDialogWidget(url, properties);
    auto closed = kit->waitForRoute(route);
    co_return co_await std::move(closed);
  }
  auto closed = kit->showCupBottomSheetTask(url, properties);
  co_return co_await std::move(closed);
}

// An invalid or null result ends here with neither snack bar nor sync. An empty text skips only
// the snack bar, and an unset callback only its own step.
void afterConfirm(const Ports& services, const QVariant& result, bool sync) {
  if (!result.isValid() || result.isNull()) return;
  const QString snack = result.toString();
  if (!snack.isEmpty() && services.snack) services.snack(snack);
  if (sync && services.startSync) services.startSync();
}

QCoro::Task<void> showModifyPlan(Ports services, PlanAddRequest request,
                                 std::function<void(qint64, QString, bool)> planAddDateChanged) {
  // With an entry: its name (the given one when it has none), recipe and servings.
  if (request.plan) {
    if (!request.plan->recipeName.value_or(QString()).isEmpty()) request.name = *request.plan->recipeName;
    request.recipeId = request.plan->recipeId;
    request.weight = request.plan->weight;
    request.analyticsSource = u"plan"_s;
  }
  // Read before the request is moved into the logic, since the mode is needed again after the
  // pop-up has closed.
  const PlanModifyActivity mode = request.mode;
  // The coroutine frame owns the logic across the await, so the raw pointer given to the pop-up
  // stays valid until the result has arrived.
  auto logic = std::make_unique<PlanAddDatePopLogic>(services.plans.data(), services.mealTimes.data(),
                                                     std::move(request), services.memory, services.telemetry);
  if (planAddDateChanged)
    QObject::connect(logic.get(), &PlanAddDatePopLogic::planAddDateChanged, logic.get(),
                     [planAddDateChanged](qint64 day, const QString& meal, bool note) {
                       planAddDateChanged(day, meal, note);
                     });
  auto shown = services.show ? services.show(logic.get())
                             : showWithKit(services.kit, u"pager/plan_popup/PlanAddDateMonthPop.qml"_s, logic.get());
  const QVariant result = co_await std::move(shown);
  afterConfirm(services, result, mode != PlanModifyActivity::moveMultiple);
}

}  // namespace plan_add_date_picker
