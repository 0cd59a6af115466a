/*
 * Keeps an editor's text and picture list in one GraphicInfo and works out what the result changes
 * in a stored record or plan entry. Edits go into m_info and emit changed, which the constructor
 * connects to holdShownPictures, so the image holds follow the list without the setters handling
 * them. Drag state has a signal of its own and touches the list only when a drop removes a
 * picture. The functions in experience_dialog share no state with the class and work purely on
 * their arguments.
 */
#include "edit_graphic_logic.h"

#include "functionality/image/image_cleanup.h"

#include "base/task/unhandled_task_error.h"
#include "base/time/micro_time.h"

#include <QPointer>

#include <algorithm>

using namespace Qt::StringLiterals;

EditGraphicLogic::EditGraphicLogic(QObject* parent) : QObject(parent) {
  connect(this, &EditGraphicLogic::changed, this, &EditGraphicLogic::holdShownPictures);
}

EditGraphicLogic::~EditGraphicLogic() {
  // Each name in m_held stands for one hold taken by this object, so releasing them here balances
  // the count.
  for (const QString& name : std::as_const(m_held)) EditorImageHolds::release(name);
}

// Takes and releases only the difference to the last call. With a and b held and b and c shown, c
// is held, a is released and b is left alone. The set makes a picture that appears twice count as
// one hold, kept until its last copy leaves the list.
void EditGraphicLogic::holdShownPictures() {
  const QSet<QString> shown(m_info.imageList.begin(), m_info.imageList.end());
  for (const QString& name : shown)
    if (!m_held.contains(name)) EditorImageHolds::hold(name);
  for (const QString& name : std::as_const(m_held))
    if (!shown.contains(name)) EditorImageHolds::release(name);
  m_held = shown;
}

void EditGraphicLogic::setActionText(const QString& text) {
  if (m_actionText == text) return;
  m_actionText = text;
  Q_EMIT changed();
}

void EditGraphicLogic::setDeletesWhenEmpty(bool value) {
  if (m_deletesWhenEmpty == value) return;
  m_deletesWhenEmpty = value;
  Q_EMIT changed();
}

void EditGraphicLogic::setText(const QString& text) {
  if (m_info.text == text) return;
  m_info.text = text;
  Q_EMIT changed();
}

void EditGraphicLogic::setImages(const QStringList& images) {
  if (m_info.imageList == images) return;
  // Pictures past the ninth are cut from the end.
  m_info.imageList = images.mid(0, kMaxImages);
  Q_EMIT changed();
}

void EditGraphicLogic::setInfo(const GraphicInfo& info) {
  m_info = info;
  Q_EMIT changed();
}

QString EditGraphicLogic::buttonText() const {
  // The delete label needs all four conditions; a single character or picture brings the action
  // text back.
  if (m_deletesWhenEmpty && m_actionText == u"更新"_s && m_info.text.isEmpty() && m_info.imageList.isEmpty()) {
    return u"删除"_s;
  }
  return m_actionText;
}

void EditGraphicLogic::addImage() {
  const int limit = pickLimit();
  if (limit <= 0 || !m_picker) return;
  runDetached(
      [](QPointer<EditGraphicLogic> self, QPointer<IStoredImagePicker> source, int most) -> QCoro::Task<void> {
        // The names arrive after the picker is done, when the page may be gone, hence the check of
        // self. appendImages applies the cap again, since the list may have grown since the limit
        // was computed.
        auto task = source->getMultiImage(most, ImageResType::expAndPlan);
        const QStringList names = co_await std::move(task);
        if (self) self->appendImages(names);
      }(this, m_picker, limit));
}

void EditGraphicLogic::appendImages(const QStringList& names) {
  bool added = false;
  for (const QString& name : names) {
    // Empty names are skipped, and once the list is full the remaining names are dropped.
    if (name.isEmpty() || m_info.imageList.size() >= kMaxImages) continue;
    m_info.imageList.append(name);
    added = true;
  }
  if (added) Q_EMIT changed();
}

void EditGraphicLogic::moveImage(int from, int to) {
  const int size = static_cast<int>(m_info.imageList.size());
  if (from == to || from < 0 || to < 0 || from >= size || to >= size) return;
  m_info.imageList.move(from, to);
  Q_EMIT changed();
}

void EditGraphicLogic::removeImage(int index) {
  if (index < 0 || index >= m_info.imageList.size()) return;
  m_info.imageList.removeAt(index);
  Q_EMIT changed();
}

void EditGraphicLogic::dragStart() {
  m_dragging = true;
  Q_EMIT dragStateChanged();
}

void EditGraphicLogic::dragMove(double top, double topInset) {
  const double line = topInset + 100;
  // Exactly on the line nothing changes, so a picture resting there keeps its state.
  if (m_armed && top > line) {
    m_armed = false;
    Q_EMIT dragStateChanged();
  } else if (!m_armed && top < line) {
    m_armed = true;
    Q_EMIT dragStateChanged();
  }
}

bool EditGraphicLogic::dragEnd(int draggedIndex) {
  // Read before the reset below, which clears it. The drag state is announced as ended before the
  // picture leaves the list.
  const bool remove = m_armed;
  m_dragging = false;
  m_armed = false;
  Q_EMIT dragStateChanged();
  if (remove) removeImage(draggedIndex);
  return remove;
}

// A window of 375 gives 333, one of 500 is capped at 400, and one narrower than 42 gives 0 rather
// than a negative width.
double EditGraphicLogic::gridWidth(double windowWidth) { return std::clamp(windowWidth - 42, 0.0, 400.0); }

// Takes off the two gaps of 6 and shares the rest among three cells: a window of 375 gives (333 −
// 12) / 3 = 107.
double EditGraphicLogic::cellSize(double windowWidth) { return std::max(0.0, (gridWidth(windowWidth) - 12) / 3); }

namespace experience_dialog {

bool isUnchanged(const std::optional<QString>& storedText, const std::optional<QStringList>& storedImages,
                 const GraphicInfo& edited) {
  // A missing stored value equals an empty one, so opening and confirming an entry without content
  // is no change.
  return storedText.value_or(QString()) == edited.text && storedImages.value_or(QStringList()) == edited.imageList;
}

std::optional<ExperienceInfo> updatedExperience(const ExperienceInfo& stored, const GraphicInfo& edited,
                                                MicroTime now) {
  if (isUnchanged(stored.content, stored.imageUris, edited)) return std::nullopt;
  // Starting from a copy keeps the fields the editor does not cover.
  ExperienceInfo changed = stored;
  changed.updateTime = now;
  changed.content = edited.text;
  changed.imageUris = edited.imageList;
  return changed;
}

RemarkOutcome remarkOutcome(const PlanInfo& stored, const GraphicInfo& edited) {
  // Tested before the comparison, so an emptied remark gives remove even when the stored one was
  // empty already.
  if (edited.text.isEmpty() && edited.imageList.isEmpty()) return RemarkOutcome::remove;
  if (isUnchanged(stored.note, stored.image, edited)) return RemarkOutcome::nothing;
  return RemarkOutcome::update;
}

void applyRemark(PlanInfo& plan, const GraphicInfo& edited, MicroTime now) {
  plan.updateTime = now;
  plan.note = edited.text;
  plan.image = edited.imageList;
}

}  // namespace experience_dialog
