/*
 * Keeps the local picture references in recipe, experience and plan rows in step with the files
 * that compression produced. The mapping pass walks the succeeded tasks and replaces a referenced
 * source by its output. The sync step runs that pass first, then has the remaining local
 * references prepared and rewrites those whose upload file has another name. Both take a session
 * key at the start and compare it with the live values again after waiting, because the open
 * database or the user may change in between.
 */
#include "functionality/image/image_mapping.h"

#include "base/file/app_file_manager.h"
#include "base/service/i_logger.h"
#include "base/service/root_service.h"
#include "controller/user_controller.h"
#include "data/db/experience_dao.h"
#include "data/db/my_database.h"
#include "data/db/plan_dao.h"
#include "data/db/recipe_dao.h"
#include "data/settings/kv_data.h"
#include "image_compression/image_compression_task_manager.h"
#include "image_compression/local_image_reference_replacer.h"
#include "image_compression/store_compression_task_repository.h"
#include "sync/sync_help.h"

#include <QDir>

using namespace Qt::StringLiterals;

QCoro::Task<void> ImageMappingCoordinator::run(const void* database, Work work, MappingProgressFn onProgress) {
  // The pointer is only compared, never read through, so it may be untyped.
  if (database != m_database) {
    reset();
    m_database = database;
  }
  SharedPassCoordinator<MappingProgress>::Listener listener;
  // The listener stays empty when there is no callback; wrapping an empty function would give a
  // listener that throws when it is called.
  if (onProgress) listener = [onProgress](const MappingProgress& p) { onProgress(p.first, p.second); };
  auto pass = m_passes.run(std::move(work), std::move(listener));
  co_await std::move(pass);
}

void ImageMappingCoordinator::reset() {
  m_passes.reset();
  m_database = nullptr;
}

QCoro::Task<void> reconcileImageMappings(std::function<void()> checkSession, std::function<void(int, int)> report,
                                         std::function<void(const CompressionTaskSnapshot&, const QString&)> onSkipped,
                                         MappingTaskSource source,
                                         std::function<QCoro::Task<void>(CompressionUploadAsset)> onAsset,
                                         std::function<bool(const CompressionTaskSnapshot&)> isReferenced) {
  checkSession();
  QList<CompressionTaskSnapshot> kept;
  for (const auto& task : source.allTasks()) {
    // The conditions run left to right, so the output path is read only once it is known to be
    // set. A task whose output is its own source has nothing to rewrite.
    if (task.status != CompressionTaskStatus::succeeded || !task.outputFilePath ||
        *task.outputFilePath == task.sourceFilePath || !isReferenced(task))
      continue;
    kept << task;
  }
  checkSession();
  const int count = int(kept.size());
  // The total is fixed before the first wait. Three kept tasks report (0,3), (1,3), (2,3) and
  // (3,3), and a skipped task moves the count like a mapped one.
  report(0, count);
  for (int i = 0; i < count; ++i) {
    const CompressionTaskSnapshot& task = kept[i];
    std::exception_ptr failure;
    try {
      checkSession();
      auto get = source.assetOf(task.sourceFilePath);
      const std::optional<CompressionUploadAsset> asset = co_await std::move(get);
      if (!asset) {
        onSkipped(task, u"image_file_missing"_s);
      } else if (!asset->isPassthrough) {
        // A passthrough asset is neither mapped nor reported as skipped; its step simply counts as
        // done.
        auto map = onAsset(*asset);
        co_await std::move(map);
      }
    } catch (const InvalidInputImageException& e) {
      // Handled ahead of the general case below, so that onSkipped gets the exception's own code,
      // or errorCode() when it has none.
      onSkipped(task, e.code().value_or(e.errorCode()));
    } catch (const ImageCompressionException&) {
      onSkipped(task, u"image_metadata_unavailable"_s);
    } catch (...) {
      // Held back so that the progress of this task still goes out before the error ends the pass.
      failure = std::current_exception();
    }
    report(i + 1, count);
    if (failure) std::rethrow_exception(failure);
  }
}

