/*
 * Uploads the pictures that rows still reference by a local name and rewrites those rows to the
 * uploaded addresses. uploadAllImage scans for such rows and runs syncImage until a scan finds
 * none, a failure stops it or the attempts run out. syncImage turns the failures of runAttempt
 * into a logged text for the user. runAttempt does the work in a fixed order: prepare compression,
 * check for broken pictures, send stored receipts, resolve the assets, upload them as one batch
 * and only then touch the rows. The session is checked again around the waits, because it can end
 * while a coroutine is suspended.
 */
#include "functionality/image/image_sync_driver.h"

#include "app/i18n/app_translation.h"
#include "base/file/app_file_manager.h"
#include "base/service/i_logger.h"
#include "controller/user_controller.h"
#include "data/db/my_database.h"
#include "data/net/api_clients.h"
#include "data/net/net_api_config.h"
#include "data/settings/no_sql_table_manager.h"
#include "functionality/image/image_mapping.h"
#include "functionality/image/image_repair.h"
#include "functionality/image/image_sync_progress.h"
#include "image_compression/image_compression_task_manager.h"

#include <QCoroTimer>
#include <QFileInfo>
#include <QSet>

using namespace Qt::StringLiterals;

ImageReferenceKind classifyImageReference(const std::optional<QString>& reference) {
  if (!reference || reference->isEmpty()) return ImageReferenceKind::empty;
  if (reference->startsWith(u"http://"_s, Qt::CaseInsensitive) ||
      reference->startsWith(u"https://"_s, Qt::CaseInsensitive))
    return ImageReferenceKind::remote;
  // Rows may come from another device: only "local_" and one plain file name of the
  // picture folder is a local picture; "local_../x" and the like are broken.
  if (reference->startsWith(PathExtension::kLocalPrefix) &&
      PathExtension::isPlainFileName(PathExtension::localFileName(*reference)))
    return ImageReferenceKind::local;
  // Anything else is broken, for example a bare "a.jpg" without the prefix. localReferencesOf
  // skips it, so it is not uploaded, and blocksSync does not count it.
  return ImageReferenceKind::broken;
}

// Lists each local reference once, in the order first met: recipes with cover before steps, then
// experiences, then plans. A cover and a step that both hold "local_a.jpg" give one entry, so the
// picture is resolved and uploaded once per attempt.
QStringList localReferencesOf(const WaitUploadImageSourceGroup& group) {
  QStringList out;
  QSet<QString> seen;
  auto add = [&](const std::optional<QString>& reference) {
    // The kind is tested first: only a reference that has a value can be local, so the
    // dereferences after it are valid.
    if (classifyImageReference(reference) != ImageReferenceKind::local || seen.contains(*reference)) return;
    seen.insert(*reference);
    out << *reference;
  };
  for (const auto& recipe : group.recipes.value_or(QList<RecipeInfo>())) {
    add(recipe.coverUri);
    for (const auto& step : recipe.stepList.value_or(QList<StepInfo>())) add(step.imageUri);
  }
  for (const auto& note : group.experiences.value_or(QList<ExperienceInfo>()))
    for (const auto& image : note.imageUris.value_or(QStringList())) add(image);
  for (const auto& plan : group.plans.value_or(QList<PlanInfo>()))
    for (const auto& image : plan.image.value_or(QStringList())) add(image);
  return out;
}

// Only broken pictures with a local reference stop a sync, since those are the ones the upload
// would have to read. Entries of another kind stay on the list without blocking, and an empty list
// gives false.
bool blocksSync(const QList<BrokenImageReference>& broken) {
  return std::any_of(broken.begin(), broken.end(), [](const BrokenImageReference& b) {
    return classifyImageReference(b.path) == ImageReferenceKind::local;
  });
}

