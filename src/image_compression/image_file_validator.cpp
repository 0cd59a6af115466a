/*
 * Decides whether a file holds an acceptable picture and reports its digests, format and pixel
 * size. A validation waits for the one before it, reads the whole file, hashes it on a worker and
 * looks the digest up among remembered results; only an unknown digest leads to an inspection.
 * Checks go from cheap to costly: signature, container, header size, then a decode. HEIF content
 * passes the inspection undecoded and gets its size from a separate probe. The worker lambdas
 * capture copies of their input and leave the remembered results alone.
 */
#include "image_compression/image_file_validator.h"

#include "base/service/root_service.h"

#include "image_compression/compression_exceptions.h"
#include "image_compression/heif_library.h"
#include "image_compression/image_digests.h"
#include "image_compression/image_worker.h"

#include <QBuffer>
#include <QFile>
#include <QFileInfo>
#include <QImage>
#include <QImageReader>
#include <QPromise>

#include <memory>

namespace {

const QString kDecodeFailed = u"image_decode_failed"_s;

[[noreturn]] void fail(const QString& message, const QString& code) { throw InvalidInputImageException(message, code); }
[[noreturn]] void decodeFailed() { fail(u"Image content cannot be decoded."_s, kDecodeFailed); }
[[noreturn]] void tooLarge() { fail(u"Image dimensions exceed the decode limit."_s, u"image_dimensions_too_large"_s); }

// Most significant byte first, as PNG chunk lengths and HEIF box sizes are stored: 00 00 01 02
// gives 258. The caller must have checked that four bytes exist at the offset. Each byte is
// widened before its shift because uchar promotes to signed int, where a high byte shifted by 24
// would not fit.
quint32 be32(const QByteArray& b, qsizetype at) {
  const auto* p = reinterpret_cast<const uchar*>(b.constData()) + at;
  return (quint32(p[0]) << 24) | (quint32(p[1]) << 16) | (quint32(p[2]) << 8) | quint32(p[3]);
}
// Least significant byte first, as BMP and RIFF store sizes: 02 01 00 00 gives 258. The same
// precondition holds.
quint32 le32(const QByteArray& b, qsizetype at) {
  const auto* p = reinterpret_cast<const uchar*>(b.constData()) + at;
  return (quint32(p[3]) << 24) | (quint32(p[2]) << 16) | (quint32(p[1]) << 8) | quint32(p[0]);
}

// Two letters are a weak signature, so the length stored at offset 2 must also equal the real byte
// count; a cut file or one with extra bytes is refused.
bool hasValidBmpSize(const QByteArray& b) {
  return b.size() >= 14 && uchar(b[0]) == 0x42 && uchar(b[1]) == 0x4D && qint64(le32(b, 2)) == b.size();
}

ImageFormat detectHeifFamily(const QByteArray& b) {
  if (b.size() < 16 || b.mid(4, 4) != "ftyp") return ImageFormat::unknown;
  const qint64 boxSize = be32(b, 0);
  // The upper bound keeps the brand loop inside the data. The special box sizes 0 and 1 fall below
  // 16 and so end as unknown.
  if (boxSize < 16 || boxSize > b.size()) return ImageFormat::unknown;
  QList<QByteArray> brands{b.mid(8, 4)};
  // The major brand sits at 8 and the compatible ones start at 16, after the minor version. A box
  // of 24 bytes gives the brands at 8, 16 and 20.
  for (qint64 at = 16; at + 4 <= boxSize; at += 4) brands.append(b.mid(at, 4));
  // Must come before the generic brands below: an AVIF file commonly lists mif1 too and would
  // otherwise pass as HEIC.
  for (const auto& br : brands)
    if (br == "avif" || br == "avis") return ImageFormat::unknown;
  for (const char* heic : {"heic", "heix", "hevc", "hevx", "heim", "heis", "hevm", "hevs"})
    if (brands.contains(QByteArray(heic))) return ImageFormat::heic;
  if (brands.contains(QByteArray("mif1")) || brands.contains(QByteArray("msf1"))) return ImageFormat::heic;
  return ImageFormat::unknown;
}

// Takes 64-bit values so the product cannot overflow. Both rules matter: 12000 x 12000 passes the
// side limit but has 144,000,000 pixels, and at a width of 12000 the height may reach only 3495.
bool sizeWithinLimits(qint64 w, qint64 h) {
  return w <= ImageFileValidator::kMaxSide && h <= ImageFileValidator::kMaxSide &&
         w * h <= ImageFileValidator::kMaxPixels;
}

// Returns when the structure looks complete and throws otherwise. No case falls into the next,
// since decodeFailed() does not return. BMP takes the default because its length was already
// compared during detection.
void validateContainer(const QByteArray& b, ImageFormat format) {
  switch (format) {
  case ImageFormat::jpeg:
    // Searches backwards for the end marker, so extra bytes after it are tolerated and a normal
    // file matches almost at once.
    for (qsizetype i = b.size() - 2; i >= 0; --i)
      if (uchar(b[i]) == 0xFF && uchar(b[i + 1]) == 0xD9) return;
    decodeFailed();
  case ImageFormat::png: {
    qint64 pos = 8;
    bool sawIdat = false;
    // Twelve bytes are the smallest chunk: length, type and checksum with no data.
    while (b.size() - pos >= 12) {
      const qint64 length = be32(b, pos);
      // Compared by subtraction from what is left, so a chunk that claims more than the file holds
      // is refused before the position moves past the end.
      if (length > b.size() - pos - 12) decodeFailed();
      const QByteArray type = b.mid(pos + 4, 4);
      if (type == "IDAT") sawIdat = true;
      if (type == "IEND") {
        // The end chunk must be empty and come after image data; whatever follows it is not looked
        // at.
        if (length == 0 && sawIdat) return;
        decodeFailed();
      }
      // A 13-byte header chunk at 8 puts the next chunk at 33.
      pos += length + 12;
    }
    decodeFailed();
  }
  case ImageFormat::webp:
    // The RIFF length leaves out its own first eight bytes, hence the addition.
    if (qint64(le32(b, 4)) + 8 == b.size()) return;
    decodeFailed();
  case ImageFormat::gif:
    if (uchar(b[b.size() - 1]) == 0x3B) return;
    decodeFailed();
  default: return;
  }
}

}  // namespace

