/*
 * Compresses a picture file into another file along one of two routes. PixelmillEngine works out
 * the target size, then sends paths, size and quality through the installed platform object, whose
 * Windows form asks a plug-in over a method channel. ImagePackageEngine decodes, scales and
 * encodes with Qt's own image classes instead. Both size pictures by the same long-side rule, and
 * both wrap unexpected errors as ImageCompressFailedException. Callers must use the returned path,
 * since the Qt route may change the extension.
 */
#include "image_compression/compression_engines.h"

#include "base/channel/method_channel.h"
#include "base/file/safe_file_writer.h"
#include "image_compression/compression_exceptions.h"
#include "image_compression/image_file_validator.h"
#include "image_compression/image_worker.h"

#include <QBuffer>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QImageReader>
#include <QImageWriter>

#include <cmath>

namespace {
// The one holder of the current platform, built on first use. It must never hold null, because
// instance() dereferences it unchecked; setInstance keeps that rule.
std::shared_ptr<PixelmillPlatform>& platformSlot() {
  static std::shared_ptr<PixelmillPlatform> platform = std::make_shared<PixelmillPlatform>();
  return platform;
}

bool withinDecodeLimits(QSize s) {
  // The product is taken in 64 bits because two int sides can exceed the int range: 50000 x 50000
  // is 2500000000.
  return s.width() >= 1 && s.height() >= 1 && s.width() <= ImageFileValidator::kMaxSide &&
         s.height() <= ImageFileValidator::kMaxSide && qint64(s.width()) * s.height() <= ImageFileValidator::kMaxPixels;
}

// A format without a case of its own is requested as webp rather than refused.
CompressFormat compressFormatOf(ImageFormat f) {
  switch (f) {
  case ImageFormat::jpeg: return CompressFormat::jpeg;
  case ImageFormat::png: return CompressFormat::png;
  case ImageFormat::heic: return CompressFormat::heic;
  default: return CompressFormat::webp;
  }
}
}  // namespace

// These numbers travel to the plug-in in the argument list, so they must not follow a reordering
// of the enum. The final return covers a value outside the enum, which is sent as webp.
int nativeFormatCode(CompressFormat format) {
  switch (format) {
  case CompressFormat::jpeg: return 0;
  case CompressFormat::png: return 1;
  case CompressFormat::heic: return 2;
  case CompressFormat::webp: return 3;
  }
  return 3;
}

// The value is appended only when there is one: a quality of 120 gives "Invalid argument
// (quality): must be between 0 and 100: 120".
PixelmillArgumentError::PixelmillArgumentError(const QString& name, const QString& message, const QString& value)
    : std::invalid_argument(
          QString(u"Invalid argument (%1): %2%3"_s.arg(name, message, value.isEmpty() ? QString() : u": "_s + value))
              .toStdString()) {}

PixelmillPlatformError::PixelmillPlatformError(const QString& code, const QString& message)
    : std::runtime_error((u"PlatformException(%1, %2)"_s.arg(code, message)).toStdString()) {}

QSize scaledToLongSide(QSize size, std::optional<int> maxDimension) {
  const int longSide = std::max(size.width(), size.height());
  // No limit, a limit of zero or less, and a picture that already fits all leave the size alone,
  // so nothing is ever enlarged.
  if (!maxDimension || *maxDimension <= 0 || longSide <= *maxDimension) return size;
  const double ratio = double(*maxDimension) / double(longSide);
  // 4000 x 3000 with a limit of 1600 has the ratio 0.4 and becomes 1600 x 1200. The lower bound
  // matters for thin pictures: 10000 x 2 with a limit of 1000 would round its short side to 0, and
  // is kept at 1. Both sides must be at least 1 on entry, or the clamp has crossed bounds.
  const auto side = [ratio](int v) { return std::clamp(static_cast<int>(std::round(ratio * v)), 1, v); };
  return QSize(side(size.width()), side(size.height()));
}

