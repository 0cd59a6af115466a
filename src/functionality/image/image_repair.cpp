/*
 * Finds local picture references in recipe, experience and plan rows that cannot be used, keeps a
 * list of them and removes one from its row on request. The controller binds a service to the open
 * database and user, and starts scans on request, after a finished compression task or after a
 * relevant table change. Table changes come from an SQLite hook, are gathered per event-loop turn
 * and wait for a quiet moment. A service whose session is over reports ImageRepairChanged, and the
 * controller drops the result of a scan that is no longer the latest.
 */
#include "functionality/image/image_repair.h"

#include "base/file/app_file_manager.h"
#include "base/service/root_service.h"
#include "controller/user_controller.h"
#include "data/db/experience_dao.h"
#include "data/db/my_database.h"
#include "data/db/plan_dao.h"
#include "data/db/recipe_dao.h"
#include "data/db/table_schema.h"
#include "data/info/image_uri_list.h"
#include "functionality/image/image_mapping.h"
#include "image_compression/compression_exceptions.h"
#include "image_compression/image_compression_task_manager.h"
#include "image_compression/image_file_validator.h"

#include <QHash>
#include <QPointer>

#include <sqlite3.h>

using namespace Qt::StringLiterals;

QString brokenImageKindName(BrokenImageReference::Kind kind) {
  switch (kind) {
  case BrokenImageReference::Kind::cover: return u"cover"_s;
  case BrokenImageReference::Kind::step: return u"step"_s;
  case BrokenImageReference::Kind::experience: return u"experience"_s;
  case BrokenImageReference::Kind::plan: return u"plan"_s;
  }
  // Reached only by a value outside the enumerators.
  return {};
}

// No answer means that the picture can be used; a code tells why it cannot. The file itself is
// tried first and its upload asset second. Exceptions that no handler here names pass on to the
// caller and end a scan.
QCoro::Task<std::optional<QString>> ImageRepairService::failureReason(QString reference) {
  checkSession();
  const QString file = m_fn.resolvePath(reference);
  std::optional<QString> code;
  // An empty path means that the reference could not be turned into a file name, which is treated
  // like a missing file.
  if (file.isEmpty()) {
    code = u"image_file_missing"_s;
  } else {
    try {
      auto read = m_fn.readFacts(file);
      co_await std::move(read);
    } catch (const InvalidInputImageException& e) {
      code = e.code().value_or(e.errorCode());
    } catch (const UnsupportedImageFormatException&) {
      code = u"unsupported_image_format"_s;
    } catch (const ImageAnalyzeFailedException&) {
      code = u"invalid_input_image"_s;
    }
  }
  // The session may have changed during the validation, so it is checked before the outcome is
  // used.
  checkSession();
  if (!code) co_return std::nullopt;
  // A picture whose source is gone may still go up from its compression output.
  try {
    auto get = m_fn.uploadAssetOf(reference);
    const std::optional<CompressionUploadAsset> asset = co_await std::move(get);
    checkSession();
    if (asset) {
      // Having an asset is not enough: its upload file must pass the same validation as the source
      // before the reference counts as usable.
      auto read = m_fn.readFacts(asset->uploadFilePath);
      co_await std::move(read);
      checkSession();
      co_return std::nullopt;
    }
  } catch (const ImageCompressionException&) {
    // Not usable either; the source's code stands.
  }
  checkSession();
  co_return code;
}