// Adding 7 before dividing rounds up: 4000 x 3001 gives 500 x 376, and a side of 1 stays 1 instead
// of becoming 0.
QSize eighthOf(const QSize& size) { return QSize((size.width() + 7) / 8, (size.height() + 7) / 8); }

namespace {

// The facts known from the bytes alone, before any check of the content.
CompressionUploadFileMeta describe(const QByteArray& bytes, ImageFormat format, const QString& sha256) {
  // Width, height and MD5 are left for the callers to fill in.
  CompressionUploadFileMeta meta;
  meta.sha256 = sha256;
  meta.sizeBytes = bytes.size();
  meta.format = enumName(format);
  meta.contentType = contentTypeOf(format);
  return meta;
}

// A reader over the bytes after the checks made before any pixel is decoded: the container,
// then the header (its size as stored, not turned) and its limits.
struct CheckedReader {
  // Declared before the reader, which holds a pointer to it: members are destroyed in reverse
  // order, so the reader goes first.
  QBuffer buffer;
  QImageReader reader;
  QSize header;
  CheckedReader(const QByteArray& bytes, ImageFormat format) {
    validateContainer(bytes, format);
    buffer.setData(bytes);
    buffer.open(QIODevice::ReadOnly);
    reader.setDevice(&buffer);
    reader.setDecideFormatFromContent(true);
    // Keeps a decoded frame in its stored orientation, so its sides can be compared with the
    // header's.
    reader.setAutoTransform(false);
    if (!reader.canRead()) decodeFailed();
    header = reader.size();
    if (!header.isValid() || header.width() < 1 || header.height() < 1) decodeFailed();
    if (!sizeWithinLimits(header.width(), header.height())) tooLarge();
  }
};

// Runs on a worker: container check, header, limits, the first frame.
CompressionUploadFileMeta inspect(const QByteArray& bytes, const QString& sha256) {
  const ImageFormat format = detectSupportedImageFormat(bytes);
  if (format == ImageFormat::unknown)
    throw UnsupportedImageFormatException(u"Image format cannot be verified from file content."_s);
  CompressionUploadFileMeta meta = describe(bytes, format, sha256);
  // HEIC is only described here; readFile() adds its size after the probe.
  if (format != ImageFormat::heic) {
    try {
      CheckedReader checked(bytes, format);
      QImageReader& reader = checked.reader;
      const QSize header = checked.header;
      // A JPEG's frame always has its header's size. Decoded at an eighth of it, all of the
      // compressed data is still read (where a broken file fails) for a fraction of the work.
      const bool jpeg = format == ImageFormat::jpeg;
      if (jpeg) reader.setScaledSize(eighthOf(header));
      const QImage frame = reader.read();
      if (frame.isNull() || frame.width() < 1 || frame.height() < 1) decodeFailed();
      // The scaled JPEG frame is not the picture's real size, so the header's is reported. For
      // other formats the decoded frame may differ from the header, so it is measured against the
      // limits again.
      const QSize frameSize = jpeg ? header : frame.size();
      if (!sizeWithinLimits(frameSize.width(), frameSize.height())) tooLarge();
      meta.width = frameSize.width();
      meta.height = frameSize.height();
    } catch (const ImageCompressionException&) {
      // Keeps the original code, so that a picture over the limits is not reported as one that
      // cannot be decoded.
      throw;
    } catch (const std::exception&) {
      decodeFailed();
    }
  }
  meta.md5 = md5Hex(bytes);
  return meta;
}

// The platform HEIF decoder: libheif, opened at the first HEIF picture. Every object is
// released on every path.
QSize libheifProbe(const QByteArray& bytes) {
  const HeifLibrary* heif = HeifLibrary::shared();
  if (!heif) throw std::runtime_error("libheif is not available");
  // Owners are declared in the order context, handle, image, so they are released in the reverse
  // order.
  std::unique_ptr<heif_context, decltype(heif->contextFree)> ctx(heif->contextAlloc(), heif->contextFree);
  if (!ctx) throw std::runtime_error("no heif context");
  // The context reads directly from the caller's bytes, which must stay alive and unchanged until
  // it is freed.
  heif_error err =
      heif->readFromMemoryWithoutCopy(ctx.get(), bytes.constData(), static_cast<size_t>(bytes.size()), nullptr);
  if (err.code != heif_error_Ok) throw std::runtime_error(err.message);
  heif_image_handle* rawHandle = nullptr;
  err = heif->primaryImageHandle(ctx.get(), &rawHandle);
  if (err.code != heif_error_Ok) throw std::runtime_error(err.message);
  std::unique_ptr<heif_image_handle, decltype(heif->imageHandleRelease)> handle(rawHandle, heif->imageHandleRelease);
  const int w = heif->imageHandleWidth(handle.get());
  const int h = heif->imageHandleHeight(handle.get());
  if (w < 1 || h < 1) decodeFailed();
  // Checked on the handle's size, before the decode allocates the pixels.
  if (!sizeWithinLimits(w, h)) tooLarge();
  heif_image* rawImage = nullptr;
  err = heif->decodeImage(handle.get(), &rawImage, heif_colorspace_RGB, heif_chroma_interleaved_RGB, nullptr);
  // Ownership is taken before the error is tested, so an image delivered along with an error is
  // released too. The pixels only prove that the decode works; the size returned is the handle's.
  std::unique_ptr<heif_image, decltype(heif->imageRelease)> image(rawImage, heif->imageRelease);
  if (err.code != heif_error_Ok || !image) throw std::runtime_error(err.message ? err.message : "decode failed");
  return QSize(w, h);
}

// The worker hands failures over as values; this turns them back into exceptions for the awaiting
// coroutine.
QCoro::Task<QSize> awaitProbe(QFuture<std::variant<QSize, std::exception_ptr>> future) {
  co_await future;
  auto outcome = future.result();
  if (auto* e = std::get_if<std::exception_ptr>(&outcome)) std::rethrow_exception(*e);
  co_return std::get<QSize>(outcome);
}

}  // namespace

