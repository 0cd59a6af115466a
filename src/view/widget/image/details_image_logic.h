#pragma once

#include "view/services/page_input.h"

#include "view/widget/image/details_image_slot.h"

#include <QtQml/qqmlregistration.h>
#include <QObject>
#include <QPointer>
#include <QVariant>

#include <memory>

// The picture slot for QML: the owner binds `reference` to its record field (null: none) and
// stores the record on `referenceEdited`; picks go through the picker it is given.
class DetailsImageLogic : public QObject {
  Q_OBJECT
  QML_ELEMENT
  Q_PROPERTY(bool isStep READ isStep WRITE setIsStep NOTIFY changed)
  Q_PROPERTY(bool hasRecord READ hasRecord WRITE setHasRecord NOTIFY changed)
  Q_PROPERTY(QVariant reference READ reference WRITE setReference NOTIFY changed)
  // DetailsImageState as int: 0 cover with picture, 1 cover without, 2 step with, 3 step without.
  Q_PROPERTY(int state READ state NOTIFY changed)
  Q_PROPERTY(double slotHeight READ slotHeight NOTIFY changed)
  // Where a pick goes (the ImagePicker service); without one a tap picks nothing.
  Q_PROPERTY(IStoredImagePicker* picker READ picker WRITE setPicker NOTIFY pickerChanged)
public:
  explicit DetailsImageLogic(QObject* parent = nullptr);
  ~DetailsImageLogic() override;

  [[nodiscard]] bool isStep() const { return m_isStep; }
  void setIsStep(bool value);
  [[nodiscard]] bool hasRecord() const { return m_hasRecord; }
  void setHasRecord(bool value);
  [[nodiscard]] QVariant reference() const;
  void setReference(const QVariant& value);
  SAVORLARK_PAGE_INPUT_TELLS(IStoredImagePicker, picker, setPicker, pickerChanged)
  [[nodiscard]] int state() const;
  [[nodiscard]] double slotHeight() const;

  // A tap on the empty slot, or "替换".
  Q_INVOKABLE void pick();
  // "删除": the field becomes null.
  Q_INVOKABLE void remove();

Q_SIGNALS:
  void changed();
  // The slot wrote the field (a stored name, or null); the owner saves.
  void referenceEdited(const QVariant& reference);
  void pickerChanged();

private:
  void rebuild();

  bool m_isStep = false;
  bool m_hasRecord = true;
  std::optional<QString> m_reference;
  QPointer<IStoredImagePicker> m_picker;
  std::unique_ptr<DetailsImageSlot> m_slot;
};
