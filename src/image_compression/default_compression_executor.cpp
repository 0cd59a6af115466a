/*
 * Runs one compression task from source file to stored result: the source is checked and read,
 * analysed, given a plan, passed to the engines in order, and the output is verified before the
 * task is marked succeeded. Progress goes to the task store through record, which refuses once the
 * task is cancelled, so the run ends at its next step. Errors are gathered after the main try
 * block and handed to fail, which chooses between retryable and permanent. While an engine works,
 * the source of a following task may be read ahead; its digests and analysis are reused if the
 * bytes still match.
 */
#include "image_compression/default_compression_executor.h"

#include "base/uuid.h"
#include "image_compression/compression_exceptions.h"
#include "image_compression/image_file_validator.h"
#include "image_compression/image_worker.h"
#include "base/task/unhandled_task_error.h"

#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QFileInfo>
#include <QRegularExpression>

#include <utility>

namespace {
// 20 * 1024 * 1024 bytes. The checks use greater-than, so a file of exactly this size is accepted.
constexpr qint64 kMaxSourceBytes = 20971520;

// The task was cancelled while it ran: the run stops and the cancellation stands.
struct Cancelled {};

// Gives the suffix for output names. It differs from enumName for jpeg (jpg) and unknown (img).
QString extensionOf(ImageFormat f) {
  switch (f) {
  case ImageFormat::jpeg: return u"jpg"_s;
  case ImageFormat::png: return u"png"_s;
  case ImageFormat::webp: return u"webp"_s;
  case ImageFormat::gif: return u"gif"_s;
  case ImageFormat::bmp: return u"bmp"_s;
  case ImageFormat::heic: return u"heic"_s;
  case ImageFormat::unknown: return u"img"_s;
  }
  // Reached by a value outside the enumerators. The switch has no default, so a compiler can warn
  // when a new format is not handled.
  return u"img"_s;
}

[[noreturn]] void invalid(const QString& message) {
  throw InvalidInputImageException(message, u"invalid_input_image"_s);
}

[[noreturn]] void sourceTooLarge(qint64 size) {
  invalid(u"Source file too large (%1 bytes), max %2 bytes."_s.arg(size).arg(kMaxSourceBytes));
}

// Both the sides and the area are limited: 8000x5000 is 40000000 pixels and passes, while
// 8000x6000 is 48000000 and fails although each side is below 12000.
void validatePixelRisk(qint64 width, qint64 height) {
  if (width < 1 || height < 1) invalid(u"Image has invalid dimensions."_s);
  if (width > 12000 || height > 12000)
    invalid(u"Image dimensions too large (%1x%2), max side 12000."_s.arg(width).arg(height));
  if (width * height > 41943040) invalid(u"Image pixel count too high (%1), max 41943040."_s.arg(width * height));
}
}  // namespace

DefaultCompressionExecutor::DefaultCompressionExecutor(std::shared_ptr<DefaultImageAnalyzer> analyzer,
                                                       std::vector<std::shared_ptr<ImageCompressionEngine>> engines,
                                                       std::shared_ptr<DefaultCompressionPolicy> policy,
                                                       StoreCompressionTaskRepository& store,
                                                       PersistentCompressionRuntimeGuard& guard)
    : m_analyzer(std::move(analyzer)), m_policy(std::move(policy)), m_store(store), m_guard(guard) {
  // Keyed by type, so of two engines with the same type the later one stays. No entry may be null,
  // as each is dereferenced here.
  for (auto& e : engines) m_engines[e->engineType()] = e;
}

// Returns false for a cancelled task and leaves the store untouched. A task that is not found does
// not count as cancelled: the update is still attempted and the result is true, which is why
// execute looks the task up once more after success.
bool DefaultCompressionExecutor::record(const QString& taskId, const CompressionTaskUpdate& update) {
  const auto stored = m_store.findById(taskId);
  if (stored && stored->status == CompressionTaskStatus::cancelled) return false;
  m_store.updateTask(taskId, update);
  return true;
}

// Reading and hashing happen in the same worker call, so the digests belong to exactly the bytes
// returned. The reader is moved into the lambda, which then owns it for as long as the worker
// needs it.
QCoro::Task<DefaultCompressionExecutor::DigestedFile> DefaultCompressionExecutor::readAndDigest(
    std::function<QByteArray()> read) {
  auto task = runImageWorker([read = std::move(read)] {
    QByteArray bytes = read();
    const ImageDigests digests = imageDigests(bytes);
    return DigestedFile{std::move(bytes), digests};
  });
  co_return co_await std::move(task);
}