// The three row lists are read together before the first wait. Rows may change while files are
// being validated, so each entry carries the usn, update time and field text it was built from,
// and the repair compares them. Entries come in the order recipes, notes, plans, with a recipe's
// cover before its steps.
QCoro::Task<QList<BrokenImageReference>> ImageRepairService::scan(std::function<void(int)> onProgress) {
  checkSession();
  const QList<RecipeInfo> recipes = m_db.recipeDao().getNoUploadImageList();
  const QList<ExperienceInfo> notes = m_db.experienceDao().getNoUploadImageList();
  const QList<PlanInfo> plans = m_db.planDao().getNoUploadPlanList();
  checkSession();

  QList<BrokenImageReference> result;
  // A stored empty value means "checked and usable", which is why contains() is asked and not the
  // value. Three rows naming one missing file cost one validation and give three entries.
  QHash<QString, std::optional<QString>> memo;
  if (onProgress) onProgress(0);
  // Each distinct reference is validated once; every use of a broken one is listed.
  // Parameters by value: the task runs on after the caller's temporaries are gone.
  auto consider = [&](std::optional<QString> reference, BrokenImageReference base) -> QCoro::Task<void> {
    // References without the local prefix, such as net addresses, are no matter for this scan.
    if (!reference || !reference->startsWith(PathExtension::kLocalPrefix)) co_return;
    if (!memo.contains(*reference)) {
      auto reason = failureReason(*reference);
      memo.insert(*reference, co_await std::move(reason));
      // Counts distinct references, not rows: a cover and a step that share one picture raise it
      // by one.
      if (onProgress) onProgress(int(memo.size()));
    }
    const std::optional<QString> code = memo.value(*reference);
    if (!code) co_return;
    base.path = *reference;
    base.reason = *code;
    result << base;
  };
  // Fills the part common to the three tables. The usn and update time noted here are what a later
  // repair holds the row against.
  auto row = [](const SyncNetInfo& info, BrokenImageReference::Kind kind, int index) {
    BrokenImageReference b;
    b.kind = kind;
    b.uid = info.uid;
    b.usn = info.usn;
    b.updateTime = info.updateTime;
    b.index = index;
    return b;
  };
  // Finds the recipe that a note or plan belongs to, for its title and id. A missing or empty uid
  // gives none without a query.
  auto recipeRow = [this](const std::optional<QString>& uid) -> std::optional<RecipeInfo> {
    std::optional<RecipeInfo> found;
    if (uid && !uid->isEmpty()) found = m_db.recipeDao().queryBean(*uid);
    if (!isCurrent()) throw ImageRepairChanged();
    return found;
  };

  for (RecipeInfo recipe : recipes) {
    // Taken in the table's own text form, because the repair compares it with the raw column.
    const std::optional<QString> stepText = recipe.toRecipeTableData().stepText;
    BrokenImageReference cover = row(recipe, BrokenImageReference::Kind::cover, 0);
    cover.title = recipe.recipeName.value_or(QString());
    cover.recipeId = recipe.uid;
    cover.imageSnapshot = recipe.coverUri;
    auto c = consider(recipe.coverUri, cover);
    co_await std::move(c);
    const QList<StepInfo> steps = recipe.stepList.value_or(QList<StepInfo>());
    for (int i = 0; i < steps.size(); ++i) {
      BrokenImageReference step = row(recipe, BrokenImageReference::Kind::step, i);
      step.title = cover.title;
      step.recipeId = recipe.uid;
      // The snapshot is the text of the whole step list, so a change to another step of the recipe
      // also makes this entry out of date.
      step.imageSnapshot = stepText;
      auto s = consider(steps[i].imageUri, step);
      co_await std::move(s);
    }
  }
  for (const ExperienceInfo& note : notes) {
    const std::optional<RecipeInfo> owner = recipeRow(note.recipeId);
    const QStringList images = note.imageUris.value_or(QStringList());
    for (int i = 0; i < images.size(); ++i) {
      BrokenImageReference b = row(note, BrokenImageReference::Kind::experience, i);
      // Holds the joined list, not the single picture, so adding or moving another picture of the
      // note is noticed as well.
      b.imageSnapshot = ImageUriList::join(note.imageUris);
      b.recordTime = note.createTime;
      if (owner) {
        b.title = owner->recipeName.value_or(QString());
        b.recipeId = owner->uid;
      }
      auto s = consider(images[i], b);
      co_await std::move(s);
    }
  }
  for (const PlanInfo& plan : plans) {
    const std::optional<RecipeInfo> owner = recipeRow(plan.recipeId);
    const QStringList images = plan.image.value_or(QStringList());
    for (int i = 0; i < images.size(); ++i) {
      BrokenImageReference b = row(plan, BrokenImageReference::Kind::plan, i);
      b.imageSnapshot = ImageUriList::join(plan.image);
      b.planTimeUtc = plan.planTimeUtc;
      b.mealTimeName = plan.mealTimeName;
      if (owner) {
        b.title = owner->recipeName.value_or(QString());
        b.recipeId = owner->uid;
      } else {
        // Without its recipe the plan names itself: first by its own recipe name, then by its meal
        // time name, else by an empty title.
        b.title = plan.recipeName.value_or(plan.mealTimeName.value_or(QString()));
      }
      auto s = consider(images[i], b);
      co_await std::move(s);
    }
  }
  checkSession();
  co_return result;
}