void PixelmillValidator::checkCommonParameters(int quality, int targetHeight, int targetWidth) const {
  if (targetWidth < 1)
    throw PixelmillArgumentError(u"targetWidth"_s, u"must be greater than 0"_s, QString::number(targetWidth));
  if (targetHeight < 1)
    throw PixelmillArgumentError(u"targetHeight"_s, u"must be greater than 0"_s, QString::number(targetHeight));
  if (quality < 0 || quality > 100)
    throw PixelmillArgumentError(u"quality"_s, u"must be between 0 and 100"_s, QString::number(quality));
}

void PixelmillValidator::checkSourceAndTargetPath(const QString& source, const QString& target) const {
  // The paths are compared as text, so two spellings of one file count as different.
  if (source == target)
    throw PixelmillArgumentError(u"targetPath"_s, u"Target path and source path cannot be the same."_s);
}

void PixelmillValidator::checkFileNameAndFormat(const QString&, CompressFormat) const {}

QCoro::Task<std::optional<QString>> PixelmillPlatform::compressAndGetFile(QString, QString, CompressFormat, int, int,
                                                                          int) {
  throw PixelmillUnimplementedError();
  // Never reached, but it makes the function a coroutine, so the error above arrives when the task
  // is awaited and not at the call.
  co_return std::nullopt;
}

PixelmillPlatform& PixelmillPlatform::instance() { return *platformSlot(); }
void PixelmillPlatform::setInstance(std::shared_ptr<PixelmillPlatform> platform) {
  // Null puts the default platform back, whose compression call throws
  // PixelmillUnimplementedError.
  platformSlot() = platform ? std::move(platform) : std::make_shared<PixelmillPlatform>();
}

PixelmillWindows::PixelmillWindows(BinaryMessenger& messenger)
    : m_channel(std::make_unique<MethodChannel>(messenger, u"pixelmill"_s)) {}
PixelmillWindows::~PixelmillWindows() = default;

void PixelmillWindows::registerWith(BinaryMessenger& messenger) {
  setInstance(std::make_shared<PixelmillWindows>(messenger));
}

QCoro::Task<std::optional<QString>> PixelmillWindows::compressAndGetFile(QString source, QString target,
                                                                         CompressFormat format, int targetWidth,
                                                                         int targetHeight, int quality) {
  // All checks run before anything is sent over the channel. As this is a coroutine, their
  // exceptions reach the caller on co_await.
  m_validator.checkCommonParameters(quality, targetHeight, targetWidth);
  if (!QFileInfo::exists(source)) throw CompressError(u"Image file does not exist in "_s + source + u"."_s);
  m_validator.checkSourceAndTargetPath(source, target);
  m_validator.checkFileNameAndFormat(target, format);
  // The list is positional: the plug-in gets no names, so moving, adding or dropping an entry
  // changes what the later ones mean.
  sl::ValueList args{sl_qt::str(source),
                     sl::Value(int32_t(targetWidth)),
                     sl::Value(int32_t(targetHeight)),
                     sl::Value(int32_t(quality)),
                     sl_qt::str(target),
                     sl::Value(int32_t(0)),
                     sl::Value(true),
                     sl::Value(int32_t(nativeFormatCode(format))),
                     sl::Value(false),
                     sl::Value(int32_t(1)),
                     sl::Value(int32_t(1))};
  auto call = m_channel->invokeMethod(u"compressWithFileAndGetFile"_s, sl::Value(std::move(args)));
  const sl::MethodReply reply = co_await std::move(call);
  // A reply ends in one of four ways: not implemented and error become exceptions, a null result
  // becomes none, and anything else is taken as the path text.
  if (reply.kind == sl::MethodReply::Kind::NotImplemented) throw PixelmillUnimplementedError();
  if (reply.kind == sl::MethodReply::Kind::Error)
    throw PixelmillPlatformError(QString::fromStdString(reply.errorCode),
                                 QString::fromStdString(reply.errorMessage.value_or(std::string())));
  const sl::Value& value = reply.result;
  if (value.isNull()) co_return std::nullopt;
  co_return sl_qt::str(value);
}