// Reads the file again but skips hashing when the content equals the known bytes. The true in that
// result tells execute that an earlier analysis of those bytes still applies; changed content is
// hashed afresh and comes back without the mark.
QCoro::Task<DefaultCompressionExecutor::DigestedFile> DefaultCompressionExecutor::readAndCompare(
    std::function<QByteArray()> read, DigestedFile known) {
  auto task = runImageWorker([read = std::move(read), known = std::move(known)] {
    QByteArray bytes = read();
    if (bytes == known.bytes) return DigestedFile{known.bytes, known.digests, true};
    const ImageDigests digests = imageDigests(bytes);
    return DigestedFile{std::move(bytes), digests};
  });
  co_return co_await std::move(task);
}

namespace {
// A source's bytes, at most one byte over the limit; failures as the run reports them.
std::function<QByteArray()> sourceReader(const QString& file) {
  // The path is captured by value because the reader runs later, after the caller's string may be
  // gone.
  return [file] {
    QFile f(file);
    if (!f.open(QIODevice::ReadOnly)) throw std::runtime_error("cannot read " + file.toStdString());
    // The extra byte reveals a file that is too large without loading all of it: at the limit
    // 20971520 bytes come back and pass, above it 20971521 come back and are refused.
    QByteArray bytes = f.read(kMaxSourceBytes + 1);
    // read returns just the bytes it got, so a failure halfway would look like a short file
    // without this check.
    if (f.error() != QFileDevice::NoError) throw std::runtime_error("cannot read " + file.toStdString());
    if (bytes.size() > kMaxSourceBytes) sourceTooLarge(f.size());  // it grew since it was checked
    return bytes;
  };
}
}  // namespace

// The shared pointer is held by value, so the slot stays alive even if startReadAhead has put
// another in its place meanwhile.
QCoro::Task<void> DefaultCompressionExecutor::fillReadAhead(std::shared_ptr<ReadAhead> ahead,
                                                            std::shared_ptr<DefaultImageAnalyzer> analyzer) {
  // Whatever fails here is left out: the task's own run reads again and fails as usual.
  try {
    auto read = readAndDigest(sourceReader(ahead->sourceFile));
    DigestedFile file = co_await std::move(read);
    // Stored before the analysis, so if that fails the bytes and digests can still be used.
    ahead->file = file;
    const ImageFormat format = detectSupportedImageFormat(file.bytes);
    // For jpeg and unrecognised content the analysis stays empty, and execute then does it during
    // the task's own run.
    if (format != ImageFormat::jpeg && format != ImageFormat::unknown) {
      auto analysis = analyzer->analyzeBytes(file.bytes, false);
      ahead->analysis = co_await std::move(analysis);
    }
  } catch (...) {
  }
  // Set last, on success and failure alike: takeReadAhead ignores a slot that is not done, so a
  // half-filled one is not used.
  ahead->done = true;
}

// The hint in m_next is taken out at once, so it serves a single call even when it turns out to be
// the current task or already read ahead.
void DefaultCompressionExecutor::startReadAhead(const QString& currentTaskId) {
  const std::optional<CompressionTaskRecord> next = std::exchange(m_next, std::nullopt);
  if (!next || next->taskId == currentTaskId) return;
  if (m_ahead && m_ahead->taskId == next->taskId && m_ahead->sourceFile == next->sourceFilePath) return;
  // One source ahead at most: a new one replaces the last, which nothing waits for.
  m_ahead = std::make_shared<ReadAhead>();
  // Both fields must be set before fillReadAhead starts, since it takes the path from the slot.
  m_ahead->taskId = next->taskId;
  m_ahead->sourceFile = next->sourceFilePath;
  // Not awaited, so the engine run is not held up. This relies on fillReadAhead catching its own
  // errors.
  runDetached(fillReadAhead(m_ahead, m_analyzer));
}

// A slot of another task stays where it is. The task's own slot is removed even if it cannot be
// used (unfinished, failed or for another path); the run does not wait for it, and null makes
// execute read the file normally.
std::shared_ptr<DefaultCompressionExecutor::ReadAhead> DefaultCompressionExecutor::takeReadAhead(
    const QString& taskId, const QString& sourceFile) {
  if (!m_ahead || m_ahead->taskId != taskId) return nullptr;
  std::shared_ptr<ReadAhead> ahead = std::exchange(m_ahead, nullptr);
  if (!ahead->done || !ahead->file || ahead->sourceFile != sourceFile) return nullptr;
  return ahead;
}

