#pragma once

#include "image_compression/compression_engines.h"
#include "image_compression/compression_exceptions.h"
#include "image_compression/default_image_analyzer.h"
#include "image_compression/image_digests.h"
#include "image_compression/persistent_compression_runtime_guard.h"
#include "image_compression/store_compression_task_repository.h"

#include <QCoroTask>

#include <functional>
#include <map>
#include <optional>
#include <memory>
#include <vector>

// Runs one compression task from start to end and records every step and the outcome on
// the task. A failure of the picture ends as a recorded failure, never as a throw.
class DefaultCompressionExecutor {
public:
  static constexpr int kNativeMaxSide = 8000;
  static constexpr qint64 kNativeMaxPixels = 33554432;
  static constexpr int kMaxAttempts = 3;

  DefaultCompressionExecutor(std::shared_ptr<DefaultImageAnalyzer> analyzer,
                             std::vector<std::shared_ptr<ImageCompressionEngine>> engines,
                             std::shared_ptr<DefaultCompressionPolicy> policy, StoreCompressionTaskRepository& store,
                             PersistentCompressionRuntimeGuard& guard);

  // Throws only when the store fails or the task vanishes on the failure path.
  virtual ~DefaultCompressionExecutor() = default;
  virtual QCoro::Task<CompressionExecutionResult> execute(CompressionTaskRecord task);
  // The task the queue will most likely run after the next execute: while that one's engine
  // works, this one's source is read, hashed and, unless it is a JPEG (whose analysis waits
  // for the validator's word), analysed. Its run uses that only if the file still holds the
  // very bytes read; it never waits for it.
  void expectNext(std::optional<CompressionTaskRecord> next) { m_next = std::move(next); }

  static QString normalizePolicy(const QString& text);
  static QString resolveCompressPolicy(const CompressionTaskRecord& task, const CompressionPlan& plan);
  static OrderedJson resolveCompressParams(const CompressionTaskRecord& task, const CompressionPlan& plan);

private:
  struct EngineRunResult {
    QString outputFile;
    CompressionEngine engine;
    bool fallbackUsed = false;
  };
  using Checksums = ImageDigests;
  struct DigestedFile {
    QByteArray bytes;
    Checksums digests;
    bool readBefore = false;  // the very bytes a read-ahead found
  };
  // The bytes `read` gives on a worker, with their digests.
  static QCoro::Task<DigestedFile> readAndDigest(std::function<QByteArray()> read);
  // The same, but where the bytes equal `known`'s, its digests are taken as they are.
  static QCoro::Task<DigestedFile> readAndCompare(std::function<QByteArray()> read, DigestedFile known);
  struct ReadAhead {
    QString taskId;
    QString sourceFile;
    bool done = false;
    std::optional<DigestedFile> file;
    std::optional<ImageAnalysisResult> analysis;
  };
  static QCoro::Task<void> fillReadAhead(std::shared_ptr<ReadAhead> ahead,
                                         std::shared_ptr<DefaultImageAnalyzer> analyzer);
  void startReadAhead(const QString& currentTaskId);
  // The finished read-ahead of this task and file, if there is one; it is used up.
  std::shared_ptr<ReadAhead> takeReadAhead(const QString& taskId, const QString& sourceFile);
  QList<CompressionEngine> resolveEngineOrder(const CompressionTaskRecord& task, const CompressionPlan& plan,
                                              const ImageAnalysisResult& analysis);
  QCoro::Task<EngineRunResult> runWithEngines(QList<CompressionEngine> order, CompressionPlan plan,
                                              CompressionTaskRecord task);
  // Records the failure; false when the task vanished meanwhile.
  bool fail(const QString& taskId, const ImageCompressionException& error, qint64 elapsedMs,
            const std::optional<Checksums>& digests);
  // Writes one step; false when the task was cancelled meanwhile (the run then stops).
  bool record(const QString& taskId, const CompressionTaskUpdate& update);

  std::shared_ptr<DefaultImageAnalyzer> m_analyzer;
  std::map<CompressionEngine, std::shared_ptr<ImageCompressionEngine>> m_engines;
  std::shared_ptr<DefaultCompressionPolicy> m_policy;
  StoreCompressionTaskRepository& m_store;
  PersistentCompressionRuntimeGuard& m_guard;
  std::optional<CompressionTaskRecord> m_next;
  std::shared_ptr<ReadAhead> m_ahead;
};