// --- repair ---

void ImageRepairService::checkWritable() const {
  checkSession();
  // A write that is not allowed now ends the same way as changed data, so a caller has one case to
  // handle. The controller allows writes only while no sync runs.
  if (!m_fn.canWrite()) throw ImageRepairChanged();
}

QStringList ImageRepairService::changeList(const std::optional<QStringList>& list,
                                           const BrokenImageReference& reference) {
  // Position and path must both fit. Index 1 with path b turns [a, b, c] into [a, c]; if the list
  // is already [a, c], position 1 holds c and the repair is refused.
  if (!list || reference.index < 0 || reference.index >= list->size() || list->at(reference.index) != reference.path)
    throw ImageRepairChanged();
  QStringList changed = *list;
  changed.removeAt(reference.index);
  return changed;
}

namespace {
// The row must still be the one the scan saw: same usn, same update time, same field text.
template <typename Row>
void checkUnchanged(const std::optional<Row>& row, const BrokenImageReference& reference,
                    const std::optional<QString>& field) {
  // The missing row is tested first. Callers pass the field of a default-made row in that case,
  // and it must not be compared as if it were real.
  if (!row || row->usn != reference.usn || row->updateTime != reference.updateTime ||
      field != reference.imageSnapshot)
    throw ImageRepairChanged();
}
}  // namespace

