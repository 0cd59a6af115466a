#pragma once

#include "functionality/image/disk_image_image_manager.h"
#include "view/image_pick/i_stored_image_picker.h"

#include <QObject>

#include <memory>

// The desktop's platform picker: the program's file dialog (DesktopFileDialog) for pictures.
class FileDialogImagePicker : public QObject, public IImagePicker {
  Q_OBJECT
  Q_PROPERTY(bool busy READ busy NOTIFY busyChanged)
public:
  using QObject::QObject;

  [[nodiscard]] bool busy() const { return m_busy; }

  QCoro::Task<std::optional<QString>> pickImage(int maxWidth, std::optional<int> maxHeight) override;
  QCoro::Task<QStringList> pickMultiImage(int limit, int maxWidth) override;

Q_SIGNALS:
  void busyChanged();

private:
  QCoro::Task<QStringList> ask(bool multiple);

  bool m_busy = false;
};

// The views' picking over the disk image manager: picks, imports and gives stored names.
class DiskStoredImagePicker : public IStoredImagePicker {
  Q_OBJECT
public:
  explicit DiskStoredImagePicker(std::shared_ptr<DiskImageImageManager> manager, QObject* parent = nullptr)
      : IStoredImagePicker(parent), m_manager(std::move(manager)) {}
  // The program's: the file dialog picks, the disk image manager imports.
  static std::unique_ptr<DiskStoredImagePicker> withFileDialog();

  QCoro::Task<QStringList> getMultiImage(int limit, ImageResType kind) override;
  QCoro::Task<std::optional<QString>> getSingleImage(ImageResType kind) override;

private:
  std::shared_ptr<DiskImageImageManager> m_manager;
};