ImageSyncDriver::Ports ImageSyncDriver::Ports::defaults() {
  Ports hooks;
  hooks.database = []() -> MyDatabase* {
    auto user = UserController::instance();
    return user ? user->host().openDatabase() : nullptr;
  };
  hooks.sessionCheck = [] {
    auto repair = ImageRepairController::instance();
    // Attaching comes first, so that the check runs against the open session's service. Without a
    // service nothing is checked.
    repair->attach();
    if (const auto service = repair->service()) service->checkSession();
  };
  hooks.prepareCompression =
      [](std::function<void(int, int)> onMapping,
         std::function<void(const CompressionPreparationProgress&)> onPreparation) -> QCoro::Task<void> {
    // The service is taken once and captured, so the preparation keeps asking about the session it
    // started in, even if the controller is bound to another one meanwhile. With no service the
    // session counts as current.
    const auto service = ImageRepairController::instance()->service();
    auto task = ImageMappingService::instance()->prepareLocalImagesForSync(
        std::move(onMapping), std::move(onPreparation), [service] { return !service || service->isCurrent(); });
    co_await std::move(task);
  };
  hooks.checkBroken = [](std::function<void(int)> onChecked) -> QCoro::Task<void> {
    auto repair = ImageRepairController::instance();
    auto scan = repair->refresh(false, std::move(onChecked));
    co_await std::move(scan);
    // Tested before the list: a failed scan must end the sync as image_scan_failed instead of
    // being judged by whatever list the controller holds.
    if (repair->isScanFailed()) throw ImageSyncFailure(ImageSyncStage::compressionPrepare, u"image_scan_failed"_s);
    if (blocksSync(repair->brokenReferences()))
      throw ImageSyncFailure(ImageSyncStage::compressionPrepare, u"invalid_input_image"_s);
  };
  hooks.reloadHolders = [] { return reloadPictureHolders(); };
  // Starts a rescan without waiting for it, so the failing sync can return its text at once.
  hooks.onLocalImageUnavailable = [] { runDetached(ImageRepairController::instance()->refresh()); };
  hooks.flushReceipts = []() -> QCoro::Task<bool> {
    auto& store = UploadOkImageDao::instance();
    auto flush = flushUploadReceipts(
        store.getAllTypeUploadImageReceiveInfo(),
        [](OrderedJson receipt) { return ApiCache::find<SyncApi>()->saveImageList(std::move(receipt)); },
        [&store] { runDetached(store.clearAll()); },
        [] {
          auto repair = ImageRepairController::instance();
          if (const auto service = repair->service()) service->checkSession();
        });
    co_return co_await std::move(flush);
  };
  hooks.uploadAsset = [](QString reference) -> QCoro::Task<std::optional<CompressionUploadAsset>> {
    auto task = ImageCompressionTaskManager::instance().getUploadAsset(std::move(reference));
    co_return co_await std::move(task);
  };
  hooks.batch.prepare = [](OrderedJson request) -> QCoro::Task<Result<OrderedJson>> {
    auto task = ApiCache::find<SyncApi>()->prepareImageUpload(std::move(request));
    co_return co_await std::move(task);
  };
  hooks.batch.complete = [](OrderedJson request) -> QCoro::Task<Result<OrderedJson>> {
    auto task = ApiCache::find<SyncApi>()->completeImageUpload(std::move(request));
    co_return co_await std::move(task);
  };
  return hooks;
}

// m_batch is built from m_hooks because the parameter has already been moved from, which requires
// m_hooks to be declared before m_batch in the class.
ImageSyncDriver::ImageSyncDriver(Ports hooks) : m_hooks(std::move(hooks)), m_batch(m_hooks.batch) {}

QString ImageSyncDriver::failureText(const ImageSyncFailure& failure) { return imageSyncUserMessage(failure); }

// Sends the stored receipts in one request and gives true when there is nothing left to send. With
// no receipts it returns true without calling save. A nonzero answer code gives false and leaves
// the receipts in place for a later flush.
QCoro::Task<bool> ImageSyncDriver::flushUploadReceipts(QList<UploadOkImage> receipts,
                                                       std::function<QCoro::Task<Result<QString>>(OrderedJson)> save,
                                                       std::function<void()> clear,
                                                       std::function<void()> sessionCheck) {
  if (sessionCheck) sessionCheck();
  if (receipts.isEmpty()) co_return true;
  OrderedJson list = OrderedJson::array();
  for (const UploadOkImage& r : receipts) {
    OrderedJson item = OrderedJson::object();
    // Fields without a value are left out of the object, not sent as null.
    if (r.md5Text) item["md5Text"] = r.md5Text->toStdString();
    if (r.url) item["url"] = r.url->toStdString();
    if (r.fileName) item["fileName"] = r.fileName->toStdString();
    if (r.size) item["size"] = *r.size;
    list.push_back(std::move(item));
  }
  auto send = save(OrderedJson{{"imageList", std::move(list)}});
  const Result<QString> answer = co_await std::move(send);
  // Must stand before clear: if the session ended while the request was under way, this throws and
  // the stored receipts are not deleted.
  if (sessionCheck) sessionCheck();
  if (answer.code != 0) co_return false;
  if (clear) clear();
  co_return true;
}

