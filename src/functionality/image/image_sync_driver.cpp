#include "functionality/image/image_sync_driver.h"

#include "base/file/app_file_manager.h"
#include "base/service/i_logger.h"
#include "controller/user_controller.h"
#include "data/db/my_database.h"
#include "data/info/info_tr.h"
#include "data/net/api_clients.h"
#include "data/net/net_api_config.h"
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
  if (reference->startsWith(u"local_"_s)) return ImageReferenceKind::local;
  return ImageReferenceKind::broken;
}

QStringList localReferencesOf(const WaitUploadImageSourceGroup& group) {
  QStringList out;
  QSet<QString> seen;
  auto add = [&](const std::optional<QString>& reference) {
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

ImageSyncDriver::Hooks ImageSyncDriver::Hooks::defaults() {
  Hooks hooks;
  hooks.database = []() -> MyDatabase* {
    auto user = UserController::instance();
    return user ? user->host().openDatabase() : nullptr;
  };
  hooks.prepareCompression = [](QStringList references) -> QCoro::Task<void> {
    auto task = ImageCompressionTaskManager::instance().prepareForSync(std::move(references), {}, [] { return true; });
    co_await std::move(task);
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

ImageSyncDriver::ImageSyncDriver(Hooks hooks) : m_hooks(std::move(hooks)), m_batch(m_hooks.batch) {}

QString ImageSyncDriver::failureText(const ImageSyncFailure& failure) {
  Q_UNUSED(failure);
  return infoTr(u"图片上传异常，请检查网络"_s);
}

WaitUploadImageSourceGroup ImageSyncDriver::scan() const {
  MyDatabase* db = m_hooks.database ? m_hooks.database() : nullptr;
  if (!db) return {};
  WaitUploadImageSourceGroup group = WaitUploadImageSourceGroup::checkImage(*db);
  // The query also matches "local_" inside a step's text; only parsed references count.
  auto holdsLocal = [](const WaitUploadImageSourceGroup& one) { return !localReferencesOf(one).isEmpty(); };
  WaitUploadImageSourceGroup parsed;
  parsed.recipes = QList<RecipeInfo>();
  parsed.experiences = QList<ExperienceInfo>();
  parsed.plans = QList<PlanInfo>();
  for (const auto& r : group.recipes.value_or(QList<RecipeInfo>())) {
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

QCoro::Task<std::optional<QString>> ImageSyncDriver::uploadAllImage(std::function<void(const QString&)> progress) {
  m_attempts = 0;
  m_lastFailure.reset();
  for (;;) {
    if (scan().isEmpty()) co_return std::nullopt;
    if (m_attempts >= kMaxAttempts) {
      ILogger::ifRegistered([&](ILogger& log) {
        log.error(u"Image upload exception 3, exceeded "_s + QString::number(m_attempts) + u" times"_s);
      });
      co_return infoTr(u"图片上传异常，请检查网络"_s);
    }
    ++m_attempts;
    co_await QCoro::sleepFor(std::chrono::microseconds(500));
    std::optional<QString> stopped;
    try {
      auto attempt = syncImage(progress);
      stopped = co_await std::move(attempt);
    } catch (const ImageSyncFailure& failure) {
      m_lastFailure = failure;
    } catch (const std::exception& e) {
      m_lastFailure = ImageSyncFailure::fromCause(ImageSyncStage::unknown, imageCompressionFailureCode(e), e);
    }
    if (m_lastFailure) {
      ILogger::ifRegistered([&](ILogger& log) {
        log.error(u"image_upload_attempt_failed"_s, QString::fromUtf8(m_lastFailure->what()), std::nullopt, false);
      });
      co_return failureText(*m_lastFailure);
    }
    if (stopped) {
      ILogger::ifRegistered([&](ILogger& log) { log.error(u"image_upload_stopped"_s, *stopped, std::nullopt, false); });
      co_return stopped;
    }
  }
}

QCoro::Task<std::optional<QString>> ImageSyncDriver::syncImage(std::function<void(const QString&)> progress) {
  auto say = [this, &progress](const QString& text) {
    check();
    if (progress) progress(text);
  };
  WaitUploadImageSourceGroup group = scan();
  QStringList references = localReferencesOf(group);
  if (references.isEmpty()) co_return std::nullopt;
  if (m_hooks.prepareCompression) {
    try {
      auto prepare = m_hooks.prepareCompression(references);
      co_await std::move(prepare);
    } catch (const ImageRepairChanged&) {
      throw;
    } catch (const std::exception& e) {
      throw ImageSyncFailure::fromCause(ImageSyncStage::compressionPrepare, imageCompressionFailureCode(e), e);
    }
  }
  check();
  if (m_hooks.flushReceipts) {
    auto flush = m_hooks.flushReceipts();
    if (!co_await std::move(flush))
      throw ImageSyncFailure(ImageSyncStage::prepareRequest, u"legacy_receipt_upload_failed"_s);
  }
  check();
  group = scan();
  references = localReferencesOf(group);
  if (references.isEmpty()) co_return std::nullopt;

  QList<ImageUploadEntry> entries;
  const int n = static_cast<int>(references.size());
  for (int i = 0; i < n; ++i) {
    check();
    say(infoTr(u"正在准备图片"_s) + u' ' + QString::number(i) + u'/' + QString::number(n));
    const QString& reference = references[i];
    const auto path = PathExtension::localPath(reference);
    if (!path) throw ImageSyncFailure(ImageSyncStage::compressionResolve, u"business_path_missing"_s);
    std::optional<CompressionUploadAsset> asset;
    try {
      auto resolve = m_hooks.uploadAsset(reference);
      asset = co_await std::move(resolve);
    } catch (const ImageRepairChanged&) {
      throw;
    } catch (const std::exception& e) {
      throw ImageSyncFailure::fromCause(ImageSyncStage::compressionResolve, imageCompressionFailureCode(e), e);
    }
    if (!asset) throw ImageSyncFailure(ImageSyncStage::compressionResolve, u"source_and_output_missing"_s);
    if (asset->sourceMeta.sha256.isEmpty() || asset->uploadMeta.sha256.isEmpty())
      throw ImageSyncFailure(ImageSyncStage::compressionResolve, u"sha256_missing"_s, std::nullopt, asset->taskId,
                             enumName(asset->status));
    ImageUploadEntry entry;
    entry.reference = reference;
    entry.filePath = *path;
    entry.fileName = asset->originalFileName;
    entry.clientLocalId = ImageUploadProtocol::clientLocalId(*asset);
    entry.asset = std::move(asset);
    entries << entry;
  }
  auto run = m_batch.run(
      entries,
      [&say](const ImageUploadProgress& p) {
        QString text = infoTr(u"正在上传图片"_s);
        if (p.total > 0) text += u' ' + QString::number(p.completed) + u'/' + QString::number(p.total);
        say(text);
      },
      [this] { check(); });
  co_await std::move(run);

  check();
  say(infoTr(u"正在更新图片地址"_s));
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
  for (const auto& entry : entries) {
    if (!entry.url || entry.url->isEmpty())
      throw ImageSyncFailure(ImageSyncStage::businessReplace, u"canonical_mapping_missing"_s, entry.clientLocalId);
    try {
      replacer.replace(entry.reference, *entry.url);
    } catch (const ImageRepairChanged&) {
      throw;
    } catch (const std::exception& e) {
      throw ImageSyncFailure::fromCause(ImageSyncStage::businessReplace, imageCompressionFailureCode(e), e,
                                        entry.clientLocalId);
    }
  }
  if (m_hooks.flushReceipts) {
    auto flush = m_hooks.flushReceipts();
    if (!co_await std::move(flush))
      throw ImageSyncFailure(ImageSyncStage::businessReplace, u"upload_receipt_save_failed"_s);
  }
  co_return std::nullopt;
}
