#pragma once

#include "data/info/experience_info.h"
#include "data/info/graphic_info.h"
#include "data/info/plan_info.h"
#include "data/info/record_stamps.h"

#include <QCoro/QCoroTask>
#include <QPointer>
#include <QString>

#include <functional>
#include <optional>

class PlanController;
class RecipeController;

// The four ways into the record and remark editor, and what their results store.
namespace experience_dialog {

// What the editor page is opened with.
struct EditorRequest {
  QString title;
  QString hintText;
  QString actionText;
  GraphicInfo info;
  bool deletesWhenEmpty = false;
};

// Pushes the editor page; its content when the action was pressed, none when left by back.
using OpenEditor = std::function<QCoro::Task<std::optional<GraphicInfo>>(EditorRequest)>;
// An overlay snack bar that outlives the page (shown after 800 ms).
using ShowSnack = std::function<void(const QString& text)>;
// Asks for an automatic sync without waiting for it.
using RequestSync = std::function<void()>;

// What a new record and a changed one are stamped with (its uid, time and usn; the time of
// the change); none: the editor does not open, as nothing it gave could be stored.
using Stamps = std::function<RecordStamps*()>;
struct Ports {
  OpenEditor openEditor;
  ShowSnack showSnack;
  RequestSync requestSync;
  Stamps stamps;
};

// A new record, not stored (the caller stores it); none when left by back.
QCoro::Task<std::optional<ExperienceInfo>> showNewExperienceDialog(Ports services, QString recipeId);
// The changed record, stored and followed by a sync; none when unchanged, left by back, or gone.
QCoro::Task<std::optional<ExperienceInfo>> showUpdateExperienceDialog(Ports services, RecipeController& recipes,
                                                                      ExperienceInfo record);
// The plan holder may go (a sign-out) while the editor is open: it is checked after it.
QCoro::Task<void> showAddPlanRemarkDialog(Ports services, QPointer<PlanController> plans, qint64 day);
// Deletes the remark when emptied of text and pictures, stores it when changed.
// Works on a copy of the entry: the holder's map may be rebuilt (a sync) while the editor is open.
QCoro::Task<void> showUpdatePlanRemarkDialog(Ports services, QPointer<PlanController> plans, PlanInfo plan);

}  // namespace experience_dialog
