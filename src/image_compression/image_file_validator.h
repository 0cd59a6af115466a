#pragma once

#include "image_compression/compression_types.h"
#include "image_compression/image_digests.h"

#include <QByteArray>
#include <QCoroTask>
#include <QFuture>
#include <QHash>
#include <QSize>
#include <QString>

#include <atomic>
#include <functional>
#include <memory>
#include <list>
#include <optional>

// The format told by a picture's leading bytes; unknown when no accepted format matches.
ImageFormat detectSupportedImageFormat(const QByteArray& bytes);
// The size a JPEG decodes at in its quickest scaled decode (an eighth, rounded up): what the
// checks that only prove a JPEG readable decode it at.
QSize eighthOf(const QSize& size);

// Decides whether a file is a picture the pipeline accepts and describes it. Validations
// run one after another; results are remembered by content digest.
class ImageFileValidator {
public:
  static constexpr qint64 kMaxFileBytes = 20971520;
  static constexpr int kMaxSide = 12000;
  static constexpr qint64 kMaxPixels = 41943040;
  static constexpr int kRememberLimit = 8192;

  ImageFileValidator();
  // The composition root's validator.
  static ImageFileValidator& instance();
  // The same, or null before the root made it.
  static std::shared_ptr<ImageFileValidator> ifCreated();
  // The file's facts, or InvalidInputImageException / UnsupportedImageFormatException; the
  // HEIF decoder's busy and stalled states are CompressionStateErrors.
  static QCoro::Task<CompressionUploadFileMeta> read(QString file) { return instance().validate(std::move(file)); }
  QCoro::Task<CompressionUploadFileMeta> validate(QString file);

  // The remembered facts of the content with this SHA-256, if it was found good.
  [[nodiscard]] std::optional<CompressionUploadFileMeta> rememberedFor(const QString& sha256) const;
  // Remembers bytes whose first frame the caller has just decoded with the toolkit's decoder
  // (or the library under it) as the inspection does (a JPEG at an eighth, else whole),
  // `frame` being its size: the compression output's analysis. The checks the inspection
  // makes before decoding are made here; a later validation of the same bytes then decodes
  // nothing. False, remembering nothing, where a check fails or the frame is not the
  // header's size.
  bool rememberDecoded(const QByteArray& bytes, const ImageDigests& digests, QSize frame);
  // How often picture content was inspected (decoded); a remembered result skips it.
  [[nodiscard]] int inspectCount() const { return m_inspectCount.load(); }
  // The HEIF decoder, replaceable for tests: gives the picture's size or throws.
  using HeifProbe = std::function<QSize(const QByteArray& bytes)>;
  void setHeifProbe(HeifProbe probe);
  // Forgets remembered results; for tests only.
  void forgetForTests();

private:
  QCoro::Task<CompressionUploadFileMeta> readFile(QString file);
  QCoro::Task<QSize> validateHeif(QByteArray bytes);
  void remember(const CompressionUploadFileMeta& meta);

  std::optional<QFuture<void>> m_tail;
  std::list<QString> m_order;  // least recently used first
  QHash<QString, std::pair<CompressionUploadFileMeta, std::list<QString>::iterator>> m_remembered;
  std::shared_ptr<bool> m_probePending = std::make_shared<bool>(false);
  HeifProbe m_heifProbe;
  std::atomic<int> m_inspectCount{0};
};
