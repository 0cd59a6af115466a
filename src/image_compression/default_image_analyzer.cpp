/*
 * Works out a picture's format, upright size, alpha and content kind from its bytes, then combines
 * that result with a job's settings into a compression plan. The coroutine entry points run the
 * static functions on a worker; these share no state and depend only on their arguments. Size
 * limits are tested on the header before pixels are decoded. JPEGs and opaque WebPs then take
 * short routes, while the rest are decoded in full and judged by sampled transparency.
 */
#include "image_compression/default_image_analyzer.h"

#include "image_compression/compression_exceptions.h"
#include "image_compression/image_file_validator.h"
#include "image_compression/image_worker.h"

#include <QBuffer>
#include <QFile>
#include <QImageIOHandler>
#include <QImageReader>

#include <algorithm>

#include <webp/decode.h>

namespace {
constexpr int kOpaqueAlpha = 248;  // 0.97 of 255, rounded up: alpha/255 >= 0.97
// Alpha 248 to 254 counts as opaque here but still as alpha in hasPotentialAlpha, so a picture may
// have alpha and yet a transparency of 0.
bool opaque(QRgb p) { return qAlpha(p) >= kOpaqueAlpha; }

// A still WebP without alpha (every lossy WebP the codec writes) is a photo whatever its
// pixels: only that it decodes counts. The library under the toolkit's reader decodes it to
// its own planes, without making RGB pixels nobody reads. (Its filtering thread is left off:
// on a busy machine it made the decode slower, not faster.)
// False where it is something else (alpha, animation) or does not decode: the toolkit decides.
bool decodesAsOpaqueWebp(const QByteArray& bytes, QSize header) {
  WebPDecoderConfig config;
  // This fails when the headers and the linked library disagree on their ABI; the picture then
  // takes the toolkit's route.
  if (!WebPInitDecoderConfig(&config)) return false;
  const auto* data = reinterpret_cast<const uint8_t*>(bytes.constData());
  const auto size = static_cast<size_t>(bytes.size());
  if (WebPGetFeatures(data, size, &config.input) != VP8_STATUS_OK) return false;
  if (config.input.has_alpha || config.input.has_animation) return false;
  // The caller reports the header's size as the result, so a disagreement between the two readers
  // leaves the picture to the full decode.
  if (QSize(config.input.width, config.input.height) != header) return false;
  config.output.colorspace = MODE_YUV;
  const bool decoded = WebPDecode(data, size, &config) == VP8_STATUS_OK;
  // The outcome is already held in `decoded`, so the planes are freed on success and failure
  // alike.
  WebPFreeDecBuffer(&config.output);
  return decoded;
}
}  // namespace

QCoro::Task<ImageAnalysisResult> DefaultImageAnalyzer::analyze(QString file) {
  auto task = runImageWorker([file] { return analyzeNow(file); });
  co_return co_await std::move(task);
}

QCoro::Task<ImageAnalysisResult> DefaultImageAnalyzer::analyzeBytes(QByteArray bytes, bool provenDecodable) {
  // Capturing the byte array copies only a reference to its shared data, which keeps the bytes
  // alive for the worker.
  auto task = runImageWorker([bytes, provenDecodable] { return analyzeBytesNow(bytes, provenDecodable); });
  co_return co_await std::move(task);
}

QByteArray DefaultImageAnalyzer::readPicture(const QString& file) {
  try {
    QFile f(file);
    // Thrown to the handler below, so that a failed open leaves as an analysis failure with the
    // same prefix as other errors.
    if (!f.open(QIODevice::ReadOnly)) throw std::runtime_error("cannot open the picture");
    return f.readAll();
  } catch (const std::exception& e) {
    throw ImageAnalyzeFailedException(u"Analyze failed: "_s + QString::fromUtf8(e.what()));
  }
}

ImageAnalysisResult DefaultImageAnalyzer::analyzeNow(const QString& file) {
  // `provenDecodable` keeps its default of false, so a JPEG analysed by file name gets its trial
  // decode.
  return analyzeBytesNow(readPicture(file));
}