// Gives the rows that really hold a local picture reference, filtered from the wider query result.
// Without a database the group has no rows.
WaitUploadImageSourceGroup ImageSyncDriver::scan() const {
  MyDatabase* db = m_hooks.database ? m_hooks.database() : nullptr;
  if (!db) return {};
  WaitUploadImageSourceGroup group = WaitUploadImageSourceGroup::checkImage(*db);
  // The query also matches "local_" inside a step's text; only parsed references count.
  auto holdsLocal = [](const WaitUploadImageSourceGroup& one) { return !localReferencesOf(one).isEmpty(); };
  WaitUploadImageSourceGroup parsed;
  // The three lists are set to empty ones first because the appends below dereference the
  // optionals.
  parsed.recipes = QList<RecipeInfo>();
  parsed.experiences = QList<ExperienceInfo>();
  parsed.plans = QList<PlanInfo>();
  for (const auto& r : group.recipes.value_or(QList<RecipeInfo>())) {
    // Wrapping one row in its own group lets localReferencesOf judge it alone. The row is kept
    // whole: a plan with one local and two remote pictures stays with all three.
    WaitUploadImageSourceGroup one;
    one.recipes = QList<RecipeInfo>{r};
    if (holdsLocal(one)) parsed.recipes->append(r);
  }
  for (const auto& e : group.experiences.value_or(QList<ExperienceInfo>())) {
    WaitUploadImageSourceGroup one;
    one.experiences = QList<ExperienceInfo>{e};
    if (holdsLocal(one)) parsed.experiences->append(e);
  }
  for (const auto& p : group.plans.value_or(QList<PlanInfo>())) {
    WaitUploadImageSourceGroup one;
    one.plans = QList<PlanInfo>{p};
    if (holdsLocal(one)) parsed.plans->append(p);
  }
  return parsed;
}

// Returns nothing once a scan finds no local references, otherwise the text to show the user. An
// attempt that ends well does not end the loop; the next scan decides, so rows that gained a local
// picture meanwhile get another pass.
QCoro::Task<std::optional<QString>> ImageSyncDriver::uploadAllImage(std::function<void(const QString&)> progress) {
  m_attempts = 0;
  m_lastFailure.reset();
  for (;;) {
    if (scan().isEmpty()) co_return std::nullopt;
    // Tested after the scan, so a last permitted attempt that cleared the rows still counts as
    // success. Failures return at once further down, so this limit is reached only by attempts
    // that ended without failure yet left local references.
    if (m_attempts >= kMaxAttempts) {
      ILogger::ifRegistered([&](ILogger& log) {
        log.error(u"Image upload exception 3, exceeded "_s + QString::number(m_attempts) + u" times"_s);
      });
      co_return AppTranslation::tr(u"图片上传异常，请检查网络"_s);
    }
    ++m_attempts;
    co_await QCoro::sleepFor(std::chrono::microseconds(500));
    std::optional<QString> stopped;
    std::optional<ImageSyncFailure> escaped;
    try {
      auto attempt = syncImage(progress);
      stopped = co_await std::move(attempt);
    } catch (const ImageSyncFailure& failure) {
      // Catches what syncImage throws past its own handlers, such as an ImageSyncFailure from the
      // session check it makes after a failed attempt.
      escaped = failure;
    } catch (const std::exception& e) {
      escaped = ImageSyncFailure::fromCause(ImageSyncStage::unknown, imageCompressionFailureCode(e), e);
    }
    if (escaped) {
      m_lastFailure = escaped;
      logFailure(u"image_upload_attempt_failed"_s, *escaped);
      co_return failureText(*escaped);
    }
    // The attempt logged its own failure ("image_sync_failure").
    if (stopped) co_return stopped;
  }
}

