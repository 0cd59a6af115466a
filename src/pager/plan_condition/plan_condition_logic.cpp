/*
 * Runs the rule list with its date picker and starts the generation of a plan. updateErrorState()
 * queries how many recipes each ticked rule matches and keeps the counts in m_matched by uid;
 * rebuildRows() turns rules and counts into rows with their problem texts. generate() relies on
 * those same counts to refuse rules with problems, so they must be refreshed after a rule changes.
 * It then loads a PlanConditionToPlanState for the picked dates and opens the result page with it.
 */
#include "pager/plan_condition/plan_condition_logic.h"

#include "app/navigation/app_page.h"
#include "base/task/unhandled_task_error.h"
#include "base/util/date_util.h"

#include <QTimeZone>
#include <QtDebug>

using namespace Qt::StringLiterals;

namespace plan_condition {

// Today is not included: on 30 January this gives 31 January, 1 and 2 February.
QList<QDate> defaultDates(QDate today) { return {today.addDays(1), today.addDays(2), today.addDays(3)}; }

QString chipText(QDate date) {
  // Both numbers are padded to two digits, so 7 March becomes "03-07".
  return QStringLiteral("%1-%2").arg(date.month(), 2, 10, QChar(u'0')).arg(date.day(), 2, 10, QChar(u'0'));
}

// One line for each problem, and an empty text when the rule is usable. With a count of 5 and 3
// matches the last line appears with 5 put in for %s.
QString checkConditionText(const PlanConditionInfo& rule, qsizetype matchCount) {
  QStringList lines;
  if (!rule.mealTimeName || rule.mealTimeName->isEmpty()) lines << qtTrId("未选用餐时间");
  if (rule.expression.isEmpty()) lines << qtTrId("未选匹配规则");
  if (matchCount < rule.count)
    lines << qtTrId("菜谱数量不足，至少需要%s个菜谱").replace(u"%s"_s, QString::number(rule.count));
  return lines.join(u'\n');
}

QList<QDate> toggled(QList<QDate> dates, QDate day) {
  // Removing a day leaves the others in order, so only the adding path has to sort.
  if (dates.removeAll(day) > 0) return dates;
  dates << day;
  std::sort(dates.begin(), dates.end());
  return dates;
}

QList<qint64> dayKeys(const QList<QDate>& dates) {
  QList<qint64> keys;
  // Midnight in UTC makes the key independent of the device's time zone: 2 January 1970 is
  // 86400000 everywhere.
  for (const QDate d : dates) keys << QDateTime(d, QTime(0, 0), QTimeZone::utc()).toMSecsSinceEpoch();
  std::sort(keys.begin(), keys.end());
  return keys;
}

QList<QDate> monthGrid(QDate month) {
  const QDate first(month.year(), month.month(), 1);
  // Qt numbers Monday 1 to Sunday 7, so the remainder makes Sunday 0 and each week starts on
  // Sunday. 1 May 2024 is a Wednesday, so the grid starts three days earlier, on 28 April; 31 May
  // is a Friday, so it ends on 1 June, which makes 35 cells.
  const QDate start = first.addDays(-(first.dayOfWeek() % 7));
  const QDate last = first.addDays(first.daysInMonth() - 1);
  const QDate end = last.addDays(6 - last.dayOfWeek() % 7);
  QList<QDate> cells;
  for (QDate d = start; d <= end; d = d.addDays(1)) cells << d;
  return cells;
}

// Page 0 is January 2020 and page 14 is March 2021; pageOfMonth() is the inverse. The page must
// not be negative, which is why the callers clamp it.
QDate monthOfPage(int page) { return {2020 + page / 12, page % 12 + 1, 1}; }

int pageOfMonth(QDate month) { return (month.year() - 2020) * 12 + month.month() - 1; }

}  // namespace plan_condition

ConditionRowModel::ConditionRowModel(QObject* parent)
    : ValueListModel<ConditionRow>({{"uid", [](const ConditionRow& r) { return QVariant(r.uid); }},
                                    {"name", [](const ConditionRow& r) { return QVariant(r.name); }},
                                    {"isOpen", [](const ConditionRow& r) { return QVariant(r.isOpen); }},
                                    {"chips", [](const ConditionRow& r) { return QVariant(r.chips); }},
                                    {"problems", [](const ConditionRow& r) { return QVariant(r.problems); }}},
                                   parent) {}