ImageAnalysisResult DefaultImageAnalyzer::analyzeBytesNow(const QByteArray& bytes, bool provenDecodable) {
  try {
    if (bytes.isEmpty()) throw InvalidInputImageException(u"Input image is empty."_s, u"invalid_input_image"_s);
    const ImageFormat format = detectSupportedImageFormat(bytes);
    if (format == ImageFormat::unknown)
      throw UnsupportedImageFormatException(u"Image format cannot be verified from file content."_s);
    QBuffer buffer;
    buffer.setData(bytes);
    buffer.open(QIODevice::ReadOnly);
    QImageReader reader(&buffer);
    reader.setDecideFormatFromContent(true);
    // This turns only the image that read() returns; size() still gives the stored, unturned size.
    reader.setAutoTransform(true);
    const QSize header = reader.canRead() ? reader.size() : QSize();
    // An unreadable header gives an invalid size and ends here too. The product is widened first:
    // 50000 by 50000 is 2.5 billion, more than a 32-bit int holds.
    if (!header.isValid() || header.width() < 1 || header.height() < 1 ||
        header.width() > ImageFileValidator::kMaxSide || header.height() > ImageFileValidator::kMaxSide ||
        qint64(header.width()) * header.height() > ImageFileValidator::kMaxPixels)
      throw InvalidInputImageException(u"Image dimensions exceed limits."_s, u"invalid_input_image"_s);
    if (format == ImageFormat::jpeg) {
      // No pixel of a JPEG counts here (it has no alpha, so it is a photo): the decode only
      // proves it readable, which a decode at an eighth does (all of its compressed data is
      // read) for a fraction of the work; bytes the validator has decoded already need no
      // second decode. Its size is the header's, turned upright.
      const bool turned = reader.transformation() & QImageIOHandler::TransformationRotate90;
      if (!provenDecodable) {
        reader.setScaledSize(eighthOf(header));
        if (reader.read().isNull()) throw ImageAnalyzeFailedException(u"Unable to decode image."_s);
      }
      ImageAnalysisResult r;
      r.format = format;
      r.hasAlpha = false;
      r.contentKind = ImageContentKind::photo;
      // A quarter turn either way swaps the sides: stored as 4000 by 3000, the picture is reported
      // as 3000 by 4000.
      r.width = turned ? header.height() : header.width();
      r.height = turned ? header.width() : header.height();
      r.fileSize = bytes.size();
      return r;
    }
    // A WebP with an orientation to apply must go through the reader, because this route reports
    // the header's size unturned.
    if (format == ImageFormat::webp && reader.transformation() == QImageIOHandler::TransformationNone &&
        decodesAsOpaqueWebp(bytes, header)) {
      ImageAnalysisResult r;
      r.format = format;
      r.hasAlpha = false;
      r.contentKind = ImageContentKind::photo;
      r.width = header.width();
      r.height = header.height();
      r.fileSize = bytes.size();
      return r;
    }
    // The image comes back already turned, so its own width and height are the upright ones.
    QImage image = reader.read();
    if (image.isNull()) throw ImageAnalyzeFailedException(u"Unable to decode image."_s);
    ImageAnalysisResult r;
    r.format = format;
    r.hasAlpha = hasPotentialAlpha(format, image);
    const double transparency = r.hasAlpha ? computeTransparency(image) : 0.0;
    r.contentKind = classifyContent(image, r.hasAlpha, transparency);
    r.width = image.width();
    r.height = image.height();
    r.fileSize = bytes.size();
    return r;
  } catch (const ImageCompressionException&) {
    // Failures of this family keep their type and code; the handler stands before the general one
    // so that they are not wrapped.
    throw;
  } catch (const std::exception& e) {
    throw ImageAnalyzeFailedException(u"Analyze failed: "_s + QString::fromUtf8(e.what()));
  }
}

// Looks at every pixel, not a sample, and stops at the first one below 255. An alpha channel that
// is opaque throughout therefore counts as no alpha.
bool DefaultImageAnalyzer::hasPotentialAlpha(ImageFormat format, const QImage& image) {
  if (format == ImageFormat::jpeg || format == ImageFormat::bmp || !image.hasAlphaChannel()) return false;
  // Brings indexed and other layouts to one 32-bit word per pixel, which the cast to QRgb below
  // relies on.
  const QImage argb = image.convertToFormat(QImage::Format_ARGB32);
  for (int y = 0; y < argb.height(); ++y) {
    const auto* line = reinterpret_cast<const QRgb*>(argb.constScanLine(y));
    for (int x = 0; x < argb.width(); ++x)
      if (qAlpha(line[x]) < 255) return true;
  }
  return false;
}