void ImageSyncDriver::logFailure(const QString& event, const ImageSyncFailure& failure) {
  // The text form carries the diagnostic fields that crash monitoring turns into tags.
  ILogger::ifRegistered(
      [&](ILogger& log) { log.error(event, imageSyncSafeDescription(failure), failure.stackTrace, true); });
}

// Runs one attempt and returns nothing when it ends without failure, else the user text. Other
// standard exceptions are wrapped with stage unknown; they skip the session check and the
// unavailable-picture hook, which apply only to an ImageSyncFailure.
QCoro::Task<std::optional<QString>> ImageSyncDriver::syncImage(std::function<void(const QString&)> progress) {
  std::optional<ImageSyncFailure> failure;
  bool ownFailure = false;
  try {
    auto attempt = runAttempt(std::move(progress));
    co_await std::move(attempt);
  } catch (const ImageSyncFailure& caught) {
    failure = caught;
    ownFailure = true;
  } catch (const std::exception& e) {
    failure = ImageSyncFailure::fromCause(ImageSyncStage::unknown, imageCompressionFailureCode(e), e);
  }
  if (!failure) co_return std::nullopt;
  m_lastFailure = failure;
  if (ownFailure) {
    // A changed session leaves from here, unlogged as this attempt's failure.
    check();
    if (isLocalImageUnavailable(*failure) && m_hooks.onLocalImageUnavailable) m_hooks.onLocalImageUnavailable();
  }
  logFailure(u"image_sync_failure"_s, *failure);
  co_return failureText(*failure);
}

