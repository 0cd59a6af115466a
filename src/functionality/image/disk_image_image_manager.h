#pragma once

#include "functionality/image/i_disk_image_manager.h"
#include "image_compression/compression_types.h"

#include <QCoroTask>
#include <QString>
#include <QStringList>

#include <functional>
#include <memory>
#include <optional>
#include <stdexcept>

// A failure of the platform picker, carrying its code and message ("already_active",
// "Cancelled by a second request").
class ImagePickerError : public std::runtime_error {
public:
  ImagePickerError(QString code, QString message)
      : std::runtime_error(message.toStdString()), m_code(std::move(code)), m_message(std::move(message)) {}
  [[nodiscard]] const QString& code() const { return m_code; }
  [[nodiscard]] const QString& message() const { return m_message; }

private:
  QString m_code, m_message;
};

// The platform's picture picker: a dialog giving file paths. The screens supply it; there
// is none in tools and tests unless they set one.
class IImagePicker {
public:
  virtual ~IImagePicker() = default;
  virtual QCoro::Task<std::optional<QString>> pickImage(int maxWidth, std::optional<int> maxHeight) = 0;
  virtual QCoro::Task<QStringList> pickMultiImage(int limit, int maxWidth) = 0;
};

// Lets one picker dialog run at a time across all callers.
class ImagePickerSession {
public:
  template <typename T> QCoro::Task<std::optional<T>> run(std::function<QCoro::Task<T>()> action) {
    if (m_busy) co_return std::nullopt;
    m_busy = true;
    std::exception_ptr failure;
    try {
      auto task = action();
      T result = co_await std::move(task);
      m_busy = false;
      co_return result;
    } catch (const ImagePickerError& e) {
      m_busy = false;
      if (e.code() == u"already_active") co_return std::nullopt;
      failure = std::current_exception();
    } catch (...) {
      m_busy = false;
      failure = std::current_exception();
    }
    std::rethrow_exception(failure);
  }
  [[nodiscard]] bool busy() const { return m_busy; }

private:
  bool m_busy = false;
};

// Imports pictures into the signed-in user's picture folder under new names and queues
// them for compression. Every outside service it uses can be replaced (tests, tools).
class DiskImageImageManager : public IDiskImageManager {
public:
  static constexpr qint64 kMaxDownloadBytes = 20971520;
  struct Ports {
    std::shared_ptr<IImagePicker> picker;
    // Hands a stored copy to the compression queue.
    std::function<QCoro::Task<void>(QString path)> enqueue;
    // The snack bar of the dialog kit.
    std::function<void(const QString& text)> snackBar;
    // Fetches an address into a file; throws on failure or when the body passes the cap.
    std::function<QCoro::Task<void>(QString address, QString target)> download;
    // The signed-in user's uid; empty when there is none.
    std::function<QString()> currentUid;
    static Ports defaults();
  };

  DiskImageImageManager() : DiskImageImageManager(Ports::defaults()) {}
  explicit DiskImageImageManager(Ports hooks);

  QCoro::Task<std::optional<QString>> getSingleImage(ImageResType kind, std::optional<int> maxWidth = std::nullopt,
                                                     std::optional<int> maxHeight = std::nullopt);
  QCoro::Task<std::optional<QStringList>> getMultiImage(int limit, ImageResType kind);
  QCoro::Task<std::optional<QString>> imageFileToLocalFile(QString file, ImageResType kind) override;
  QCoro::Task<std::optional<QString>> downNetImageToLocal(QString address) override;
  QCoro::Task<std::optional<QString>> saveCookImage(QString unpackFolder, QString fileName,
                                                    std::function<void()> onReject) override;
  QCoro::Task<bool> getCatchPermissions() { co_return true; }

  // The one import path: size check, validation, copy under a new name, copy check, queue.
  QCoro::Task<std::optional<QString>> importImageFile(QString file, ImageResType kind, std::function<void()> onReject);

  [[nodiscard]] ImagePickerSession& session() { return m_session; }
  Ports& hooks() { return m_hooks; }

  static QString unsupportedNotice();
  static QString tooLargeNotice();

private:
  void showUnsupported() const;
  bool isFileTooLargeAndShowSnackBar(const QString& file) const;
  void logPickerError(const std::exception& e) const;

  Ports m_hooks;
  ImagePickerSession m_session;
};

// The import step functions shared by single and multi imports.
namespace supported_image_file_detector {
// Validates the file and copies it to target; gives the copy, or nothing after onReject.
QCoro::Task<std::optional<QString>> copyValidatedImageForImport(QString target, std::function<void()> onReject,
                                                                QString source, CompressionUploadFileMeta sourceMeta);
void removeRejectedImageCopy(const QString& target);
}  // namespace supported_image_file_detector

// A capped GET into a file: stops as soon as the body passes maxBytes (and deletes the
// partial file). Throws NetTransportError.
QCoro::Task<void> downloadCapped(QString address, QString target, qint64 maxBytes);
