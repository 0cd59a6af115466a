/*
 * Lists the broken picture references found by the repair controller and runs the page's actions
 * on them: view, remove and sync. open() attaches the controller and takes its service; from then
 * on that service tells whether the page's session is still the current one. Controller signals
 * lead to rebuild, which refills the model or empties it when the session is gone. The actions are
 * coroutines sharing one busy flag, and after each wait they check that the page still exists
 * before touching it. Viewing and removing end with a rescan through finishAction, syncing does
 * not.
 */
#include "pager/image_repair/image_repair_page_logic.h"

#include "app/navigation/app_page.h"
#include "base/task/unhandled_task_error.h"
#include "data/db/my_database.h"
#include "data/db/plan_dao.h"
#include "data/db/recipe_dao.h"
#include "functionality/image/image_repair_text.h"

using namespace Qt::StringLiterals;

ImageRepairListModel::ImageRepairListModel(QObject* parent)
    : ValueListModel<ImageRepairRow>(
          {
              {"title", [](const ImageRepairRow& r) { return QVariant(r.title); }},
              {"location", [](const ImageRepairRow& r) { return QVariant(r.location); }},
              {"reason", [](const ImageRepairRow& r) { return QVariant(r.reason); }},
              {"canView", [](const ImageRepairRow& r) { return QVariant(r.canView); }},
              {"viewsPlan", [](const ImageRepairRow& r) { return QVariant(r.viewsPlan); }},
              {"kind", [](const ImageRepairRow& r) { return QVariant(brokenImageKindName(r.reference.kind)); }},
          },
          parent) {}

ImageRepairRow ImageRepairListModel::rowOf(const BrokenImageReference& reference) {
  ImageRepairRow row;
  row.reference = reference;
  row.title = reference.title.isEmpty() ? qtTrId("未命名") : reference.title;
  row.location = imageRepairLocation(reference);
  row.reason = imageRepairReason(reference.reason);
  // The recipe wins when a reference has both, in the same order as viewTask. With only a plan
  // time both flags are true; with neither, both are false and there is nothing to open.
  row.viewsPlan = !reference.recipeId && reference.planTimeUtc;
  row.canView = reference.recipeId || reference.planTimeUtc;
  return row;
}

ImageRepairPageLogic::ImageRepairPageLogic(QObject* parent)
    : QObject(parent), m_model(new ImageRepairListModel(this)) {}

ImageRepairPageLogic::~ImageRepairPageLogic() = default;

void ImageRepairPageLogic::setController(ImageRepairController* controller) {
  if (m_controller == controller) return;
  for (const auto& c : std::as_const(m_connections)) disconnect(c);
  m_connections.clear();
  m_controller = controller;
  // Without a service isCurrent is false, so the old controller's rows cannot be acted on before
  // open() binds the new one.
  m_service.reset();
  if (m_controller) {
    // One slot serves all four, since rebuild also emits stateChanged, which the scanning, failed
    // and current properties listen to.
    for (auto signal : {&ImageRepairController::brokenReferencesChanged, &ImageRepairController::isScanningChanged,
                        &ImageRepairController::isScanFailedChanged, &ImageRepairController::sessionVersionChanged})
      m_connections << connect(m_controller, signal, this, &ImageRepairPageLogic::rebuild);
  }
  Q_EMIT inputsChanged();
  // open() may have been called before a controller was set; it then only noted the fact, and the
  // binding is made up for here.
  if (m_opened) open();
  rebuild();
}

bool ImageRepairPageLogic::isCurrent() const { return m_controller && m_service && m_service->isCurrent(); }

void ImageRepairPageLogic::rebuild() {
  QList<ImageRepairRow> rows;
  // When the session is gone the rows stay empty, which clears the list.
  if (isCurrent()) {
    for (const BrokenImageReference& reference : m_controller->brokenReferences())
      rows << ImageRepairListModel::rowOf(reference);
  }
  // Rows that stay keep their delegates: a rescan after a removal leaves the list where it was.
  m_model->updateRows(std::move(rows), [](const ImageRepairRow& a, const ImageRepairRow& b) {
    // Texts are left out of the identity, so a changed title or reason updates its row in place.
    // Two broken pictures of one recipe still differ by index or path.
    return a.reference.kind == b.reference.kind && a.reference.uid == b.reference.uid &&
           a.reference.index == b.reference.index && a.reference.path == b.reference.path;
  });
  Q_EMIT stateChanged();
}

