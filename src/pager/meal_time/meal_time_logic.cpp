/*
 * Lets a page edit the session's meal times through MealTimeController, with DialogKit for
 * questions and messages. Adding and renaming check the name first, and failures of the controller
 * calls behind add, rename, remove and move end in saveFailed, which reloads the stored list. The
 * page's list of names is not cached: it is rebuilt from the controller at each read, and
 * namesChanged tells the page when to read again. Both inputs are held as QPointer, so either may
 * be absent or vanish.
 */
#include "pager/meal_time/meal_time_logic.h"

#include "app/i18n/app_translation.h"
#include "base/task/unhandled_task_error.h"

#include <QAbstractItemModel>

using namespace Qt::StringLiterals;

MealTimeLogic::MealTimeLogic(QObject* parent) : QObject(parent) {}

void MealTimeLogic::setMealTimes(MealTimeController* mealTimes) {
  if (m_mealTimes == mealTimes) return;
  // The old model may live on after the switch, and its signals would still raise namesChanged
  // here. When the old controller is already destroyed, m_mealTimes is null and this step is
  // skipped.
  if (m_mealTimes) disconnect(m_mealTimes->mealTimeModel(), nullptr, this, nullptr);
  m_mealTimes = mealTimes;
  if (mealTimes) {
    QAbstractItemModel* model = mealTimes->mealTimeModel();
    connect(model, &QAbstractItemModel::modelReset, this, &MealTimeLogic::namesChanged);
    connect(model, &QAbstractItemModel::rowsInserted, this, &MealTimeLogic::namesChanged);
    connect(model, &QAbstractItemModel::rowsRemoved, this, &MealTimeLogic::namesChanged);
    connect(model, &QAbstractItemModel::dataChanged, this, &MealTimeLogic::namesChanged);
  }
  // The names come from the controller, so swapping it changes both properties even if neither
  // model emits anything.
  Q_EMIT inputsChanged();
  Q_EMIT namesChanged();
}

QStringList MealTimeLogic::names() const {
  QStringList out;
  if (!m_mealTimes) return out;
  for (const MealTimeInfo& m : m_mealTimes->mealTimeList()) out << m.planMealTimeName;
  return out;
}

QString MealTimeLogic::checkNewName(const QString& name, const QStringList& existing) {
  // The first refusal wins, and an empty result means the name is accepted. The size counts UTF-16
  // units: 30 pass, 31 are refused, and a character outside the basic plane, such as many emoji,
  // counts as two.
  if (name.isEmpty()) return qtTrId("内容为空");
  if (name.size() > kMaxNewName) return qtTrId("最大长度为30");
  if (existing.contains(name)) return qtTrId("名称已存在");
  return {};
}

QString MealTimeLogic::checkChangedName(const QString& name, const QStringList& existing) {
  if (name.isEmpty()) return qtTrId("内容为空");
  if (name.size() > kMaxChangedName) return qtTrId("用餐时间最大长度为50");
  if (existing.contains(name)) return qtTrId("名称已存在");
  return {};
}

// Shared end of each failed save. It must run after the failed call, since the list in memory may
// already hold the change that was not stored.
void MealTimeLogic::saveFailed(const std::exception& e) {
  qWarning("meal times: a save failed: %s", e.what());
  // The held list goes back to what is stored, so the page shows only what was saved.
  if (m_mealTimes) m_mealTimes->load();
  Q_EMIT namesChanged();
  if (m_dialogs)
    m_dialogs->showSnackBar(qtTrId("保存失败,请稍后再试"), {{u"snackBarColor"_s, static_cast<int>(SnackBarColor::error)}});
}