PlanConditionLogic::PlanConditionLogic(QObject* parent) : QObject(parent), m_today(QDate::currentDate()) {
  m_dates = plan_condition::defaultDates(m_today);
}

void PlanConditionLogic::setPlanConditions(PlanConditionController* conditions) {
  if (m_conditions == conditions) return;
  // Without this the former controller would go on triggering checks and rebuilds here.
  if (m_conditions) disconnect(m_conditions, nullptr, this, nullptr);
  m_conditions = conditions;
  if (m_conditions) {
    // A new pager state runs the match queries again, while a model reset only rebuilds the rows
    // from the counts already held.
    connect(m_conditions, &PlanConditionController::pagerStateChanged, this, [this] { updateErrorState(); });
    connect(m_conditions->conditionModel(), &QAbstractItemModel::modelReset, this, &PlanConditionLogic::rebuildRows);
  }
  Q_EMIT inputsChanged();
  onInit();
}

void PlanConditionLogic::setDialogKit(DialogKit* kit) {
  if (m_kit == kit) return;
  m_kit = kit;
  Q_EMIT inputsChanged();
}

void PlanConditionLogic::setToday(QDate today) {
  m_today = today;
  // Also puts the default dates back, so days picked before are lost.
  onInit();
}

void PlanConditionLogic::onInit() {
  m_dates = plan_condition::defaultDates(m_today);
  Q_EMIT datesChanged();
  updateErrorState();
}

QVariantList PlanConditionLogic::selectedDatesForQml() const {
  QVariantList out;
  for (const QDate d : m_dates) out << QVariant(d);
  return out;
}

QStringList PlanConditionLogic::dateChips() const {
  QStringList out;
  for (const QDate d : m_dates) out << plan_condition::chipText(d);
  return out;
}

bool PlanConditionLogic::canGenerate() const {
  return m_conditions && !m_conditions->openPlanConditionInfoList().isEmpty();
}

int PlanConditionLogic::pagerState() const {
  // Without a controller the page counts as still loading.
  return m_conditions ? int(m_conditions->pagerState()) : int(PagerState::loading);
}

void PlanConditionLogic::toggleDate(QDate day) {
  if (!day.isValid()) return;
  m_dates = plan_condition::toggled(m_dates, day);
  Q_EMIT datesChanged();
}

bool PlanConditionLogic::isDateSelected(QDate day) const { return m_dates.contains(day); }

QVariantList PlanConditionLogic::monthCells(int page) const {
  const QDate month = plan_condition::monthOfPage(std::max(0, page));
  QVariantList out;
  for (const QDate d : plan_condition::monthGrid(month))
    out << QVariantMap{{u"julian"_s, d.toJulianDay()},
                       {u"day"_s, d.day()},
                       {u"inMonth"_s, d.month() == month.month()},
                       {u"isToday"_s, d == m_today}};
  return out;
}

QString PlanConditionLogic::monthTitle(int page, const QString& locale) const {
  return date_util::monthTitle(plan_condition::monthOfPage(std::max(0, page)), locale);
}

// Points into the controller's list, so it is good only until that list changes.
PlanConditionInfo* PlanConditionLogic::find(const QString& uid) {
  if (!m_conditions) return nullptr;
  for (auto& r : m_conditions->planConditionInfoList())
    if (r.uid == uid) return &r;
  return nullptr;
}

// An empty uid checks every rule, a given one only that rule. The rows are rebuilt in both cases.
void PlanConditionLogic::updateErrorState(const QString& uid) {
  if (!m_conditions) return;
  for (auto& rule : m_conditions->planConditionInfoList()) {
    if (!uid.isEmpty() && rule.uid != uid) continue;
    // Rules that are not ticked are never examined.
    if (rule.isOpen != 1) {
      // Drops the old count so that it can't be used if the rule is ticked again; it has to be
      // queried anew.
      m_matched.remove(rule.uid);
      continue;
    }
    // Stays 0 when the query fails, so a rule that needs recipes is then reported as having too
    // few and blocks generate().
    qsizetype matched = 0;
    try {
      matched = rule.expression.isEmpty() ? 0 : m_conditions->queryMatchConditionListRecipe(rule).size();
    } catch (const std::runtime_error& e) {
      qWarning() << "condition check failed:" << e.what();
    }
    m_matched.insert(rule.uid, matched);
  }
  rebuildRows();
}