ImageFormat detectSupportedImageFormat(const QByteArray& b) {
  // Twelve bytes cover each offset read below, up to the WEBP tag at 8 to 11, and the length that
  // validateContainer() reads at 4.
  if (b.size() < 12) return ImageFormat::unknown;
  if (b.startsWith("\x89PNG\r\n\x1a\n")) return ImageFormat::png;
  if (b.startsWith("GIF87a") || b.startsWith("GIF89a")) return ImageFormat::gif;
  if (uchar(b[0]) == 0xFF && uchar(b[1]) == 0xD8 && uchar(b[2]) == 0xFF) return ImageFormat::jpeg;
  if (b.startsWith("RIFF") && b.mid(8, 4) == "WEBP") return ImageFormat::webp;
  if (b.startsWith("BM")) return hasValidBmpSize(b) ? ImageFormat::bmp : ImageFormat::unknown;
  return detectHeifFamily(b);
}

ImageFileValidator& ImageFileValidator::instance() { return *rootService<ImageFileValidator>("ImageFileValidator"); }

std::shared_ptr<ImageFileValidator> ImageFileValidator::ifCreated() {
  auto& registry = ServiceRegistry::global();
  return registry.isRegistered<ImageFileValidator>() ? registry.find<ImageFileValidator>() : nullptr;
}