// The step applies to both axes, so the work falls with its square. A 4000 by 3000 picture has 12
// million pixels, gets step 8 and is judged from 500 by 375 samples. Exactly 8000000 pixels still
// gets step 6.
int DefaultImageAnalyzer::sampleStep(const QImage& image) {
  const qint64 pixels = qint64(image.width()) * image.height();
  if (pixels > 8000000) return 8;
  if (pixels > 4000000) return 6;
  if (pixels > 1000000) return 4;
  return 2;
}

// Gives the share of sampled pixels that are not opaque; a half-transparent pixel counts as much
// as a clear one.
double DefaultImageAnalyzer::computeTransparency(const QImage& image) {
  const int s = sampleStep(image);
  qint64 visited = 0, clear = 0;
  for (int y = 0; y < image.height(); y += s)
    for (int x = 0; x < image.width(); x += s) {
      ++visited;
      if (!opaque(image.pixel(x, y))) ++clear;
    }
  return visited == 0 ? 0.0 : double(clear) / double(visited);
}

// Gives the share of the picture covered by the box around its opaque samples. In a 100 by 100
// picture (step 2) with opaque pixels from 20 to 59 on both axes, the samples span 20 to 58, so
// the ratio is 39 * 39 / 10000, about 0.15.
double DefaultImageAnalyzer::estimateOpaqueBoundsRatio(const QImage& image) {
  const int s = sampleStep(image);
  int minX = INT_MAX, minY = INT_MAX, maxX = -1, maxY = -1;
  for (int y = 0; y < image.height(); y += s)
    for (int x = 0; x < image.width(); x += s) {
      if (!opaque(image.pixel(x, y))) continue;
      minX = std::min(minX, x);
      maxX = std::max(maxX, x);
      minY = std::min(minY, y);
      maxY = std::max(maxY, y);
    }
  const double area = double(image.width()) * image.height();
  // `maxX` is still -1 when no sample was opaque, and the minima then hold no position.
  if (maxX < 0 || area == 0) return 0.0;
  return double(maxX - minX + 1) * double(maxY - minY + 1) / area;
}

ImageContentKind DefaultImageAnalyzer::classifyContent(const QImage& image, bool potentialAlpha, double transparency) {
  if (!potentialAlpha) return ImageContentKind::photo;
  const double bounds = estimateOpaqueBoundsRatio(image);
  const double aspect = image.height() == 0 ? 0.0 : double(image.width()) / image.height();
  // A long, narrow picture passes with less transparency: at 1000 by 200 (aspect 5), transparency
  // 0.4 and bounds 0.4 make a graphic, while at 400 by 200 the same values leave a photo.
  if (transparency > 0.35 && bounds < 0.45 && (aspect > 4 || aspect < 0.25)) return ImageContentKind::graphic;
  if (transparency > 0.55 && bounds < 0.55) return ImageContentKind::graphic;
  return ImageContentKind::photo;
}

CompressionPlan DefaultCompressionPolicy::decide(const CompressionJobRequest& request,
                                                 const ImageAnalysisResult& analysis) const {
  CompressionPlan plan;
  plan.quality = std::clamp(request.lossyQuality, 1, 100);
  const bool alphaGraphicLossless = analysis.hasAlpha && request.allowLosslessForAlphaGraphics;
  switch (request.intent) {
  // A stated graphic intent overrides the analysed content kind; only the automatic intent
  // consults it. Both need alpha and the job's permission for lossless output.
  case CompressionIntent::graphic:
    plan.mode = alphaGraphicLossless ? CompressionMode::losslessWebp : CompressionMode::lossyWebp;
    break;
  case CompressionIntent::photo: plan.mode = CompressionMode::lossyWebp; break;
  case CompressionIntent::auto_:
    plan.mode = alphaGraphicLossless && analysis.contentKind == ImageContentKind::graphic
                    ? CompressionMode::losslessWebp
                    : CompressionMode::lossyWebp;
    break;
  }
  plan.targetFormat = request.forceWebpOutput ? ImageFormat::webp : analysis.format;
  plan.maxDimension = request.maxDimension;
  plan.keepAlpha = analysis.hasAlpha;
  const QList<CompressionEngine> defaults{CompressionEngine::pixelmill, CompressionEngine::imagePackage};
  if (!request.preferredEngine) {
    plan.enginePriority = defaults;
  } else {
    // The preferred engine comes first and is not repeated: preferring imagePackage gives
    // imagePackage, pixelmill with fallback, and imagePackage alone without it.
    plan.enginePriority = {*request.preferredEngine};
    if (request.enableFallback)
      for (auto e : defaults)
        if (e != *request.preferredEngine) plan.enginePriority.append(e);
  }
  return plan;
}