QString PlanConditionLogic::problemsOf(const PlanConditionInfo& rule) const {
  const auto it = m_matched.constFind(rule.uid);
  // A rule that isn't ticked or hasn't been checked yet shows no problem.
  if (rule.isOpen != 1 || it == m_matched.cend()) return {};
  return plan_condition::checkConditionText(rule, *it);
}

void PlanConditionLogic::rebuildRows() {
  QList<ConditionRow> rows;
  if (m_conditions) {
    for (const auto& rule : m_conditions->planConditionInfoList()) {
      ConditionRow row;
      row.uid = rule.uid;
      row.name = rule.name.value_or(QString());
      row.isOpen = rule.isOpen == 1;
      for (const auto& term : rule.expression)
        row.chips << QVariantMap{{u"text"_s, term.showName.value_or(QString())}, {u"kind"_s, term.i}};
      row.problems = problemsOf(rule);
      rows << row;
    }
  }
  m_rows.setRows(rows);
  Q_EMIT rowsChanged();
}

void PlanConditionLogic::changeIsOpen(const QString& uid, bool open) {
  PlanConditionInfo* rule = find(uid);
  if (!rule) return;
  // Changed in the list itself before storing, so the tick stays in memory even if the store
  // fails.
  rule->isOpen = open ? 1 : 0;
  try {
    m_conditions->updateBean(*rule);
  } catch (const std::runtime_error& e) {
    qWarning() << "condition store failed:" << e.what();
  }
  // Only this rule can have changed, so the others keep their counts and aren't queried again.
  updateErrorState(uid);
}

void PlanConditionLogic::toggleEdit() {
  m_isEdit = !m_isEdit;
  Q_EMIT isEditChanged();
  if (!m_conditions) return;
  try {
    // Runs on entering edit mode as well as on leaving it; leaving is when the order made by
    // moveCondition() gets stored.
    m_conditions->checkSortAndSave();
  } catch (const std::runtime_error& e) {
    qWarning() << "condition order store failed:" << e.what();
  }
}

void PlanConditionLogic::removeCondition(const QString& uid) {
  PlanConditionInfo* rule = find(uid);
  if (!rule) return;
  // A copy, because the pointer leads into the list that the removal works on.
  const PlanConditionInfo copy = *rule;
  try {
    m_conditions->removeBean(copy);
  } catch (const std::runtime_error& e) {
    qWarning() << "condition delete failed:" << e.what();
  }
  m_matched.remove(uid);
  // With no rule left there is nothing to edit, so edit mode ends by itself.
  if (m_conditions->planConditionInfoList().isEmpty() && m_isEdit) {
    m_isEdit = false;
    Q_EMIT isEditChanged();
  }
  rebuildRows();
}

void PlanConditionLogic::moveCondition(const QString& draggedUid, const QString& overUid) {
  if (!m_conditions || draggedUid == overUid) return;
  auto& list = m_conditions->planConditionInfoList();
  qsizetype from = -1, to = -1;
  for (qsizetype i = 0; i < list.size(); ++i) {
    if (list[i].uid == draggedUid) from = i;
    if (list[i].uid == overUid) to = i;
  }
  if (from < 0 || to < 0) return;
  // The dragged rule takes the index of the one it is over: in A, B, C, dragging A over C gives B,
  // C, A. Nothing is stored here.
  list.move(from, to);
  m_conditions->refreshList();
}

void PlanConditionLogic::openEditor(const QString& uid) { runDetached(editAndRecheck(uid)); }