void ImageRepairPageLogic::setBusy(bool busy) {
  if (m_busy == busy) return;
  m_busy = busy;
  Q_EMIT stateChanged();
}

void ImageRepairPageLogic::message(const QString& text) {
  if (m_dialogs) m_dialogs->showSnackBar(text);
}

void ImageRepairPageLogic::open() {
  m_opened = true;
  if (!m_controller) return;
  // Attaching comes first, so that the service taken next belongs to the session now open.
  m_controller->attach();
  m_service = m_controller->service();
  // Shows the references already known while the rescan is still running.
  rebuild();
  refresh();
}

void ImageRepairPageLogic::refresh() {
  if (!m_controller || m_busy) return;
  runDetached(m_controller->refresh());
}

namespace {
// Returns a copy, because a rebuild can replace the rows while the action is waiting. A row
// outside the list gives nothing, and the action is not started.
std::optional<BrokenImageReference> referenceAt(const ImageRepairListModel* model, int row) {
  if (row < 0 || row >= model->rows().size()) return std::nullopt;
  return model->rows().at(row).reference;
}
}  // namespace

void ImageRepairPageLogic::view(int row) {
  if (auto reference = referenceAt(m_model, row)) runDetached(viewTask(*reference));
}

void ImageRepairPageLogic::removeImage(int row) {
  if (auto reference = referenceAt(m_model, row)) runDetached(removeTask(*reference));
}

void ImageRepairPageLogic::sync() { runDetached(syncTask()); }

// Ends every action: a rescan keeps the list true to the database, then busy goes. The page
// may be gone by then; the caller holds it by a QPointer.
QCoro::Task<void> ImageRepairPageLogic::finishAction() {
  QPointer<ImageRepairPageLogic> self = this;
  if (isCurrent()) {
    // The controller is called directly because this page's own refresh() refuses while busy. Busy
    // stays set during the rescan, so no second action can start on rows about to change.
    auto again = m_controller->refresh();
    co_await std::move(again);
  }
  if (self) self->setBusy(false);
}

// The reference is taken by value so that the coroutine's frame owns it across every wait.
QCoro::Task<void> ImageRepairPageLogic::viewTask(BrokenImageReference reference) {
  if (!isCurrent() || m_busy) co_return;
  QPointer<ImageRepairPageLogic> self = this;
  setBusy(true);
  bool failed = false;
  try {
    MyDatabase& db = m_service->database();
    if (reference.recipeId) {
      // Read afresh, since the recipe may have been deleted after the scan; then only a message is
      // shown.
      const std::optional<RecipeInfo> recipe = db.recipeDao().queryBean(*reference.recipeId);
      if (isCurrent()) {
        if (!recipe) {
          message(qtTrId("imageRepair_changed"));
        } else if (m_navigator) {
          auto shown = m_navigator->push(AppPage::recipeDetailsPage(), AppPage::recipeDetailsArguments(recipe->uid));
          co_await std::move(shown);
        }
      }
    } else if (reference.planTimeUtc) {
      // The plan time only tells that this is a plan; the record itself is found by uid.
      const std::optional<PlanInfo> plan = db.planDao().queryBean(reference.uid);
      if (isCurrent()) {
        if (!plan) {
          message(qtTrId("imageRepair_changed"));
        } else if (m_navigator) {
          auto shown = m_navigator->pushNamed(u"/plan_details"_s, {{u"uid"_s, plan->uid},
                                                                    {u"planTimeUtc"_s, plan->planTimeUtc},
                                                                    {u"mealTimeName"_s, plan->mealTimeName.value_or(QString())}});
          co_await std::move(shown);
        }
      }
    }
  } catch (const std::exception&) {
    // Only noted here, because the page may be gone after a wait and must be checked before the
    // message is shown.
    failed = true;
  }
  if (!self) co_return;
  if (failed && isCurrent()) message(qtTrId("imageRepair_failed"));
  auto finish = finishAction();
  co_await std::move(finish);
}