// Takes the record by value so that it stays valid across the suspensions. A normal return does
// not mean success: it also follows a cancel or a recorded failure.
QCoro::Task<CompressionExecutionResult> DefaultCompressionExecutor::execute(CompressionTaskRecord task) {
  QElapsedTimer stopwatch;
  stopwatch.start();
  const QString id = task.taskId;
  {
    CompressionTaskUpdate u;
    u.status = CompressionTaskStatus::running;
    u.stage = CompressionStage::validatingInput;
    // Wipes what an earlier attempt left, so a retry does not show old output or errors. The retry
    // count is kept, because fail adds to it.
    u.clearErrorCode = u.clearErrorMessage = u.clearOutputFilePath = u.clearOutputFormat = true;
    u.clearOutputBytes = u.clearOutputWidth = u.clearOutputHeight = u.clearCompressionElapsedMs = true;
    u.clearSourceFileMd5 = u.clearSourceFileSha256 = u.clearOutputFileMd5 = u.clearOutputFileSha256 = true;
    // Still outside the try block, so a cancelled task returns directly instead of throwing
    // Cancelled.
    if (!record(id, u)) co_return CompressionExecutionResult{};
  }
  // Declared outside the try block so that fail can store the digests; empty if the run failed
  // before the source was read.
  std::optional<Checksums> sourceDigests;
  std::exception_ptr failure;
  try {
    const CompressionJobRequest request = task.toRequest();
    const QFileInfo source(request.sourceFile);
    if (!source.isFile()) invalid(u"Source file does not exist: "_s + request.sourceFile);
    if (source.size() < 1) invalid(u"Source file size must be > 0 bytes."_s);
    // Refuses a large file before any of it is read. The reader checks again because the size may
    // change in between.
    if (source.size() > kMaxSourceBytes) sourceTooLarge(source.size());
    QDir().mkpath(request.tempDirectory);

    // Read once: the digests and the analysis are of the same bytes.
    std::shared_ptr<ReadAhead> ahead = takeReadAhead(id, request.sourceFile);
    // Even with a read-ahead the file is read again, as it may have changed since. What is saved
    // is the hashing and, where present, the analysis.
    auto readTask = ahead ? readAndCompare(sourceReader(request.sourceFile), *ahead->file)
                          : readAndDigest(sourceReader(request.sourceFile));
    DigestedFile sourceFile = co_await std::move(readTask);
    sourceDigests = sourceFile.digests;
    {
      CompressionTaskUpdate u;
      u.status = CompressionTaskStatus::analyzing;
      u.stage = CompressionStage::analyzingImage;
      u.sourceFileMd5 = sourceDigests->md5;
      u.sourceFileSha256 = sourceDigests->sha256;
      // Leaves the try block for the Cancelled handler, which returns without calling fail.
      if (!record(id, u)) throw Cancelled{};
    }
    // A picture is validated when it is queued, so its content is usually known to decode.
    const auto validator = ImageFileValidator::ifCreated();
    // ifCreated may give null, and then the content simply counts as not known.
    const bool known = validator && validator->rememberedFor(sourceDigests->sha256).has_value();
    // readBefore can be true only when ahead was set, so the dereference is valid. The early
    // analysis may still be empty, in which case the next step does it.
    std::optional<ImageAnalysisResult> analysed = sourceFile.readBefore ? ahead->analysis : std::nullopt;
    ahead.reset();
    if (!analysed) {
      auto analyzeTask = m_analyzer->analyzeBytes(std::move(sourceFile.bytes), known);
      analysed = co_await std::move(analyzeTask);
    }
    // The engines are given the path, not the bytes, so up to 20 MiB need not stay in memory while
    // they run.
    sourceFile.bytes.clear();
    const ImageAnalysisResult analysis = *analysed;
    validatePixelRisk(analysis.width, analysis.height);
    {
      CompressionTaskUpdate u;
      u.status = CompressionTaskStatus::running;
      u.stage = CompressionStage::decidingPlan;
      u.inputFormat = analysis.format;
      u.hasAlpha = analysis.hasAlpha;
      u.originalBytes = analysis.fileSize;
      u.originalWidth = analysis.width;
      u.originalHeight = analysis.height;
      if (!record(id, u)) throw Cancelled{};
    }
    const CompressionPlan plan = m_policy->decide(request, analysis);
    {
      CompressionTaskUpdate u;
      u.compressionMode = plan.mode;
      if (!record(id, u)) throw Cancelled{};
    }
    const QList<CompressionEngine> order = resolveEngineOrder(task, plan, analysis);
    if (order.isEmpty()) throw ImageCompressFailedException(u"No available compression engine."_s);
    // Must come after takeReadAhead: there is one slot, and starting earlier could replace this
    // task's own source.
    startReadAhead(id);  // while the engine works
    auto runTask = runWithEngines(order, plan, task);
    const EngineRunResult run = co_await std::move(runTask);
    {
      CompressionTaskUpdate u;
      u.stage = CompressionStage::validatingOutput;
      u.status = CompressionTaskStatus::running;
      u.selectedEngine = run.engine;
      u.outputFilePath = run.outputFile;
      u.fallbackUsed = run.fallbackUsed;
      // A cancel made while the engine was running is noticed here, before the output is read.
      if (!record(id, u)) throw Cancelled{};
    }
    auto outputReadTask = readAndDigest([file = run.outputFile] { return DefaultImageAnalyzer::readPicture(file); });
    DigestedFile outputFile = co_await std::move(outputReadTask);
    auto outputAnalysisTask = m_analyzer->analyzeBytes(outputFile.bytes, false);
    const ImageAnalysisResult out = co_await std::move(outputAnalysisTask);
    if (out.fileSize < 1) throw OutputValidationFailedException(u"Output bytes must be > 0."_s);
    if (out.width < 1 || out.height < 1)
      throw OutputValidationFailedException(u"Output image dimensions are invalid."_s);
    if (plan.keepAlpha && !out.hasAlpha)
      throw OutputValidationFailedException(u"Output lost alpha channel when alpha should be kept."_s);
    // The imagePackage engine may deliver another format than webp. The outputFormat stored below
    // is therefore the one found in the bytes, not the planned one.
    if (plan.targetFormat == ImageFormat::webp && out.format != ImageFormat::webp &&
        run.engine != CompressionEngine::imagePackage)
      throw OutputValidationFailedException(u"Expected webp output, got "_s + enumName(out.format) + u"."_s);
    const Checksums outputDigests = outputFile.digests;
    // The upload takes the output through the validator: what the analysis decoded, it
    // need not decode again.
    if (const auto v = ImageFileValidator::ifCreated())
      v->rememberDecoded(outputFile.bytes, outputDigests, QSize(out.width, out.height));
    outputFile.bytes.clear();

    CompressionTaskUpdate u;
    u.status = CompressionTaskStatus::succeeded;
    u.stage = CompressionStage::completed;
    u.outputFilePath = run.outputFile;
    u.selectedEngine = run.engine;
    u.outputFormat = out.format;
    u.outputBytes = out.fileSize;
    u.outputWidth = out.width;
    u.outputHeight = out.height;
    u.fallbackUsed = run.fallbackUsed;
    u.sourceFileMd5 = sourceDigests->md5;
    u.sourceFileSha256 = sourceDigests->sha256;
    u.outputFileMd5 = outputDigests.md5;
    u.outputFileSha256 = outputDigests.sha256;
    u.compressPolicy = resolveCompressPolicy(task, plan);
    u.compressParams = resolveCompressParams(task, plan);
    // Covers the whole run, including reading, analysis and output checks, not just the engine's
    // time.
    u.compressionElapsedMs = stopwatch.elapsed();
    u.clearErrorCode = u.clearErrorMessage = true;
    if (!record(id, u)) co_return CompressionExecutionResult{};
    // record also returns true for a task that no longer exists. This error then reaches fail,
    // which does not find the task either, and so it is thrown to the caller.
    if (!m_store.findById(id)) throw ImageCompressFailedException(u"Task missing after success update."_s);
    co_return CompressionExecutionResult{};
  } catch (const Cancelled&) {
    co_return CompressionExecutionResult{};
  } catch (...) {
    failure = std::current_exception();
  }
  // The task vanishing on the failure path is the one error thrown on; raised outside the
  // handlers (GCC 12 mishandles rethrows inside a coroutine's handler).
  std::exception_ptr vanished;
  // Rethrown to sort it by type: a compression exception keeps its own code and message, anything
  // else is wrapped first so that fail can treat both alike.
  try {
    std::rethrow_exception(failure);
  } catch (const ImageCompressionException& e) {
    if (!fail(id, e, stopwatch.elapsed(), sourceDigests)) vanished = failure;
  } catch (...) {
    const ImageCompressFailedException wrapped(u"Unexpected executor failure: "_s + errorText(failure));
    if (!fail(id, wrapped, stopwatch.elapsed(), sourceDigests)) vanished = std::make_exception_ptr(wrapped);
  }
  if (vanished) std::rethrow_exception(vanished);
  co_return CompressionExecutionResult{};
}