QCoro::Task<void> reloadPictureHolders() {
  AppControllerUpdateInfo holders;
  holders.refRecipe = true;
  holders.refPlan = true;
  // The holders object lives in this coroutine's frame, so the reload has to be awaited here and
  // not handed on.
  auto reload = holders.ref();
  co_await std::move(reload);
}

std::shared_ptr<ImageMappingService> ImageMappingService::instance() {
  return rootService<ImageMappingService>("ImageMappingService");
}

ImageMappingService::Ports ImageMappingService::Ports::defaults(AppFileManager& files, KVData& settings) {
  Ports h;
  h.database = []() -> MyDatabase* {
    // Asking for registration first lets a setup without a user controller answer "no database"
    // instead of requesting the service.
    if (!ServiceRegistry::global().isRegistered<UserController>()) return nullptr;
    auto user = UserController::instance();
    return user ? user->host().openDatabase() : nullptr;
  };
  h.userId = []() -> std::optional<qint64> {
    if (!ServiceRegistry::global().isRegistered<UserController>()) return std::nullopt;
    auto user = UserController::instance();
    if (!user) return std::nullopt;
    // A user controller without an id gives -1, which is not the same as no answer: with -1 a
    // mapping pass still runs, with none it ends at once.
    return user->userId().value_or(-1);
  };
  // The two services are captured as plain pointers and must outlive these ports.
  h.imageFolder = [f = &files] { return f->imagePath(); };
  h.compressionEnabled = [s = &settings] { return s->imageCompressionEnabled(); };
  h.nextUsn = [] { return UserController::instance()->nextUsn(); };
  h.refreshViews = [](const std::function<void()>& checkSession) {
    checkSession();
    // Runs detached, so the mapping pass completes without waiting for the reload.
    runDetached(reloadPictureHolders());
  };
  return h;
}

ImageMappingService::ImageMappingService(ImageCompressionTaskManager& manager, Ports hooks, QObject* parent)
    : QObject(parent), m_manager(manager), m_hooks(std::move(hooks)) {
  // A task that finishes during a pass gets mapped by one more round of that pass.
  connect(&m_manager, &ImageCompressionTaskManager::completedTask, this, [this] { m_coordinator.invalidate(); });
}

// The values a piece of work started with. Generation, database and user are compared with the
// live ones later; isActive is only carried along and asked, and the mapping pass leaves it empty.
struct ImageMappingService::SessionKey {
  int generation = 0;
  MyDatabase* database = nullptr;
  std::optional<qint64> userId;
  std::function<bool()> isActive;
};

ImageMappingService::SessionKey ImageMappingService::sessionKey(std::function<bool()> isActive) const {
  return {m_manager.sessionGeneration(), m_hooks.database(), m_hooks.userId(), std::move(isActive)};
}

void ImageMappingService::resetSession() { m_coordinator.reset(); }

// With the folder "/data/img", the path "/data/img/a.webp" becomes "local_a.webp", while a path
// elsewhere gives none. Both sides are normalized first so that they can be compared as text.
std::optional<QString> ImageMappingService::toAppImagePath(const QString& path) const {
  if (path.isEmpty()) return std::nullopt;
  QString folder = StoreCompressionTaskRepository::normalizePath(m_hooks.imageFolder());
  // The closing slash keeps the folder "/img" from matching a path such as "/img2/a.jpg".
  if (!folder.endsWith(u'/')) folder += u'/';
  const QString clean = StoreCompressionTaskRepository::normalizePath(path);
  if (!clean.startsWith(folder)) return std::nullopt;
  const QString rest = clean.mid(folder.size());
  // Only one plain file name inside the folder is a reference the rows may hold.
  if (!PathExtension::isPlainFileName(rest)) return std::nullopt;
  return PathExtension::kLocalPrefix.toString() + rest;
}