QCoro::Task<std::optional<QString>> Pixelmill::compressAndGetFile(QString source, QString target, CompressFormat format,
                                                                  int targetWidth, int targetHeight, int quality) {
  // The platform is looked up on each call, so a replacement set by setInstance applies from the
  // next call on.
  auto call = PixelmillPlatform::instance().compressAndGetFile(std::move(source), std::move(target), format,
                                                               targetWidth, targetHeight, quality);
  co_return co_await std::move(call);
}

QSize PixelmillEngine::readTargetSize(const QString& file, std::optional<int> maxDimension) {
  QImageReader reader(file);
  reader.setDecideFormatFromContent(true);
  reader.setAutoTransform(false);
  const QSize stored = reader.canRead() ? reader.size() : QSize();
  // Without a readable size there is nothing to compute a target from, and this also keeps zero
  // sides away from scaledToLongSide.
  if (!stored.isValid() || stored.isEmpty())
    throw ImageAnalyzeFailedException(u"Unable to decode input for native sizing."_s);
  // The plug-in turns the picture upright before scaling, so size it the way it stands.
  const bool swapped = reader.transformation().testFlag(QImageIOHandler::TransformationRotate90);
  // The Rotate90 bit is also part of Qt's 270 degree and mirrored quarter-turn values, so this one
  // test covers them all. A picture stored as 4000 x 3000 with a quarter turn counts as 3000 x
  // 4000, and a limit of 2000 gives 1500 x 2000.
  const QSize upright = swapped ? stored.transposed() : stored;
  return scaledToLongSide(upright, maxDimension);
}

QCoro::Task<QString> PixelmillEngine::compress(EngineCompressRequest request) {
  // No bare rethrow inside a coroutine's handler (GCC 12 mishandles it): the error is
  // taken out of the handler and raised again after it.
  std::exception_ptr error;
  try {
    const QString input = request.inputFile;
    const std::optional<int> maxDimension = request.maxDimension;
    auto sizing = runImageWorker([input, maxDimension] { return readTargetSize(input, maxDimension); });
    const QSize target = co_await std::move(sizing);
    QDir().mkpath(QFileInfo(request.outputPath).absolutePath());
    // Lossless mode overrides the requested quality with 100, the top of the range the validator
    // accepts.
    const int quality = request.mode == CompressionMode::losslessWebp ? 100 : request.quality;
    auto call =
        Pixelmill::compressAndGetFile(request.inputFile, request.outputPath, compressFormatOf(request.targetFormat),
                                      target.width(), target.height(), quality);
    const std::optional<QString> written = co_await std::move(call);
    // None is a valid answer at the platform level, but here a path must be returned, so it counts
    // as a failure.
    if (!written) throw ImageCompressFailedException(u"Native engine returned null output."_s);
    co_return *written;
  } catch (...) {
    error = std::current_exception();
  }
  // Reached only after a failure, since success has already returned. This second try sorts the
  // saved error: an ImageCompressionException stays as it is, keeping its type for the caller, and
  // anything else is replaced by a wrapper that carries its text.
  try {
    std::rethrow_exception(error);
  } catch (const ImageCompressionException&) {
  } catch (...) {
    error = std::make_exception_ptr(
        ImageCompressFailedException(u"Native compression failed: "_s + errorText(std::current_exception())));
  }
  std::rethrow_exception(error);
}