// Returns whether the task still exists, not whether it may be retried. A non-retryable error is
// permanent at once; a retryable one becomes permanent when the count reaches kMaxAttempts.
bool DefaultCompressionExecutor::fail(const QString& taskId, const ImageCompressionException& error, qint64 elapsedMs,
                                      const std::optional<Checksums>& digests) {
  const auto stored = m_store.findById(taskId);
  if (stored && stored->status == CompressionTaskStatus::cancelled) return true;  // a cancel stands
  const bool retryable = error.isRetryable();
  // Counts from the stored record, not the copy the run started with. With 1 stored, a retryable
  // error gives 2 and any other leaves 1.
  const int retries = (stored ? stored->retryCount : 0) + (retryable ? 1 : 0);
  CompressionTaskUpdate u;
  u.status = !retryable || retries >= kMaxAttempts ? CompressionTaskStatus::failedPermanent
                                                   : CompressionTaskStatus::failedRetryable;
  u.stage = CompressionStage::completed;
  u.errorCode = error.errorCode();
  u.errorMessage = error.message();
  u.retryCount = retries;
  u.compressionElapsedMs = elapsedMs;
  if (digests) {
    u.sourceFileMd5 = digests->md5;
    u.sourceFileSha256 = digests->sha256;
  }
  u.clearOutputFileMd5 = u.clearOutputFileSha256 = true;
  m_store.updateTask(taskId, u);
  return m_store.findById(taskId).has_value();
}