QSet<QString> ImageMappingService::localImageReferences(MyDatabase& db) {
  QSet<QString> out;
  // Takes what the row holds, whatever its prefix, so a caller that wants only local references
  // filters them itself. The set merges a picture named by several rows into one entry.
  auto add = [&out](const std::optional<QString>& reference) {
    if (reference && !reference->isEmpty()) out.insert(*reference);
  };
  for (const auto& recipe : db.recipeDao().getNoUploadImageList()) {
    add(recipe.coverUri);
    for (const auto& step : recipe.stepList.value_or(QList<StepInfo>())) add(step.imageUri);
  }
  for (const auto& note : db.experienceDao().getNoUploadImageList())
    for (const auto& image : note.imageUris.value_or(QStringList())) add(image);
  for (const auto& plan : db.planDao().getNoUploadPlanList())
    for (const auto& image : plan.image.value_or(QStringList())) add(image);
  return out;
}

QCoro::Task<void> ImageMappingService::reconcileMappings(MappingProgressFn onProgress) {
  if (!m_hooks.compressionEnabled()) co_return;
  const SessionKey key = sessionKey();
  if (!key.database || !key.userId) co_return;
  // Compares the live session with the key taken before the pass, and ends the pass by an
  // exception on the first difference.
  auto checkSession = [this, key] {
    if (m_manager.sessionGeneration() != key.generation || m_hooks.database() != key.database ||
        m_hooks.userId() != key.userId)
      throw ImageRepairChanged();
  };
  auto work = [this, key, checkSession](SharedPassCoordinator<MappingProgress>::Report report) -> QCoro::Task<void> {
    checkSession();
    auto getPlugin = m_manager.plugin();
    DefaultImageCompressionPlugin* plugin = co_await std::move(getPlugin);
    checkSession();
    // Read anew in each round of the pass. A name that a replacement writes during the walk is not
    // in this set, so it is looked at in a later round at the earliest.
    const QSet<QString> references = localImageReferences(*key.database);
    checkSession();
    // The usn comes from whichever session is live when it is asked for, so the check stands
    // directly before it; otherwise a number of one session could end up in the rows of another.
    auto replacer = std::make_shared<LocalImageReferenceReplacer>(*key.database, checkSession, [this, checkSession] {
      checkSession();
      return m_hooks.nextUsn();
    });
    // The callback is copied on its way into the pass; shared ownership lets the copies set the
    // same flag and use the same replacer.
    auto changed = std::make_shared<bool>(false);
    MappingTaskSource source;
    source.allTasks = [plugin] { return plugin->getAllTasks(); };
    source.assetOf = [plugin](QString path) { return plugin->getUploadAsset(std::move(path), false); };
    auto onAsset = [this, checkSession, replacer, changed](CompressionUploadAsset asset) -> QCoro::Task<void> {
      checkSession();
      const auto from = toAppImagePath(asset.sourceFilePath);
      const auto to = toAppImagePath(asset.uploadFilePath);
      // Both files must lie in the picture folder, since only those have a form that a row can
      // hold.
      if (from && to && *from != *to && replacer->replace(*from, *to)) *changed = true;
      co_return;
    };
    auto isReferenced = [this, references](const CompressionTaskSnapshot& task) {
      const auto reference = toAppImagePath(task.sourceFilePath);
      return reference && references.contains(*reference);
    };
    auto onSkipped = [](const CompressionTaskSnapshot& task, const QString& code) {
      try {
        ILogger::ifRegistered([&](ILogger& log) {
          log.error(u"image_mapping_skipped taskId="_s + task.taskId + u" status="_s + enumName(task.status) +
                        u" code="_s + code,
                    std::nullopt, std::nullopt, false);
        });
      } catch (...) {
        // Logging never stops the pass.
      }
    };
    auto pass = reconcileImageMappings(
        checkSession,
        [report](int done, int total) {
          report({done, total});
        },
        onSkipped, source, onAsset, isReferenced);
    co_await std::move(pass);
    checkSession();
    // One reload after the walk covers the replacements together, and a round that changed nothing
    // leaves the views alone.
    if (*changed && m_hooks.refreshViews) m_hooks.refreshViews(checkSession);
  };
  auto run = m_coordinator.run(key.database, work, std::move(onProgress));
  co_await std::move(run);
}

