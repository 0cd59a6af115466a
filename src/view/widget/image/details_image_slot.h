#pragma once

#include "view/image_pick/i_stored_image_picker.h"

#include <QCoro/QCoroTask>
#include <QPointer>
#include <QString>

#include <functional>
#include <memory>
#include <optional>

// Where a picture slot of the recipe editor sits.
enum class ImageLocation { cover, step };
// What a slot shows.
enum class DetailsImageState { CoverEditYes, CoverEditNo, StepEditYes, StepEditNo };

// The picture slot of the recipe editor: picks, replaces or deletes the picture of one record
// field and then tells its owner, which saves. The field is reached through get/set, so the
// slot writes straight into the record it was given.
class DetailsImageSlot {
public:
  using Get = std::function<std::optional<QString>()>;
  using Set = std::function<void(std::optional<QString>)>;
  using Changed = std::function<QCoro::Task<void>()>;

  // hasRecord: a step slot without a step record shows nothing and never writes.
  DetailsImageSlot(ImageLocation location, bool hasRecord, Get get, Set set, Changed changed,
                   IStoredImagePicker* picker);
  ~DetailsImageSlot() { dispose(); }
  DetailsImageSlot(const DetailsImageSlot&) = delete;
  DetailsImageSlot& operator=(const DetailsImageSlot&) = delete;

  [[nodiscard]] DetailsImageState state() const;
  [[nodiscard]] static DetailsImageState stateOf(ImageLocation location, bool hasRecord,
                                                 const std::optional<QString>& reference);
  // The slot's fixed height: 250 for the cover, 224 with a step picture, 100 without; 0 for
  // a step slot without a step record.
  [[nodiscard]] double height() const;

  // Tap on an empty slot, or "替换": pick one picture; a cancelled or empty pick changes nothing.
  QCoro::Task<void> pick();
  // "删除": the field becomes none (never the empty text).
  QCoro::Task<void> remove();
  // The slot is no longer shown: late picks write nothing.
  void dispose() { *m_alive = false; }

private:
  ImageLocation m_location;
  bool m_hasRecord;
  Get m_get;
  Set m_set;
  Changed m_changed;
  QPointer<IStoredImagePicker> m_picker;
  std::shared_ptr<bool> m_alive = std::make_shared<bool>(true);
};