ImageFileValidator::ImageFileValidator() : m_heifProbe(libheifProbe) {}

// An empty function brings the libheif probe back.
void ImageFileValidator::setHeifProbe(HeifProbe probe) {
  m_heifProbe = probe ? std::move(probe) : HeifProbe(libheifProbe);
}

void ImageFileValidator::forgetForTests() {
  // Both go together, since the map's entries hold iterators into the list.
  m_order.clear();
  m_remembered.clear();
}

QCoro::Task<CompressionUploadFileMeta> ImageFileValidator::validate(QString file) {
  // Chain: each validation starts after the one before it, whatever its outcome.
  auto mine = std::make_shared<QPromise<void>>();
  mine->start();
  // The tail is swapped before the first suspension, so calls made in a row queue in call order: B
  // waits for A, and C for B.
  std::optional<QFuture<void>> previous = m_tail;
  m_tail = mine->future();
  // The destructor runs on return and on a throw alike, so a failed validation still wakes the
  // next one.
  struct Release {
    std::shared_ptr<QPromise<void>> promise;
    ~Release() { promise->finish(); }
  } release{mine};
  if (previous && !previous->isFinished()) co_await *previous;
  // Called only after the wait, because a QCoro task starts running at the call, not at the
  // co_await.
  auto task = readFile(std::move(file));
  co_return co_await std::move(task);
}

QCoro::Task<CompressionUploadFileMeta> ImageFileValidator::readFile(QString file) {
  QByteArray bytes;
  {
    // The block closes the file before the first suspension.
    const QFileInfo info(file);
    if (!info.isFile()) fail(u"Image file is missing."_s, u"image_file_missing"_s);
    const qint64 size = info.size();
    if (size < 1) fail(u"Image file is empty."_s, u"image_file_empty"_s);
    if (size > kMaxFileBytes) fail(u"Image file exceeds the size limit."_s, u"image_file_too_large"_s);
    QFile f(file);
    if (!f.open(QIODevice::ReadOnly)) fail(u"Image file cannot be read."_s, u"image_file_unreadable"_s);
    // Asks for one byte more than expected to notice growth: a file measured at 1000 bytes that
    // has grown yields 1001, and one that shrank yields fewer.
    bytes = f.read(size + 1);
    if (f.error() != QFileDevice::NoError) fail(u"Image file cannot be read."_s, u"image_file_unreadable"_s);
    if (bytes.size() != size) fail(u"Image file changed while reading."_s, u"image_file_changed"_s);
  }
  CompressionUploadFileMeta meta;
  try {
    auto digest = runImageWorker([bytes] { return sha256Hex(bytes); });
    const QString sha256 = co_await std::move(digest);
    if (const auto it = m_remembered.find(sha256); it != m_remembered.end()) {
      // Moves the entry to the most recently used end. A splice keeps the node, so the iterator
      // stored in the map stays valid.
      m_order.splice(m_order.end(), m_order, it->second);
      const CompressionUploadFileMeta remembered = it->first;  // a copy: the entry stays
      co_return remembered;
    }
    ++m_inspectCount;
    auto inspected = runImageWorker([bytes, sha256] { return inspect(bytes, sha256); });
    meta = co_await std::move(inspected);
  } catch (const ImageTimeoutError&) {
    fail(u"Image inspection timed out."_s, u"image_processing_timeout"_s);
  }
  // Stands outside the try above, so the probe's state errors reach the caller unchanged.
  if (meta.format == enumName(ImageFormat::heic)) {
    auto probe = validateHeif(bytes);
    const QSize size = co_await std::move(probe);
    meta.width = size.width();
    meta.height = size.height();
  }
  // Reached only when everything succeeded; a failure is not remembered, and the same content is
  // inspected again next time.
  remember(meta);
  co_return meta;
}