// Reads the row afresh by its key, compares it with what the scan saw and only then writes the
// field together with a new update time and usn. It has no wait between reading and writing, and
// the caller wraps it in a transaction.
void ImageRepairService::writeRepair(const BrokenImageReference& reference) {
  const MicroTime now = MicroTime::now();
  switch (reference.kind) {
  case BrokenImageReference::Kind::cover:
  case BrokenImageReference::Kind::step: {
    auto& table = m_db.recipeDao().table();
    const std::optional<RecipeTableData> row = table.selectByKey(reference.uid);
    checkWritable();
    const bool cover = reference.kind == BrokenImageReference::Kind::cover;
    checkUnchanged(row, reference, cover ? row.value_or(RecipeTableData{}).coverUri
                                         : row.value_or(RecipeTableData{}).stepText);
    RecipeTableCompanion fields;
    if (cover) {
      // The snapshot check ties the row to the scan; this one ties the path in the entry to what
      // the column really holds.
      if (row->coverUri != reference.path) throw ImageRepairChanged();
      fields.set(&RecipeTableData::coverUri, std::optional<QString>());
    } else {
      QList<StepInfo> steps = RecipeInfo::tableData(*row).stepList.value_or(QList<StepInfo>());
      if (reference.index < 0 || reference.index >= steps.size() || steps[reference.index].imageUri != reference.path)
        throw ImageRepairChanged();
      // Only the picture is cleared. The step keeps its text and its place, so the indexes of the
      // other steps stay as they are.
      steps[reference.index].imageUri = std::nullopt;
      fields.set(&RecipeTableData::stepText, std::optional<QString>(StepInfo::stepListToJson(steps)));
    }
    // The new values also make other entries of the same recipe out of date: after one step is
    // repaired, a second broken step needs a fresh scan before it can be repaired.
    fields.set(&RecipeTableData::updateTime, now).set(&RecipeTableData::usn, m_fn.nextUsn());
    table.update(fields.toColumns(), TableAccess<RecipeTableData>::keyIs(), {reference.uid});
    break;
  }
  case BrokenImageReference::Kind::experience: {
    auto& table = m_db.experienceDao().table();
    const std::optional<ExperienceTableData> row = table.selectByKey(reference.uid);
    checkWritable();
    // The column is split and joined again because the scan built its snapshot with the same join;
    // a mere difference in how the text is written then does not count as a change.
    checkUnchanged(row, reference, ImageUriList::join(ImageUriList::split(row.value_or(ExperienceTableData{}).imageUris)));
    // Unlike a step, a removed picture closes the gap: taking index 0 out of [a, b] moves b to 0.
    const QStringList images = changeList(ImageUriList::split(row->imageUris), reference);
    ExperienceTableCompanion fields;
    fields.set(&ExperienceTableData::imageUris, ImageUriList::join(images))
        .set(&ExperienceTableData::updateTime, now)
        .set(&ExperienceTableData::usn, m_fn.nextUsn());
    table.update(fields.toColumns(), TableAccess<ExperienceTableData>::keyIs(), {reference.uid});
    break;
  }
  case BrokenImageReference::Kind::plan: {
    auto& table = m_db.planDao().table();
    const std::optional<PlanTableData> row = table.selectByKey(reference.uid);
    checkWritable();
    checkUnchanged(row, reference, ImageUriList::join(ImageUriList::split(row.value_or(PlanTableData{}).image)));
    const QStringList images = changeList(ImageUriList::split(row->image), reference);
    PlanTableCompanion fields;
    fields.set(&PlanTableData::image, ImageUriList::join(images))
        .set(&PlanTableData::usn, m_fn.nextUsn())
        .set(&PlanTableData::updateTime, now);
    table.update(fields.toColumns(), TableAccess<PlanTableData>::keyIs(), {reference.uid});
    break;
  }
  }
  // Still inside the transaction's body, so a session change or a sync noticed here leaves it by
  // an exception instead of a normal end.
  checkWritable();
}

QCoro::Task<void> ImageRepairService::repair(BrokenImageReference reference) {
  checkWritable();
  auto reason = failureReason(reference.path);
  // The file may have come back since the scan. A reference that can be used again is refused, so
  // that a good picture is not removed from its row.
  if (!(co_await std::move(reason))) throw ImageRepairChanged();
  // Validating the file takes a wait, during which a sync may have started or the session may have
  // ended.
  checkWritable();
  m_db.transaction([&] { writeRepair(reference); });
}

// --- table changes ---

namespace {
void onSqliteUpdate(void* context, int, const char*, const char* table, sqlite3_int64) {
  // SQLite calls this in the middle of the running write, where the connection must not be used
  // for other work, so it only notes the table name.
  static_cast<DatabaseTableWatcher*>(context)->noteChanged(QString::fromUtf8(table));
}
}  // namespace

DatabaseTableWatcher::DatabaseTableWatcher(MyDatabase& db, QObject* parent) : QObject(parent), m_db(db) {
  // A connection has one update hook, and setting another replaces it. Only one watcher per
  // database can therefore receive changes at a time.
  sqlite3_update_hook(m_db.connection().getHandle(), &onSqliteUpdate, this);
}

DatabaseTableWatcher::~DatabaseTableWatcher() {
  // The hook holds a plain pointer to this object, so it has to be taken off before the object
  // goes. With the database no longer open the connection is left alone.
  if (m_db.state() == MyDatabase::State::Open) sqlite3_update_hook(m_db.connection().getHandle(), nullptr, nullptr);
}

