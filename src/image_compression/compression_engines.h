#pragma once

#include "image_compression/compression_types.h"

#include <QCoroTask>
#include <QSize>
#include <QString>

#include <memory>
#include <optional>
#include <stdexcept>

class BinaryMessenger;
class MethodChannel;

// An engine compresses one request into an output file; the written path may differ from
// the requested one in its extension.
class ImageCompressionEngine {
public:
  virtual ~ImageCompressionEngine() = default;
  [[nodiscard]] virtual CompressionEngine engineType() const = 0;
  virtual QCoro::Task<QString> compress(EngineCompressRequest request) = 0;
};

// Output formats of the codec channel; the native format codes are 0, 1, 3 and 2.
enum class CompressFormat { jpeg, png, webp, heic };
int nativeFormatCode(CompressFormat format);

// Errors of the codec channel client, each with the text form the platform gives.
class CompressError : public std::runtime_error {
public:
  explicit CompressError(const QString& message)
      : std::runtime_error(QString(u"CompressError: "_s + message).toStdString()) {}
};
class PixelmillArgumentError : public std::invalid_argument {
public:
  PixelmillArgumentError(const QString& name, const QString& message, const QString& value = {});
};
class PixelmillPlatformError : public std::runtime_error {  // an error reply of the plug-in
public:
  PixelmillPlatformError(const QString& code, const QString& message);
};
class PixelmillUnimplementedError : public std::runtime_error {
public:
  PixelmillUnimplementedError()
      : std::runtime_error("UnimplementedError: compressAndGetFile() has not been implemented.") {}
};

// Argument checks of the desktop client.
class PixelmillValidator {
public:
  void checkCommonParameters(int quality, int targetHeight, int targetWidth) const;
  void checkSourceAndTargetPath(const QString& source, const QString& target) const;
  void checkFileNameAndFormat(const QString& target, CompressFormat format) const;
};

// The replaceable platform side of the codec channel client.
class PixelmillPlatform {
public:
  virtual ~PixelmillPlatform() = default;
  virtual QCoro::Task<std::optional<QString>> compressAndGetFile(QString source, QString target, CompressFormat format,
                                                                 int targetWidth, int targetHeight, int quality);
  [[nodiscard]] virtual bool isSupported() const { return false; }
  static PixelmillPlatform& instance();
  static void setInstance(std::shared_ptr<PixelmillPlatform> platform);
};

// The desktop client: one "compressWithFileAndGetFile" call on channel "pixelmill".
class PixelmillWindows : public PixelmillPlatform {
public:
  explicit PixelmillWindows(BinaryMessenger& messenger);
  ~PixelmillWindows() override;
  QCoro::Task<std::optional<QString>> compressAndGetFile(QString source, QString target, CompressFormat format,
                                                         int targetWidth, int targetHeight, int quality) override;
  [[nodiscard]] bool isSupported() const override { return true; }
  // Makes a PixelmillWindows over the messenger the platform instance.
  static void registerWith(BinaryMessenger& messenger);

private:
  std::unique_ptr<MethodChannel> m_channel;
  PixelmillValidator m_validator;
};

// The facade the engine calls.
namespace Pixelmill {
QCoro::Task<std::optional<QString>> compressAndGetFile(QString source, QString target, CompressFormat format,
                                                       int targetWidth, int targetHeight, int quality);
}

// The native codec plug-in over the channel; the program only works out the target size.
class PixelmillEngine : public ImageCompressionEngine {
public:
  [[nodiscard]] CompressionEngine engineType() const override { return CompressionEngine::pixelmill; }
  QCoro::Task<QString> compress(EngineCompressRequest request) override;
  // The size asked of the plug-in: the upright size (EXIF orientations 5 to 8 swap the
  // sides) scaled so its longer side is maxDimension.
  static QSize readTargetSize(const QString& file, std::optional<int> maxDimension);
};

// The built-in codec (Qt's image readers and writers) on a worker; writes JPEG or PNG.
class ImagePackageEngine : public ImageCompressionEngine {
public:
  [[nodiscard]] CompressionEngine engineType() const override { return CompressionEngine::imagePackage; }
  QCoro::Task<QString> compress(EngineCompressRequest request) override;
  // The work itself; runs on the calling thread.
  static QString compressNow(const EngineCompressRequest& request);
  static QString resolveOutputPath(const QString& outputPath, const QString& extension);
};

// Scales (width, height) so the longer side is maxDimension when it is longer; halves round
// away from zero and each side stays within 1..its own size.
QSize scaledToLongSide(QSize size, std::optional<int> maxDimension);