// Makes the extension match the bytes really written. For "jpg", "a/photo.webp" and "a/photo.jpeg"
// become "a/photo.jpg", "a/photo" gains ".jpg", and "a/photo.JPG" is returned unchanged because
// case is ignored.
QString ImagePackageEngine::resolveOutputPath(const QString& outputPath, const QString& extension) {
  const QString wanted = u"."_s + extension.toLower();
  const QFileInfo info(outputPath);
  const QString suffix = info.suffix().isEmpty() ? QString() : u"."_s + info.suffix().toLower();
  if (suffix == wanted) return outputPath;
  const QString base =
      info.suffix().isEmpty() ? outputPath : outputPath.left(outputPath.size() - info.suffix().size() - 1);
  return base + wanted;
}

QString ImagePackageEngine::compressNow(const EngineCompressRequest& request) {
  try {
    QImageReader reader(request.inputFile);
    reader.setDecideFormatFromContent(true);
    // Upright pixels: the writer keeps no EXIF, so the turn must be in the pixels.
    reader.setAutoTransform(true);
    // The size is asked for before read(). It may still lack the turn, which does not matter to
    // the limits, as they treat width and height alike.
    const QSize header = reader.canRead() ? reader.size() : QSize();
    if (!header.isValid()) throw ImageCompressFailedException(u"Built-in engine cannot decode the input picture."_s);
    // Refused before any pixel buffer exists.
    if (!withinDecodeLimits(header))
      throw InvalidInputImageException(u"Image dimensions exceed the decode limit."_s, u"image_dimensions_too_large"_s);
    QImage image = reader.read();
    if (image.isNull()) throw ImageCompressFailedException(u"Built-in engine cannot decode the input picture."_s);
    const QSize target = scaledToLongSide(image.size(), request.maxDimension);
    // The target already carries the proportions, so Qt is told not to work them out again.
    if (target != image.size()) image = image.scaled(target, Qt::IgnoreAspectRatio, Qt::FastTransformation);

    QByteArray format;
    QString extension;
    switch (request.targetFormat) {
    case ImageFormat::jpeg:
      format = "jpeg";
      extension = u"jpg"_s;
      break;
    case ImageFormat::png:
      format = "png";
      extension = u"png"_s;
      break;
    case ImageFormat::webp:
      // A webp request is encoded as PNG when it must be lossless and as JPEG otherwise; the
      // extension changes with it, and so does the returned path.
      if (request.mode == CompressionMode::losslessWebp) {
        format = "png";
        extension = u"png"_s;
      } else {
        format = "jpeg";
        extension = u"jpg"_s;
      }
      break;
    default:
      throw UnsupportedImageFormatException(u"Target format "_s + enumName(request.targetFormat) +
                                            u" is not supported by the built-in engine."_s);
    }
    // Encoding goes to memory first, so a failed encode leaves a file already at the output path
    // untouched.
    QByteArray encoded;
    QBuffer buffer(&encoded);
    buffer.open(QIODevice::WriteOnly);
    QImageWriter writer(&buffer, format);
    // Quality is passed on for JPEG alone; PNG loses no detail whatever the request says.
    if (format == "jpeg") writer.setQuality(request.quality);
    if (!writer.write(image)) throw std::runtime_error(writer.errorString().toStdString());
    const QString path = resolveOutputPath(request.outputPath, extension);
    QDir().mkpath(QFileInfo(path).absolutePath());
    QString why;
    if (!SafeFileWriter::tryReplace(path, encoded, &why))
      throw std::runtime_error("cannot write " + path.toStdString() + ": " + why.toStdString());
    return path;
  } catch (const ImageCompressionException&) {
    // Errors that already have a meaning for callers pass unchanged; only others are wrapped
    // below.
    throw;
  } catch (...) {
    throw ImageCompressFailedException(u"Built-in engine failed: "_s + errorText(std::current_exception()));
  }
}

QCoro::Task<QString> ImagePackageEngine::compress(EngineCompressRequest request) {
  // The request is copied into the job, so the job does not depend on this coroutine's own copy.
  auto task = runImageWorker([request] { return compressNow(request); });
  co_return co_await std::move(task);
}