// Keeps the policy's order and drops the native engine where it is refused, then engines that were
// not registered. The result may be empty, which execute reports as an error.
QList<CompressionEngine> DefaultCompressionExecutor::resolveEngineOrder(const CompressionTaskRecord& task,
                                                                        const CompressionPlan& plan,
                                                                        const ImageAnalysisResult& analysis) {
  QList<CompressionEngine> order = plan.enginePriority;
  // The width is widened before multiplying, so the area is computed in 64 bits.
  const bool nativeRefused = !task.allowNativeEngine || task.nativeCrashSuspected || analysis.width > kNativeMaxSide ||
                             analysis.height > kNativeMaxSide ||
                             qint64(analysis.width) * analysis.height > kNativeMaxPixels;
  // The guard is asked only when the task itself allows the native engine.
  if (nativeRefused || !m_guard.canUseNativeEngine()) order.removeAll(CompressionEngine::pixelmill);
  QList<CompressionEngine> held;
  for (auto e : order)
    if (m_engines.count(e)) held.append(e);
  return held;
}

// Tries one engine after another and returns at the first success. When all fail, the last
// engine's error is the one thrown; those before it are dropped.
QCoro::Task<DefaultCompressionExecutor::EngineRunResult> DefaultCompressionExecutor::runWithEngines(
    QList<CompressionEngine> order, CompressionPlan plan, CompressionTaskRecord task) {
  QString lastError;
  for (int i = 0; i < order.size(); ++i) {
    const CompressionEngine type = order[i];
    const auto it = m_engines.find(type);
    if (it == m_engines.end()) continue;
    const bool native = type == CompressionEngine::pixelmill;
    const bool last = i == order.size() - 1;
    CompressionTaskUpdate u;
    u.status = CompressionTaskStatus::running;
    u.stage = native ? CompressionStage::runningNative : CompressionStage::runningBuiltIn;
    u.selectedEngine = type;
    // Checked before every engine, so a cancelled task does not go on to a fallback.
    if (!record(task.taskId, u)) throw Cancelled{};
    // The guard is told before compress starts; for the native engine a success is reported back
    // afterwards.
    if (native)
      m_guard.markTaskEnteringNative(task.taskId);
    else
      m_guard.markTaskEnteringInProcess(task.taskId);

    // task id, engine, a fresh UUID: engine names are part of stored names, never change.
    const QString outputPath =
        QDir(task.tempDirectoryPath)
            .filePath(task.taskId + u'_' + enumName(type) + u'_' + Uuid::v4() + u'.' + extensionOf(plan.targetFormat));
    EngineCompressRequest request{task.sourceFilePath, outputPath,        plan.targetFormat,
                                  plan.mode,           plan.maxDimension, plan.quality};
    std::exception_ptr error;
    try {
      auto compressTask = withActiveTimeout(it->second->compress(request));
      QString written = co_await std::move(compressTask);
      if (native) m_guard.markTaskLeavingNativeSuccessfully(task.taskId);
      // Passes on the path the engine returned, which need not be the one requested. The fallback
      // flag is relative to the filtered order: if the native engine was removed beforehand, the
      // built-in one is at index 0 and the flag is false.
      co_return EngineRunResult{written, type, i != 0};
    } catch (...) {
      error = std::current_exception();
    }
    // Decided outside the handlers: no rethrow inside a coroutine's handler (GCC 12).
    std::exception_ptr stop;
    try {
      std::rethrow_exception(error);
    } catch (const ImageTimeoutError&) {
      // A native timeout has effects beyond this task, because resolveEngineOrder asks the same
      // guard for later ones. A timeout of another engine leaves the guard alone.
      if (native) {
        m_guard.temporarilyDisableNativeEngine();
        m_guard.markTaskEnteringInProcess(task.taskId);
      }
      lastError = u"Image engine timed out."_s;
      stop = std::make_exception_ptr(ImageCompressFailedException(lastError));
    } catch (const ImageCompressionException& e) {
      lastError = e.toString();
      // Passed on unchanged, so fail sees the engine's own error code and whether it is retryable.
      stop = error;
    } catch (...) {
      lastError = errorText(error);
      stop = std::make_exception_ptr(
          ImageCompressFailedException(u"Engine "_s + enumName(type) + u" failed: "_s + lastError));
    }
    // With two engines and fallback on, a failure of the first moves on to the second, and a
    // failure of the second is thrown. With fallback off, the first failure ends the run.
    if (!task.enableFallback || last) std::rethrow_exception(stop);
  }
  // Reached when the order is empty or its last engine is not registered; execute passes an order
  // where neither holds.
  throw ImageCompressFailedException(u"No engine produced output: "_s + lastError);
}

