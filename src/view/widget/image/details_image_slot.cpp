/*
 * Shows and edits the picture field of one record through callbacks. The getter decides the state
 * and height; pick and remove write through the setter, then await the changed callback if there
 * is one. Without a record the field is neither read nor written. A shared alive flag, cleared on
 * disposal, stops late writes.
 */
#include "details_image_slot.h"

// A cover counts as having a record whatever is passed, so only a step slot can get height 0.
DetailsImageSlot::DetailsImageSlot(ImageLocation location, bool hasRecord, Get get, Set set, Changed changed,
                                   IStoredImagePicker* picker)
    : m_location(location),
      m_hasRecord(location == ImageLocation::cover || hasRecord),
      m_get(std::move(get)),
      m_set(std::move(set)),
      m_changed(std::move(changed)),
      m_picker(picker) {}

DetailsImageState DetailsImageSlot::stateOf(ImageLocation location, bool hasRecord,
                                            const std::optional<QString>& reference) {
  const bool filled = reference && !reference->isEmpty();
  if (location == ImageLocation::cover)
    return filled ? DetailsImageState::CoverEditYes : DetailsImageState::CoverEditNo;
  return hasRecord && filled ? DetailsImageState::StepEditYes : DetailsImageState::StepEditNo;
}

DetailsImageState DetailsImageSlot::state() const {
  return stateOf(m_location, m_hasRecord, m_hasRecord ? m_get() : std::nullopt);
}

double DetailsImageSlot::height() const {
  if (!m_hasRecord) return 0;
  switch (state()) {
  case DetailsImageState::CoverEditYes:
  case DetailsImageState::CoverEditNo: return 250;
  case DetailsImageState::StepEditYes: return 224;
  case DetailsImageState::StepEditNo: return 100;
  }
  return 0;
}

QCoro::Task<void> DetailsImageSlot::pick() {
  if (!m_picker || !m_hasRecord) co_return;
  // Copied into the coroutine because the slot may be destroyed while the picker is open; after
  // the await this flag is tested before any member is touched.
  const std::shared_ptr<bool> alive = m_alive;
  auto task = m_picker->getSingleImage(ImageResType::recipe);
  const std::optional<QString> name = co_await std::move(task);
  if (!*alive || !name || name->isEmpty()) co_return;
  m_set(*name);
  if (m_changed) {
    auto changed = m_changed();
    co_await std::move(changed);
  }
}

QCoro::Task<void> DetailsImageSlot::remove() {
  if (!*m_alive || !m_hasRecord) co_return;
  m_set(std::nullopt);
  if (m_changed) {
    auto changed = m_changed();
    co_await std::move(changed);
  }
}
