#include "details_image_logic.h"

#include "base/task/unhandled_task_error.h"

DetailsImageLogic::DetailsImageLogic(QObject* parent) : QObject(parent) { rebuild(); }

DetailsImageLogic::~DetailsImageLogic() = default;

void DetailsImageLogic::rebuild() {
  // A slot per configuration; the old one is disposed, so a pick still open writes nothing.
  m_slot = std::make_unique<DetailsImageSlot>(
      m_isStep ? ImageLocation::step : ImageLocation::cover, m_hasRecord, [this] { return m_reference; },
      [this](std::optional<QString> value) {
        m_reference = std::move(value);
        Q_EMIT changed();
        Q_EMIT referenceEdited(m_reference ? QVariant(*m_reference) : QVariant());
      },
      []() -> QCoro::Task<void> { co_return; }, m_picker);
  Q_EMIT changed();
}

void DetailsImageLogic::setIsStep(bool value) {
  if (m_isStep == value) return;
  m_isStep = value;
  rebuild();
}

void DetailsImageLogic::setHasRecord(bool value) {
  if (m_hasRecord == value) return;
  m_hasRecord = value;
  rebuild();
}

QVariant DetailsImageLogic::reference() const { return m_reference ? QVariant(*m_reference) : QVariant(); }

void DetailsImageLogic::setReference(const QVariant& value) {
  const std::optional<QString> next =
      value.isValid() && !value.isNull() ? std::optional(value.toString()) : std::nullopt;
  if (next == m_reference) return;
  m_reference = next;
  Q_EMIT changed();
}

int DetailsImageLogic::state() const { return static_cast<int>(m_slot->state()); }

double DetailsImageLogic::slotHeight() const { return m_slot->height(); }

void DetailsImageLogic::pick() {
  // A fresh slot over the picker in force now (it may have been handed after the last one).
  if (!m_slot || !m_picker) return;
  rebuild();
  runDetached(m_slot->pick());
}

void DetailsImageLogic::remove() { runDetached(m_slot->remove()); }