// Produces a name of a-z, 0-9 and single underscores, at most 128 characters long and never empty.
// "Client WebP v1!" becomes "client_webp_v1_" and then "client_webp_v1"; "!!!" shrinks to nothing
// and gives default_policy.
QString DefaultCompressionExecutor::normalizePolicy(const QString& text) {
  static const QRegularExpression other(u"[^a-z0-9]+"_s);
  static const QRegularExpression edges(u"^_+|_+$"_s);
  QString s = text.toLower();
  s.replace(other, u"_"_s);
  s.replace(edges, QString());
  if (s.isEmpty()) return u"default_policy"_s;
  if (s.size() > 128) {
    s = s.left(128);
    // The cut may fall right after an underscore, so the edges are trimmed again.
    s.replace(edges, QString());
    if (s.isEmpty()) return u"default_policy"_s;
  }
  return s;
}

// The task's own policy wins; blank text counts as none. Otherwise the name is built from the
// settings: quality 80 with webp and fallback ends in "_q80_webp_fallback".
QString DefaultCompressionExecutor::resolveCompressPolicy(const CompressionTaskRecord& task,
                                                          const CompressionPlan& plan) {
  if (task.compressPolicy && !task.compressPolicy->trimmed().isEmpty()) return normalizePolicy(*task.compressPolicy);
  return normalizePolicy(u"default_"_s + enumName(task.intent) + u"_q"_s + QString::number(plan.quality) + u'_' +
                         (task.forceWebpOutput ? u"webp"_s : u"keep"_s) + u'_' +
                         (task.enableFallback ? u"fallback"_s : u"single"_s));
}

OrderedJson DefaultCompressionExecutor::resolveCompressParams(const CompressionTaskRecord& task,
                                                              const CompressionPlan& plan) {
  // An empty map or a value that is not an object counts as no parameters, and the defaults below
  // are used.
  if (task.compressParams && task.compressParams->is_object() && !task.compressParams->empty())
    return CompressionParams::normalizeParamValue(*task.compressParams);
  OrderedJson params{
      {"quality", plan.quality}, {"format", task.forceWebpOutput ? "webp" : "keep"}, {"replaceOriginal", false}};
  // Without a limit in the plan the key is left out rather than written as null.
  if (plan.maxDimension) params["maxDimension"] = *plan.maxDimension;
  return params;
}
