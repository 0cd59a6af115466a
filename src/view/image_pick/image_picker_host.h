#pragma once

#include "functionality/image/disk_image_image_manager.h"
#include "view/image_pick/i_stored_image_picker.h"

#include <QtQml/qqmlregistration.h>
#include <QObject>
#include <QQmlParserStatus>
#include <QUrl>

// The desktop's picture picker, carried by the window's QML (ImagePickerHost): the program's
// file dialog (DesktopFileDialog) for pictures. While it exists it is the platform picker of
// the picture import, and the views' picking (IStoredImagePicker) imports through the disk
// image manager with it.
class FileDialogImagePicker : public QObject, public QQmlParserStatus, public IImagePicker {
  Q_OBJECT
  QML_ELEMENT
  Q_INTERFACES(QQmlParserStatus)
  Q_PROPERTY(bool busy READ busy NOTIFY busyChanged)
public:
  explicit FileDialogImagePicker(QObject* parent = nullptr);
  ~FileDialogImagePicker() override;

  [[nodiscard]] bool busy() const { return m_busy; }

  QCoro::Task<std::optional<QString>> pickImage(int maxWidth, std::optional<int> maxHeight) override;
  QCoro::Task<QStringList> pickMultiImage(int limit, int maxWidth) override;

  void classBegin() override {}
  void componentComplete() override;

Q_SIGNALS:
  void busyChanged();

private:
  QCoro::Task<QStringList> ask(bool multiple);

  bool m_busy = false;
  std::shared_ptr<IImagePicker> m_self;
  std::shared_ptr<IStoredImagePicker> m_stored;
};

// The views' picking over the disk image manager: picks, imports and gives stored names.
class DiskStoredImagePicker : public IStoredImagePicker {
public:
  explicit DiskStoredImagePicker(std::shared_ptr<DiskImageImageManager> manager) : m_manager(std::move(manager)) {}
  QCoro::Task<QStringList> getMultiImage(int limit, ImageResType kind) override;
  QCoro::Task<std::optional<QString>> getSingleImage(ImageResType kind) override;

private:
  std::shared_ptr<DiskImageImageManager> m_manager;
};