// The uid is taken by value because the coroutine goes on after openEditor() has returned, when a
// reference could be dangling.
QCoro::Task<void> PlanConditionLogic::editAndRecheck(QString uid) {
  if (!m_navigator) co_return;
  QPointer<PlanConditionLogic> self(this);
  QVariantMap properties;
  if (!uid.isEmpty()) properties.insert(u"conditionUid"_s, uid);
  auto shown = m_navigator->push(AppPage::modulePage(u"pager/plan_condition/CreateConditionPage.qml"_s), properties);
  co_await std::move(shown);
  // The logic may have been destroyed while the editor page was open, so no member may be touched
  // before this check.
  if (!self || !m_conditions) co_return;
  m_conditions->refreshList();
  // After adding a rule the uid is empty, so all rules are checked, the new one among them.
  updateErrorState(uid);
}

void PlanConditionLogic::addConditionOnClick() { openEditor({}); }

void PlanConditionLogic::openCondition(const QString& uid) { openEditor(uid); }

void PlanConditionLogic::showDateSheet() {
  if (!m_kit) return;
  m_kit->showCupBottomSheet(AppPage::modulePage(u"pager/plan_condition/PlanConditionDateSheet.qml"_s),
                            {{u"logic"_s, QVariant::fromValue<QObject*>(this)}});
}

void PlanConditionLogic::snack(const QString& text, double seconds, bool error) {
  // Kept even without a dialog kit to show it.
  m_lastMessage = text;
  if (!m_kit) return;
  QVariantMap options;
  if (error) options.insert(u"snackBarColor"_s, 0);
  // Zero or a negative value leaves the duration out of the options.
  if (seconds > 0) options.insert(u"duration"_s, seconds);
  m_kit->showSnackBar(text, options);
}

void PlanConditionLogic::nextToOnClick() { runDetached(generate()); }

QCoro::Task<void> PlanConditionLogic::generate() {
  if (m_generating || !m_conditions) co_return;
  if (m_dates.isEmpty()) {
    snack(qtTrId("生成日期为空"));
    co_return;
  }
  const QList<PlanConditionInfo> open = m_conditions->openPlanConditionInfoList();
  if (open.isEmpty()) {
    snack(qtTrId("请先勾选最少一条自动化条件"), 2.0);
    co_return;
  }
  // Uses the counts from the last updateErrorState() and runs no queries of its own.
  for (const auto& rule : open) {
    if (!problemsOf(rule).isEmpty()) {
      snack(qtTrId("需要先解决错误"), 2.0);
      co_return;
    }
  }
  // Set before the first suspension, so a second tap during loading returns at the top.
  m_generating = true;
  QPointer<PlanConditionLogic> self(this);
  QPointer<LoadingDialogHandle> handle = m_kit ? m_kit->newLoadingHandle() : nullptr;
  if (m_kit) runDetached(m_kit->showLoadDialogTask(handle, true));
  // The state of the previous run is deleted from the event loop, not in the middle of this call.
  if (m_state) m_state->deleteLater();
  std::unique_ptr<IPlanConditionSource> source =
      m_sourceFactory ? m_sourceFactory() : std::make_unique<HolderPlanConditionSource>(m_conditions);
  // Owned by this logic as its parent, so the result page's pointer is good only while the logic
  // lives and no newer run has replaced the state.
  auto* state = new PlanConditionToPlanState(std::move(source), addTimesUtc(), m_seed, this);
  m_state = state;
  bool failed = false;
  try {
    auto loading = state->load();
    co_await std::move(loading);
  } catch (const std::exception& e) {
    qWarning().noquote() << "plan generation failed:" << e.what();
    failed = true;
  }
  // Closed before the check below, so the loading dialog goes away even if this logic was
  // destroyed meanwhile.
  if (handle) handle->close();
  if (!self) co_return;
  // Cleared on success and failure alike; otherwise no further run could start.
  m_generating = false;
  if (failed) {
    snack(qtTrId("生成数据错误"), -1, false);
    co_return;
  }
  if (m_navigator)
    m_navigator->openPage(AppPage::modulePage(u"pager/plan_condition/PlanConditionToPlanPage.qml"_s),
                          {{u"generation"_s, QVariant::fromValue<QObject*>(state)}});
}
