/*
 * Asks for picture files through the desktop file dialog and has the disk image manager turn them
 * into stored names. DiskStoredImagePicker calls the manager, the manager picks through the
 * FileDialogImagePicker set as its port, and that one suspends in ask until the dialog ends.
 */
#include "image_picker_host.h"

#include "view/share/desktop_file_dialog.h"

std::unique_ptr<DiskStoredImagePicker> DiskStoredImagePicker::withFileDialog() {
  auto platform = std::make_shared<FileDialogImagePicker>();
  DiskImageImageManager::Ports hooks;
  hooks.picker = platform;
  return std::make_unique<DiskStoredImagePicker>(std::make_shared<DiskImageImageManager>(hooks));
}

QCoro::Task<QStringList> FileDialogImagePicker::ask(bool multiple) {
  // One dialog at a time: a second request while the first is open throws, and its caller gets the
  // error on awaiting the task.
  if (m_busy) throw ImagePickerError(QStringLiteral("already_active"), QStringLiteral("Cancelled by a second request"));
  m_busy = true;
  Q_EMIT busyChanged();
  QPointer<FileDialogImagePicker> self(this);
  DesktopFileDialog::Request request;
  request.mode = multiple ? DesktopFileDialog::Mode::openMany : DesktopFileDialog::Mode::openOne;
  request.title = qtTrId("选择图片");
  request.kind = QStringLiteral("picture");
  request.nameFilters = {qtTrId("图片") + QStringLiteral(" (*.jpg *.jpeg *.png *.webp *.gif *.bmp *.heic *.heif)")};
  auto dialog = DesktopFileDialog::run(std::move(request));
  QStringList paths = co_await std::move(dialog);
  // The picker may be destroyed while the dialog is open, so its members are touched only if it
  // still lives.
  if (self) {
    m_busy = false;
    Q_EMIT self->busyChanged();
  }
  co_return paths;
}

QCoro::Task<std::optional<QString>> FileDialogImagePicker::pickImage(int, std::optional<int>) {
  auto asked = ask(false);
  const QStringList paths = co_await std::move(asked);
  if (paths.isEmpty()) co_return std::nullopt;
  co_return paths.first();
}

QCoro::Task<QStringList> FileDialogImagePicker::pickMultiImage(int limit, int) {
  auto asked = ask(true);
  QStringList paths = co_await std::move(asked);
  // A negative limit means no limit; with a limit of 3, five paths become the first three.
  if (limit >= 0 && paths.size() > limit) paths = paths.mid(0, limit);
  co_return paths;
}

QCoro::Task<QStringList> DiskStoredImagePicker::getMultiImage(int limit, ImageResType kind) {
  auto task = m_manager->getMultiImage(limit, kind);
  const std::optional<QStringList> names = co_await std::move(task);
  co_return names.value_or(QStringList());
}

QCoro::Task<std::optional<QString>> DiskStoredImagePicker::getSingleImage(ImageResType kind) {
  auto task = m_manager->getSingleImage(kind);
  co_return co_await std::move(task);
}