void MealTimeLogic::add(const QString& name) {
  // A refused name ends here without a message, so the page has to call checkAdd itself to show
  // the reason.
  if (!m_mealTimes || !checkAdd(name).isEmpty()) return;
  // Held as QPointer because the handle may be deleted elsewhere before the call returns; the
  // closing step below then does nothing.
  QPointer<LoadingDialogHandle> loading;
  if (m_dialogs) {
    loading = m_dialogs->newLoadingHandle();
    loading->setParent(this);
    m_dialogs->showLoadDialog(loading, false);
  }
  bool ok = true;
  try {
    m_mealTimes->addMealTime(name);
  } catch (const std::exception& e) {
    ok = false;
    saveFailed(e);
  }
  // Closed whether the save went through or not.
  if (loading) {
    loading->close();
    loading->deleteLater();
  }
  // The success toast waits until the loading dialog is closed. After a failure ok is false, and
  // saveFailed has already shown its own message.
  if (ok && m_dialogs) m_dialogs->showToastText(qtTrId("创建成功"));
}

void MealTimeLogic::rename(const QString& oldName, const QString& newName, bool withPlans) {
  // The list checked against still contains oldName, so renaming a meal time to its present name
  // is refused as a duplicate.
  if (!m_mealTimes || !checkRename(newName).isEmpty()) return;
  try {
    m_mealTimes->renameMealTime(oldName, newName, withPlans);
  } catch (const std::exception& e) {
    saveFailed(e);
  }
}

void MealTimeLogic::askDelete(int position) {
  const QStringList all = names();
  // canDelete is asked before the question appears, so the user is never asked about the only meal
  // time left.
  if (!m_dialogs || position < 0 || position >= all.size() || !canDelete()) return;
  QPointer<MealTimeLogic> self(this);
  QPointer<DialogKit> kit(m_dialogs);
  const QString name = all.at(position);
  // The lambda captures nothing and takes its values as parameters: parameters are copied into the
  // coroutine's frame and survive the wait, while captures would die with the temporary lambda.
  runDetached([](QPointer<MealTimeLogic> self, QPointer<DialogKit> kit, QString name) -> QCoro::Task<void> {
    QList<DialogKit::Action> actions{
        {qtTrId("取消"), false, false, [kit] { if (kit) kit->closeDialogWith(false); }},
        {qtTrId("删除"), false, true, [kit] { if (kit) kit->closeDialogWith(true); }},
    };
    auto shown = kit->showMyDialogTask(qtTrId("删除"), AppTranslation::fill(qtTrId("是否要删除「%s」"), {name}), actions);
    const QVariant confirmed = co_await std::move(shown);
    if (!self || !confirmed.toBool()) co_return;
    // The list may have changed while the question was open: delete by name.
    const int at = static_cast<int>(self->names().indexOf(name));
    // With a, b, c and position 1, the question is about b. If a vanishes meanwhile, b is found at
    // 0 and that position is removed; if b itself is gone, indexOf gives -1 and nothing happens.
    if (at >= 0) self->remove(at);
  }(self, kit, name));
}

void MealTimeLogic::remove(int position) {
  // Checked again here because the list may have shrunk to one entry while the question was open,
  // and because the page can call this directly.
  if (!m_mealTimes || !canDelete()) return;
  try {
    m_mealTimes->delMealTime(position);
  } catch (const std::exception& e) {
    saveFailed(e);
  }
}

void MealTimeLogic::move(int from, int to) {
  if (!m_mealTimes) return;
  // A reference to the controller's own list: the reordering below takes effect in memory before
  // it is saved, which is why a failure needs the reload in saveFailed.
  QList<MealTimeInfo>& list = m_mealTimes->mealTimeList();
  if (from < 0 || from >= list.size() || to < 0 || to >= list.size() || from == to) return;
  // The entry is taken out first, so "to" is its final position. Moving 0 to 2 in a, b, c leaves
  // b, c, and inserting at 2 gives b, c, a.
  MealTimeInfo moved = list.takeAt(from);
  // Any renumbering comes before the new index is computed, because that index is derived from the
  // list as it stands then.
  if (SortInfo::isNeedResortList(list)) SortInfo::resortList(list);
  moved.index = SortInfo::getInsertSortIndexList(list, to);
  list.insert(to, moved);
  try {
    m_mealTimes->updateTimeSort();
  } catch (const std::exception& e) {
    saveFailed(e);
  }
}