QCoro::Task<QSize> ImageFileValidator::validateHeif(QByteArray bytes) {
  // A decode that outlived its time limit cannot be stopped, so no second one is started beside
  // it.
  if (*m_probePending) throw CompressionStateError(u"Platform image decoder is still busy; restart required."_s);
  *m_probePending = true;
  using Outcome = std::variant<QSize, std::exception_ptr>;
  allowLargestPicture();
  // The lambda owns copies of the probe and the bytes, so it can finish after the validator is
  // gone or the probe was replaced.
  QFuture<Outcome> future = WorkerPools::compute().run([probe = m_heifProbe, bytes]() -> Outcome {
    try {
      return probe(bytes);
    } catch (const ImageCompressionException&) {
      // Exceptions travel as values in the variant. The program's own kind keeps its code; others,
      // such as libheifProbe()'s runtime errors, become a decode failure.
      return std::current_exception();
    } catch (...) {
      return std::make_exception_ptr(
          InvalidInputImageException(u"HEIF image cannot be decoded on this device."_s, kDecodeFailed));
    }
  });
  // The mark stays until the probe really ends, also after the caller gave up on it (or the
  // validator is gone).
  auto* watcher = new QFutureWatcher<Outcome>();
  QObject::connect(watcher, &QFutureWatcherBase::finished, watcher, [pending = m_probePending, watcher] {
    *pending = false;
    watcher->deleteLater();
  });
  // Set after the connection, so a probe that ends quickly cannot finish unnoticed and leave the
  // mark set.
  watcher->setFuture(future);
  try {
    auto waiting = withActiveTimeout(awaitProbe(future));
    co_return co_await std::move(waiting);
  } catch (const ImageTimeoutError&) {
    // Reported as a decoder state, not as an invalid picture: a stall says nothing about the file.
    throw CompressionStateError(u"Platform image decoder stalled; restart required."_s);
  }
}

// Leaves the order of use alone; only a validation makes an entry recent again.
std::optional<CompressionUploadFileMeta> ImageFileValidator::rememberedFor(const QString& sha256) const {
  const auto it = m_remembered.constFind(sha256);
  if (it == m_remembered.constEnd()) return std::nullopt;
  return it->first;
}

bool ImageFileValidator::rememberDecoded(const QByteArray& bytes, const ImageDigests& digests, QSize frame) {
  // What the inspection would find: everything it checks but the decode, which the caller
  // did. HEIF goes through its own probe, so it is never taken this way.
  const ImageFormat format = detectSupportedImageFormat(bytes);
  if (format == ImageFormat::unknown || format == ImageFormat::heic) return false;
  CompressionUploadFileMeta meta = describe(bytes, format, digests.sha256);
  try {
    // The frame is compared with the full header size for JPEG too: for a 4000 x 3000 picture,
    // passing 500 x 375 returns false.
    if (frame != CheckedReader(bytes, format).header) return false;  // turned, or another frame
  } catch (const std::exception&) {
    return false;
  }
  meta.width = frame.width();
  meta.height = frame.height();
  // The caller's digests are stored without being recomputed, so they must belong to exactly these
  // bytes.
  meta.md5 = digests.md5;
  remember(meta);
  return true;
}

void ImageFileValidator::remember(const CompressionUploadFileMeta& meta) {
  if (const auto it = m_remembered.find(meta.sha256); it != m_remembered.end()) {
    // Replaces the facts but keeps the entry's place in the order of use.
    it->first = meta;
  } else {
    // The list node must exist first, because the map stores an iterator to it.
    m_order.push_back(meta.sha256);
    m_remembered.insert(meta.sha256, {meta, std::prev(m_order.end())});
  }
  while (m_remembered.size() > kRememberLimit) {
    // The map goes first, as its key is read from the list's front node.
    m_remembered.remove(m_order.front());
    m_order.pop_front();
  }
}