QCoro::Task<bool> ImageRepairPageLogic::askRemove(const BrokenImageReference& reference) {
  QPointer<DialogKit> kit = m_dialogs;
  if (!kit) co_return false;
  const ImageRepairRow row = ImageRepairListModel::rowOf(reference);
  const int route = kit->showMyDialogWidget(AppPage::modulePage(u"pager/image_repair/ImageRepairRemoveContent.qml"_s),
                                            {{u"title"_s, row.title}, {u"location"_s, row.location}});
  // A negative route means there is no dialog to wait for, which counts as a no.
  if (route < 0) co_return false;
  auto closed = kit->waitForRoute(route);
  const QVariant answer = co_await std::move(closed);
  // Only a boolean true is a yes; a dialog closed without an answer gives another type and removes
  // nothing.
  co_return answer.typeId() == QMetaType::Bool && answer.toBool();
}

// Brings the open recipe or plan holder in line after a repair, with values read back from the
// database. Other kinds, or a holder that is not set, are left alone.
void ImageRepairPageLogic::refreshHolders(const BrokenImageReference& reference) {
  MyDatabase& db = m_service->database();
  if (reference.kind == BrokenImageReference::Kind::cover && m_recipes) {
    const std::optional<RecipeInfo> recipe = db.recipeDao().queryBean(reference.uid);
    if (isCurrent() && recipe) m_recipes->refreshCoverFromDatabase(reference.uid, recipe->coverUri.value_or(QString()));
  } else if (reference.kind == BrokenImageReference::Kind::plan && m_plans) {
    const std::optional<PlanInfo> plan = db.planDao().queryBean(reference.uid);
    if (isCurrent() && plan) m_plans->refreshImagesFromDatabase(*plan);
  }
}

QCoro::Task<void> ImageRepairPageLogic::removeTask(BrokenImageReference reference) {
  if (!isCurrent() || m_busy) co_return;
  // Asked before the question, to spare the user a pointless one, and again after it, because
  // writing may have become impossible while the dialog was open.
  if (!m_service->canWrite()) {
    message(qtTrId("imageRepair_busy"));
    co_return;
  }
  QPointer<ImageRepairPageLogic> self = this;
  // A share of its own keeps the service alive during the write, even if the page goes or changes
  // its controller.
  const std::shared_ptr<ImageRepairService> service = m_service;
  setBusy(true);
  // Stays empty after a no or a successful removal, so those end without a message.
  std::optional<QString> outcome;
  try {
    auto ask = askRemove(reference);
    const bool yes = co_await std::move(ask);
    // self is tested first, since isCurrent reads members of a page that may be gone.
    if (self && yes && isCurrent()) {
      if (!service->canWrite()) {
        outcome = qtTrId("imageRepair_busy");
      } else {
        auto write = service->repair(reference);
        co_await std::move(write);
        if (self && isCurrent()) refreshHolders(reference);
      }
    }
  } catch (const ImageRepairChanged&) {
    outcome = qtTrId("imageRepair_changed");
  } catch (const std::exception&) {
    outcome = qtTrId("imageRepair_failed");
  }
  if (!self) co_return;
  if (outcome && isCurrent()) message(*outcome);
  auto finish = finishAction();
  co_await std::move(finish);
}

QCoro::Task<void> ImageRepairPageLogic::syncTask() {
  if (!isCurrent() || m_busy || !m_user) co_return;
  QPointer<ImageRepairPageLogic> self = this;
  QPointer<UserController> user = m_user;
  setBusy(true);
  try {
    auto pass = user->sync(true);
    co_await std::move(pass);
  } catch (const std::exception&) {
    // The sync reports its own failure in the sync status.
  }
  // Reached after success and failure alike, so a failed sync cannot leave the page busy.
  if (self) self->setBusy(false);
}
