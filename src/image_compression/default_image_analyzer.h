#pragma once

#include "image_compression/compression_task_record.h"
#include "image_compression/compression_types.h"

#include <QCoroTask>
#include <QImage>

// Reads a picture's format, size, alpha and kind (photo or graphic) on a worker.
class DefaultImageAnalyzer {
public:
  virtual ~DefaultImageAnalyzer() = default;
  virtual QCoro::Task<ImageAnalysisResult> analyze(QString file);
  // The same of a picture's bytes already read. With `provenDecodable` the caller knows these
  // bytes decode (the validator decoded the same content): a JPEG, whose pixels decide
  // nothing here, is then read from its header alone.
  virtual QCoro::Task<ImageAnalysisResult> analyzeBytes(QByteArray bytes, bool provenDecodable);
  // The analysis itself; runs on the calling thread.
  static ImageAnalysisResult analyzeNow(const QString& file);
  static ImageAnalysisResult analyzeBytesNow(const QByteArray& bytes, bool provenDecodable = false);
  // A picture's bytes, or the analysis's failure to read them.
  static QByteArray readPicture(const QString& file);
  static bool hasPotentialAlpha(ImageFormat format, const QImage& image);
  static double computeTransparency(const QImage& image);
  static double estimateOpaqueBoundsRatio(const QImage& image);
  static ImageContentKind classifyContent(const QImage& image, bool potentialAlpha, double transparency);
  static int sampleStep(const QImage& image);
};

// Turns a job's settings and its analysis into a compression plan.
class DefaultCompressionPolicy {
public:
  virtual ~DefaultCompressionPolicy() = default;
  [[nodiscard]] virtual CompressionPlan decide(const CompressionJobRequest& request,
                                               const ImageAnalysisResult& analysis) const;
};