void DatabaseTableWatcher::noteChanged(const QString& table) {
  // Fifty changed rows of one table in one turn call this fifty times, but give one queued call
  // and one signal with one name.
  m_pending.insert(table);
  if (m_scheduled) return;
  m_scheduled = true;
  // One batch per event-loop turn, after the writing transaction.
  QMetaObject::invokeMethod(
      this,
      [this] {
        // Flag and set are cleared before the signal goes out, so a write made by a slot starts a
        // new batch and is not lost. The queued call is tied to this object and is dropped if the
        // watcher is destroyed first.
        m_scheduled = false;
        const QSet<QString> batch = std::exchange(m_pending, {});
        Q_EMIT tablesChanged(batch);
      },
      Qt::QueuedConnection);
}

// --- controller ---

std::shared_ptr<ImageRepairController> ImageRepairController::instance() {
  return rootService<ImageRepairController>("ImageRepairController");
}

ImageRepairController::Ports ImageRepairController::Ports::defaults(AppFileManager& files,
                                                                    ImageFileValidator& validator,
                                                                    ImageCompressionTaskManager& compression,
                                                                    ImageMappingService& mapping) {
  Ports h;
  auto user = []() -> std::shared_ptr<UserController> {
    if (!ServiceRegistry::global().isRegistered<UserController>()) return nullptr;
    return UserController::instance();
  };
  h.database = [user]() -> MyDatabase* {
    auto u = user();
    return u ? u->host().openDatabase() : nullptr;
  };
  h.userId = [user]() -> std::optional<qint64> {
    auto u = user();
    if (!u) return std::nullopt;
    // Keeps "a controller without an id" apart from "no controller"; only the second stops the
    // controller from attaching.
    return u->userId().value_or(-1);
  };
  h.nextUsn = [user]() -> qint64 {
    auto u = user();
    if (!u) throw ImageRepairChanged();
    return u->nextUsn();
  };
  h.isSyncing = [user] {
    auto u = user();
    return u && u->isSyncing();
  };
  // These services are captured as plain pointers and must live as long as the ports are in use.
  h.imageFolder = [f = &files] { return f->imagePath(); };
  h.uploadAssetOf = [c = &compression](QString reference) { return c->getUploadAsset(std::move(reference)); };
  h.readFacts = [v = &validator](QString file) { return v->validate(std::move(file)); };
  h.reconcileMappings = [m = &mapping]() -> QCoro::Task<void> {
    auto run = m->reconcileMappings();
    co_await std::move(run);
  };
  h.mappingRunning = [m = &mapping] { return m->coordinator().isRunning(); };
  h.compressionManager = &compression;
  return h;
}

ImageRepairController::ImageRepairController(Ports hooks, QObject* parent)
    : QObject(parent), m_hooks(std::move(hooks)) {
  m_debounce.setSingleShot(true);
  m_debounce.setInterval(kDebounceMs);
  // The timer fires once, after a quiet span of kDebounceMs. If a sync is running at that moment
  // the scan is dropped, not put off.
  connect(&m_debounce, &QTimer::timeout, this, [this] {
    if (!syncing()) runDetached(refresh());
  });
}

ImageRepairController::~ImageRepairController() { reset(); }

// Without the hook the answer is no, so scans and writes are not held back.
bool ImageRepairController::syncing() const { return m_hooks.isSyncing && m_hooks.isSyncing(); }

void ImageRepairController::setScanning(bool v) {
  if (m_scanning == v) return;
  m_scanning = v;
  Q_EMIT isScanningChanged();
}

void ImageRepairController::setScanFailed(bool v) {
  if (m_scanFailed == v) return;
  m_scanFailed = v;
  Q_EMIT isScanFailedChanged();
}