QCoro::Task<void> ImageMappingService::prepareLocalImagesForSync(
    MappingProgressFn onMappingProgress, std::function<void(const CompressionPreparationProgress&)> onPreparation,
    std::function<bool()> isActive) {
  const SessionKey key = sessionKey(isActive);
  // Unlike the mapping pass, which returns quietly without a database, this throws, so a caller
  // cannot take unprepared rows for prepared ones.
  if (!key.database) throw ImageRepairChanged();
  // Also handed to the preparation as its own stop signal. A missing isActive counts as yes.
  auto isCurrent = [this, key] {
    return m_manager.sessionGeneration() == key.generation && m_hooks.database() == key.database &&
           m_hooks.userId() == key.userId && (!key.isActive || key.isActive());
  };
  auto checkSession = [isCurrent] {
    if (!isCurrent()) throw ImageRepairChanged();
  };
  checkSession();
  // Comes first so that the references read below already name finished outputs. The mapping pass
  // knows nothing of isActive, which is why the session is checked again as soon as it ends.
  auto reconcile = reconcileMappings(onMappingProgress);
  co_await std::move(reconcile);
  checkSession();
  QStringList references;
  for (const QString& reference : localImageReferences(*key.database))
    if (reference.startsWith(PathExtension::kLocalPrefix)) references << reference;
  // A set has no fixed order. The sorted list is what the preparation receives and what its assets
  // are paired with, so it must not be reordered after this.
  references.sort();
  checkSession();
  auto prepare = m_hooks.prepareForSync ? m_hooks.prepareForSync(references, onPreparation, isCurrent)
                                        : m_manager.prepareForSync(references, onPreparation, isCurrent);
  const QList<CompressionUploadAsset> assets = co_await std::move(prepare);
  checkSession();
  // prepareForSync skips references that are no plain file name; those stay for the scan.
  QStringList prepared;
  for (const QString& reference : references)
    if (m_manager.realPath(reference)) prepared << reference;
  // Assets pair with references by position: a batch of another length would write one
  // row's picture into another row. None at all is right only with compression off.
  const bool nothingToMap = assets.isEmpty() && !m_hooks.compressionEnabled();
  // Three prepared references with two assets throw. No assets for three references pass only with
  // compression off, and no assets for no references pass either way because the sizes agree.
  if (!nothingToMap && assets.size() != prepared.size())
    throw CompressionStateError(u"Image preparation returned an incomplete batch"_s);
  if (!assets.isEmpty()) {
    LocalImageReferenceReplacer replacer(*key.database, checkSession, [this, checkSession] {
      checkSession();
      return m_hooks.nextUsn();
    });
    const int count = int(assets.size());
    if (onMappingProgress) onMappingProgress(0, count);
    bool changed = false;
    for (int i = 0; i < count; ++i) {
      checkSession();
      // An upload file outside the picture folder has no local form, so no row could name it.
      const auto reference = toAppImagePath(assets[i].uploadFilePath);
      if (!reference) throw CompressionStateError(u"Prepared image is outside this session"_s);
      // A reference that already names its upload file is not written again.
      if (*reference != prepared[i] && replacer.replace(prepared[i], *reference)) changed = true;
      if (onMappingProgress) onMappingProgress(i + 1, count);
    }
    if (changed && m_hooks.refreshViews) m_hooks.refreshViews(checkSession);
  }
  // A normal return therefore means that the session was still the same at the end.
  checkSession();
}