QCoro::Task<void> ImageSyncDriver::runAttempt(std::function<void(const QString&)> progress) {
  // Each text first meets the session check, so a changed session ends the attempt.
  ImageSyncProgressReporter reporter(
      [this, &progress](const QString& text) {
        check();
        if (progress) progress(text);
      },
      m_hooks.clockMs, m_hooks.recordProgress);
  // Closes the reporter on each way out, early returns and exceptions included. It is declared
  // after the reporter and so destroyed before it, while the reference is still valid.
  struct Closer {
    ImageSyncProgressReporter& r;
    ~Closer() { r.close(); }
  } closer{reporter};
  auto phase = [&reporter](const QString& name, int completed = 0, std::optional<int> total = std::nullopt) {
    ImageSyncProgress p;
    p.phase = name;
    p.completed = completed;
    p.total = total;
    reporter.report(p);
  };
  check();
  if (m_hooks.prepareCompression) {
    auto prepare = imageSyncAtStage(
        ImageSyncStage::compressionPrepare,
        m_hooks.prepareCompression([&phase](int done, int total) { phase(u"mapping_local"_s, done, total); },
                                   [&reporter](const CompressionPreparationProgress& p) {
                                     // The fields are filled by position: the two zeros and false
                                     // stand for sent bytes, total bytes and the retry flag, which
                                     // the preparation does not report.
                                     reporter.report(ImageSyncProgress{p.phase, p.completed, p.total, 0, 0, false,
                                                                       p.passthroughCount, p.stage, p.retries});
                                   }));
    co_await std::move(prepare);
  }
  if (m_hooks.checkBroken) {
    phase(u"checking"_s);
    auto scanBroken = m_hooks.checkBroken([&phase](int checked) { phase(u"checking"_s, checked); });
    co_await std::move(scanBroken);
    check();
  }
  WaitUploadImageSourceGroup group = scan();
  QStringList references = localReferencesOf(group);
  // Nothing to upload is a normal end, not a failure, and the receipts are then not flushed.
  if (references.isEmpty()) co_return;
  phase(u"requesting"_s);
  if (m_hooks.flushReceipts) {
    auto flush = m_hooks.flushReceipts();
    if (!co_await std::move(flush))
      throw ImageSyncFailure(ImageSyncStage::prepareRequest, u"legacy_receipt_upload_failed"_s);
  }
  check();
  // Scanned again because rows may have changed while the receipts were being sent; the entries
  // must come from this fresh list.
  group = scan();
  references = localReferencesOf(group);
  if (references.isEmpty()) co_return;

  QList<ImageUploadEntry> entries;
  const int n = static_cast<int>(references.size());
  for (int i = 0; i < n; ++i) {
    check();
    const QString& reference = references[i];
    const auto path = PathExtension::localPath(reference);
    if (!path) throw ImageSyncFailure(ImageSyncStage::compressionResolve, u"business_path_missing"_s);
    auto resolve = imageSyncAtStage(ImageSyncStage::compressionResolve, m_hooks.uploadAsset(reference));
    std::optional<CompressionUploadAsset> asset = co_await std::move(resolve);
    if (!asset) throw ImageSyncFailure(ImageSyncStage::compressionResolve, u"source_and_output_missing"_s);
    // Both hashes are required, that of the source and that of the file to upload. The task id and
    // status go along to the failure for diagnosis.
    if (asset->sourceMeta.sha256.isEmpty() || asset->uploadMeta.sha256.isEmpty())
      throw ImageSyncFailure(ImageSyncStage::compressionResolve, u"sha256_missing"_s, std::nullopt, asset->taskId,
                             enumName(asset->status));
    ImageUploadEntry entry;
    entry.reference = reference;
    entry.filePath = *path;
    entry.fileName = asset->originalFileName;
    // The name and id are read from the asset before the next line moves it away; swapping these
    // lines would read a moved-from value.
    entry.clientLocalId = ImageUploadProtocol::clientLocalId(*asset);
    entry.asset = std::move(asset);
    entries << entry;
  }
  // The batch fills in each entry's url, which nothing in this method sets. No row is rewritten
  // until the run has returned, so a failure thrown by it leaves the references local for a later
  // attempt.
  auto run = m_batch.run(
      entries,
      [&reporter](const ImageUploadProgress& p) {
        reporter.report(ImageSyncProgress{p.phase, p.completed, p.total, p.sentBytes, p.totalBytes, p.retrying});
      },
      [this] { check(); });
  co_await std::move(run);

  check();
  phase(u"mapping"_s);
  // Asked for again after the long waits instead of reusing an earlier pointer; having no database
  // now is treated as a changed session.
  MyDatabase* db = m_hooks.database();
  if (!db) throw ImageRepairChanged();
  // The rows are stamped with the session's next usn by the data access objects; the
  // provider only re-checks the session.
  LocalImageReferenceReplacer replacer(
      *db, [this] { check(); },
      [this] {
        check();
        return qint64(0);
      });
  // Rewrites one reference to its address and tells whether rows changed. A missing or empty url
  // throws before the replacer is called, so no reference is replaced by an empty address.
  auto replaceOne = [&replacer](const ImageUploadEntry& entry) {
    if (!entry.url || entry.url->isEmpty())
      throw ImageSyncFailure(ImageSyncStage::businessReplace, u"canonical_mapping_missing"_s, entry.clientLocalId);
    try {
      return replacer.replace(entry.reference, *entry.url);
    } catch (const ImageRepairChanged&) {
      // Passed on as it is, so that a changed session is not reported as a businessReplace failure
      // by the handler below.
      throw ImageRepairChanged();
    } catch (const std::exception& e) {
      throw ImageSyncFailure::fromCause(ImageSyncStage::businessReplace, imageCompressionFailureCode(e), e,
                                        entry.clientLocalId);
    }
  };
  bool rewritten = false;
  // The call stands left of the || on purpose: with rewritten first, the first true result would
  // short-circuit and the remaining entries would never be replaced.
  for (const auto& entry : entries) rewritten = replaceOne(entry) || rewritten;
  // The rows changed under the holders: they show the addresses from now on, not the
  // "local_" references they loaded.
  if (rewritten && m_hooks.reloadHolders) {
    check();
    auto reload = m_hooks.reloadHolders();
    co_await std::move(reload);
  }
  if (m_hooks.flushReceipts) {
    auto flush = m_hooks.flushReceipts();
    // A refusal here fails the attempt although the rows already hold their new addresses; the
    // rewrite is not undone.
    if (!co_await std::move(flush))
      throw ImageSyncFailure(ImageSyncStage::businessReplace, u"upload_receipt_save_failed"_s);
  }
}