void ImageRepairController::reset() {
  // Raising the generation makes the old service report itself as not current, and raising the
  // scan number makes a scan still under way drop its result. Neither has to be waited for.
  ++m_generation;
  ++m_sessionVersion;
  ++m_scanRun;
  QObject::disconnect(m_taskConnection);
  m_watcher.reset();
  m_debounce.stop();
  m_attached = nullptr;
  m_service.reset();
  m_coordinator.reset();
  // Remembered before the list is cleared, so the list's signal is sent only when there was
  // something to lose. The list is already empty when the scan flags signal below.
  const bool hadList = !m_broken.isEmpty();
  m_broken.clear();
  setScanning(false);
  setScanFailed(false);
  if (hadList) Q_EMIT brokenReferencesChanged();
  Q_EMIT sessionVersionChanged();
}

void ImageRepairController::attach() {
  MyDatabase* db = m_hooks.database ? m_hooks.database() : nullptr;
  if (!db) return;
  const std::optional<qint64> userId = m_hooks.userId ? m_hooks.userId() : std::nullopt;
  // Being attached to this database already is the common case and leaves the service and its list
  // alone, so refresh can call this each time.
  if (!userId || db == m_attached) return;
  reset();
  m_attached = db;
  // Must be read after reset() has raised it; with the earlier number the new service would count
  // as out of date from the start.
  const int generation = m_generation;
  const QString folder = m_hooks.imageFolder();

  ImageRepairService::Functions fn;
  // The service and a scan running on it may outlive this controller (a validation that ends
  // after the controller went at exit): once it is gone the session counts as changed.
  QPointer<ImageRepairController> self = this;
  fn.isCurrent = [self, generation, db, userId] {
    return self && self->m_generation == generation && self->m_hooks.database() == db &&
           self->m_hooks.userId() == userId;
  };
  fn.canWrite = [self] { return self && !self->syncing(); };
  fn.nextUsn = m_hooks.nextUsn;
  fn.resolvePath = [folder](const QString& reference) -> QString {
    if (!reference.startsWith(PathExtension::kLocalPrefix)) return reference;
    const QString name = PathExtension::localFileName(reference);
    // Only one plain file name inside the picture folder is ever opened.
    return PathExtension::isPlainFileName(name) ? folder + name : QString();
  };
  fn.uploadAssetOf = m_hooks.uploadAssetOf;
  fn.readFacts = m_hooks.readFacts;
  m_service = std::make_shared<ImageRepairService>(*db, std::move(fn));

  if (m_hooks.compressionManager) {
    // Signal and slot are given as text and looked up at run time, so renaming either one breaks
    // this connection without a compile error.
    m_taskConnection = connect(m_hooks.compressionManager, SIGNAL(completedTask()), this, SLOT(onTaskCompleted()));
  }
  m_watcher = std::make_unique<DatabaseTableWatcher>(*db);
  connect(m_watcher.get(), &DatabaseTableWatcher::tablesChanged, this, &ImageRepairController::onTablesChanged);
}

QCoro::Task<void> ImageRepairController::showImageRepairAfterManualSync() {
  const std::shared_ptr<ImageRepairService> service = m_service;
  // The flag keeps a second prompt from opening over the first. It is tested and set without a
  // wait in between.
  if (m_promptOpen || m_broken.isEmpty() || !service || !service->isCurrent() || !m_promptUi.ask ||
      (m_promptUi.canShow && !m_promptUi.canShow()))
    co_return;
  QPointer<ImageRepairController> self = this;
  m_promptOpen = true;
  std::exception_ptr error;
  try {
    auto ask = m_promptUi.ask(int(m_broken.size()));
    const bool open = co_await std::move(ask);
    // The question may stay open for long, so the controller's existence is tested before its
    // members are touched, and then whether the list shown still belongs to the session.
    if (self && open && service->isCurrent() && m_promptUi.openPage) {
      auto page = m_promptUi.openPage();
      co_await std::move(page);
    }
  } catch (...) {
    // Kept until the flag is cleared; otherwise one failed dialog would block later prompts.
    error = std::current_exception();
  }
  if (self) self->m_promptOpen = false;
  if (error) std::rethrow_exception(error);
}

