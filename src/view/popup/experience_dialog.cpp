/*
 * Each dialog here is a coroutine that opens the editor through the ports, waits for it to close,
 * and then turns the returned text and pictures into a record or a stored change. The two update
 * dialogs first read the stored entry by its uid, so the editor starts from what is stored and not
 * from the caller's copy. The stamps are fetched anew after the wait, since a pointer taken before
 * it may no longer hold.
 */
#include "experience_dialog.h"

#include "controller/plan_controller.h"
#include "controller/recipe_controller.h"
#include "edit_graphic_logic.h"

#include <QCoreApplication>

namespace experience_dialog {

namespace {
QString recordHint() { return qtTrId("可以记录一些菜谱相关的内容"); }
// Null stands both for an unset callback and for one that has no stamps at the moment, so callers
// need a single test.
RecordStamps* stampsOf(const Ports& services) { return services.stamps ? services.stamps() : nullptr; }
}  // namespace

QCoro::Task<std::optional<ExperienceInfo>> showNewExperienceDialog(Ports services, QString recipeId) {
  if (!stampsOf(services)) co_return std::nullopt;
  auto opened = services.openEditor({qtTrId("添加记录"), recordHint(), qtTrId("添加"), {}, false});
  const std::optional<GraphicInfo> result = co_await std::move(opened);
  RecordStamps* stamps = stampsOf(services);
  if (!result || !stamps) co_return std::nullopt;
  co_return stamps->newExperience(recipeId, result->text, result->imageList);
}

// recipes is a plain reference used again after the wait, so the caller must keep the controller
// alive until the task ends; the plan dialogs take a QPointer instead.
QCoro::Task<std::optional<ExperienceInfo>> showUpdateExperienceDialog(Ports services, RecipeController& recipes,
                                                                      ExperienceInfo record) {
  if (!stampsOf(services)) co_return std::nullopt;
  const std::optional<ExperienceInfo> stored = recipes.getExp(record.uid);
  if (!stored) {
    if (services.showSnack) services.showSnack(qtTrId("没找到记录，请从新打开菜谱后重试"));
    co_return std::nullopt;
  }
  GraphicInfo info{stored->content.value_or(QString()), stored->imageUris.value_or(QStringList())};
  auto opened = services.openEditor({qtTrId("更新记录"), recordHint(), qtTrId("更新"), info, false});
  const std::optional<GraphicInfo> result = co_await std::move(opened);
  RecordStamps* stamps = stampsOf(services);
  if (!result || !stamps) co_return std::nullopt;
  std::optional<ExperienceInfo> changed = updatedExperience(*stored, *result, stamps->now());
  if (!changed) co_return std::nullopt;
  recipes.updateExp(*changed);
  if (services.requestSync) services.requestSync();
  co_return changed;
}

QCoro::Task<void> showAddPlanRemarkDialog(Ports services, QPointer<PlanController> plans, qint64 day) {
  auto opened = services.openEditor({qtTrId("添加备注"), {}, qtTrId("添加"), {}, false});
  const std::optional<GraphicInfo> result = co_await std::move(opened);
  if (!result || !plans) co_return;
  plans->addNote(day, result->text, result->imageList);
}

QCoro::Task<void> showUpdatePlanRemarkDialog(Ports services, QPointer<PlanController> plans, PlanInfo plan) {
  if (!plans || !stampsOf(services)) co_return;
  const std::optional<PlanInfo> stored = plans->getPlan(plan.uid);
  if (!stored) {
    if (services.showSnack) services.showSnack(qtTrId("没找到备注，请从重启APP后重试"));
    co_return;
  }
  // plan is a by-value parameter held in the coroutine frame, so refreshing it leaves the caller's
  // entry alone and it stays valid across the wait.
  stored->copyTo(plan);
  GraphicInfo info{plan.note.value_or(QString()), plan.image.value_or(QStringList())};
  // The final true is deletesWhenEmpty; the other three dialogs pass false.
  auto opened = services.openEditor({qtTrId("更新备注"), {}, qtTrId("更新"), info, true});
  const std::optional<GraphicInfo> result = co_await std::move(opened);
  RecordStamps* stamps = stampsOf(services);
  if (!result || !plans || !stamps) co_return;
  // Only the update case takes a new time, and applyRemark must fill plan before updatePlan hands
  // it over.
  switch (remarkOutcome(plan, *result)) {
  case RemarkOutcome::remove: plans->delPlan(plan); break;
  case RemarkOutcome::nothing: break;
  case RemarkOutcome::update:
    applyRemark(plan, *result, stamps->now());
    plans->updatePlan(plan);
    break;
  }
}

}  // namespace experience_dialog
