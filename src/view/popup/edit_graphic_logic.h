#pragma once

#include "view/services/page_input.h"

#include "data/info/experience_info.h"
#include "data/info/graphic_info.h"
#include "data/info/plan_info.h"

#include "view/image_pick/i_stored_image_picker.h"

#include <QtQml/qqmlregistration.h>
#include <QObject>
#include <QSet>
#include <QPointer>
#include <QStringList>

#include <functional>
#include <optional>

// The record and remark editor page's state: the text, the pictures in grid order, the action
// label, and the drag-to-delete bar.
class EditGraphicLogic : public QObject {
  Q_OBJECT
  QML_ELEMENT
  Q_PROPERTY(QString actionText READ actionText WRITE setActionText NOTIFY changed)
  Q_PROPERTY(bool deletesWhenEmpty READ deletesWhenEmpty WRITE setDeletesWhenEmpty NOTIFY changed)
  Q_PROPERTY(QString text READ text WRITE setText NOTIFY changed)
  Q_PROPERTY(QStringList images READ images WRITE setImages NOTIFY changed)
  Q_PROPERTY(QString buttonText READ buttonText NOTIFY changed)
  Q_PROPERTY(bool canAdd READ canAdd NOTIFY changed)
  Q_PROPERTY(bool dragging READ dragging NOTIFY dragStateChanged)
  Q_PROPERTY(bool armed READ armed NOTIFY dragStateChanged)
  // Where added pictures come from (the ImagePicker service); without one nothing is added.
  Q_PROPERTY(IStoredImagePicker* picker READ picker WRITE setPicker NOTIFY pickerChanged)
public:
  static constexpr int kMaxImages = 9;

  explicit EditGraphicLogic(QObject* parent = nullptr);
  // Lets go of the pictures it held.
  ~EditGraphicLogic() override;

  [[nodiscard]] QString actionText() const { return m_actionText; }
  void setActionText(const QString& text);
  // Only a remark being updated is deleted when emptied; the label says so only then.
  [[nodiscard]] bool deletesWhenEmpty() const { return m_deletesWhenEmpty; }
  void setDeletesWhenEmpty(bool value);
  [[nodiscard]] QString text() const { return m_info.text; }
  void setText(const QString& text);
  [[nodiscard]] QStringList images() const { return m_info.imageList; }
  void setImages(const QStringList& images);
  [[nodiscard]] GraphicInfo info() const { return m_info; }
  void setInfo(const GraphicInfo& info);

  [[nodiscard]] QString buttonText() const;
  [[nodiscard]] bool canAdd() const { return m_info.imageList.size() < kMaxImages; }
  [[nodiscard]] Q_INVOKABLE int pickLimit() const {
    return std::max(0, kMaxImages - static_cast<int>(m_info.imageList.size()));
  }
  SAVORLARK_PAGE_INPUT_TELLS(IStoredImagePicker, picker, setPicker, pickerChanged)
  [[nodiscard]] bool dragging() const { return m_dragging; }
  [[nodiscard]] bool armed() const { return m_armed; }

  // Asks the picture picker for up to pickLimit() pictures of the record-and-plan kind and
  // appends what it imported; nothing when the page is gone by then.
  Q_INVOKABLE void addImage();
  // Appends picked names, never beyond nine pictures.
  Q_INVOKABLE void appendImages(const QStringList& names);
  Q_INVOKABLE void moveImage(int from, int to);
  Q_INVOKABLE void removeImage(int index);

  // Drag of a picture; top is the window y of the dragged picture's top edge.
  Q_INVOKABLE void dragStart();
  Q_INVOKABLE void dragMove(double top, double topInset);
  // Ends the drag; true when the picture was dropped on the delete bar (it is then removed).
  Q_INVOKABLE bool dragEnd(int draggedIndex);

  // The grid: width = window width − 42, at most 400; three cells 6 apart.
  [[nodiscard]] Q_INVOKABLE static double gridWidth(double windowWidth);
  [[nodiscard]] Q_INVOKABLE static double cellSize(double windowWidth);

Q_SIGNALS:
  void changed();
  void dragStateChanged();
  void pickerChanged();

private:
  // The picture clean-up keeps the files of the pictures shown here, saved or not yet.
  void holdShownPictures();

  QPointer<IStoredImagePicker> m_picker;
  GraphicInfo m_info;
  QSet<QString> m_held;
  QString m_actionText;
  bool m_deletesWhenEmpty = false;
  bool m_dragging = false;
  bool m_armed = false;
};

// Turning the editor's result into stored changes.
namespace experience_dialog {

// Same text and the same pictures in the same order.
bool isUnchanged(const std::optional<QString>& storedText, const std::optional<QStringList>& storedImages,
                 const GraphicInfo& edited);
// The changed record (updated at `now`), or none when nothing changed.
std::optional<ExperienceInfo> updatedExperience(const ExperienceInfo& stored, const GraphicInfo& edited,
                                                MicroTime now);

enum class RemarkOutcome { nothing, remove, update };
// What an update of a remark does: emptied → remove; unchanged → nothing; else update.
RemarkOutcome remarkOutcome(const PlanInfo& stored, const GraphicInfo& edited);
// Writes the edited content into the entry, updated at `now`.
void applyRemark(PlanInfo& plan, const GraphicInfo& edited, MicroTime now);

}  // namespace experience_dialog