void ImageRepairController::scanNow() { runDetached(refresh()); }

void ImageRepairController::onTaskCompleted() {
  // A finished task can supply an upload file for a reference whose source is broken, so the list
  // may get shorter.
  if (m_service && !syncing()) runDetached(refresh());
}

void ImageRepairController::onTablesChanged(const QSet<QString>& tables) {
  // A mapping pass writes rows itself, and refresh starts such passes. Reacting to those writes
  // would let a refresh ask for the next one.
  if (syncing() || (m_hooks.mappingRunning && m_hooks.mappingRunning())) return;
  const bool relevant = std::any_of(tables.begin(), tables.end(), [](const QString& t) {
    return t == QLatin1StringView(Db::kRecipe) || t == QLatin1StringView(Db::kExperience) ||
           t == QLatin1StringView(Db::kPlan);
  });
  if (!relevant) return;
  m_debounce.stop();
  if (m_coordinator.isRunning()) {
    // The running scan read its rows at the start and may have missed this change, so it goes
    // round once more instead of a timer being set.
    m_coordinator.invalidate();
  } else {
    // Stopped above and started here, so a run of changes keeps moving the scan back until it is
    // quiet.
    m_debounce.start();
  }
}

QCoro::Task<void> ImageRepairController::refresh(bool reconcile, std::function<void(int)> onProgress) {
  QPointer<ImageRepairController> self = this;
  attach();
  // This copy keeps the service alive across the waits and lets the check after the mapping see
  // whether a reset has put another in its place.
  const std::shared_ptr<ImageRepairService> service = m_service;
  if (!service) co_return;
  // Mapping goes first so that rows already name finished outputs when the scan reads them.
  if (reconcile && m_hooks.reconcileMappings) {
    bool changed = false;
    try {
      auto mapping = m_hooks.reconcileMappings();
      co_await std::move(mapping);
    } catch (const ImageRepairChanged&) {
      changed = true;
    } catch (...) {
      // A failed mapping does not stop the scan.
    }
    // After the wait the controller itself may be gone, so this is tested before any member is
    // read again.
    if (changed || !self) co_return;
  }
  if (service != m_service || !service->isCurrent()) co_return;
  // Calls go through the coordinator, so a caller arriving during a scan can follow its progress
  // with a listener of its own.
  auto run = m_coordinator.run(
      [this, service](std::function<void(const int&)> report) -> QCoro::Task<void> {
        return runRefresh(service, [report](int n) { report(n); });
      },
      onProgress ? SharedPassCoordinator<int>::Listener([onProgress](const int& n) { onProgress(n); })
                 : SharedPassCoordinator<int>::Listener());
  co_await std::move(run);
}

QCoro::Task<void> ImageRepairController::runRefresh(std::shared_ptr<ImageRepairService> service,
                                                    std::function<void(int)> report) {
  if (service != m_service || !service->isCurrent()) co_return;
  QPointer<ImageRepairController> self = this;
  // Tells this run from later ones. If it is number 4 and a reset raises the counter to 5 during
  // the wait, its result, its failure and its end are all ignored.
  const int run = ++m_scanRun;
  setScanning(true);
  try {
    auto scan = service->scan(report);
    QList<BrokenImageReference> result = co_await std::move(scan);
    // Gone meanwhile: the scan ends as changed (its session check), this is only a guard.
    if (self && m_scanRun == run) {
      m_broken = std::move(result);
      Q_EMIT brokenReferencesChanged();
      // A good scan clears an earlier failure; the failure itself leaves the last good list in
      // place.
      setScanFailed(false);
    }
  } catch (const ImageRepairChanged&) {
    // The session or the data moved on; the list stays as it was.
  } catch (...) {
    if (self && m_scanRun == run) setScanFailed(true);
  }
  // Only the latest run may end the scanning state; an older one finishing late would otherwise
  // show the controller as idle during a newer scan.
  if (self && m_scanRun == run) setScanning(false);
}
