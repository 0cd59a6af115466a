/*
 * Gives each test a repair controller whose ports are lambdas reading the rig's public fields at
 * the moment of the call. A test can therefore change the user, the syncing flag or the outputs
 * between two steps, and the controller's next port call sees the new value. Counters record how
 * often the validation and reconcile ports ran, and two optional callbacks let a test act in the
 * middle of a validation or a write. Row builders supply rows for a test to store before it scans.
 */
#pragma once

#include "data/db/experience_dao.h"
#include "data/db/plan_dao.h"
#include "data/db/recipe_dao.h"
#include "functionality/image/image_repair.h"
#include "image_compression/image_compression_task_manager.h"
#include "image_compression/image_file_validator.h"

#include "compression_fixtures.h"
#include "storage_fixture.h"
#include "../support/recipe_builder.h"
#include "../support/run_task.h"

#include <QCoroTimer>
#include <QFile>
#include <QSignalSpy>
#include <QTemporaryDir>


// Rows and a repair controller over an in-memory database for the picture-repair tests.
namespace image_repair_test {
using namespace Qt::StringLiterals;
// The name derives from the uid, so recipe "r1" is named "r1 name"; without a cover argument the
// builder gets nullopt.
inline RecipeInfo recipe(const QString& uid, const std::optional<QString>& cover = std::nullopt) {
  return RecipeBuilder(uid).name(uid + u" name"_s).cover(cover).build();
}

inline ExperienceInfo note(const QString& uid, const std::optional<QString>& recipeId, QStringList images) {
  ExperienceInfo e;
  e.uid = uid;
  e.usn = 1;
  e.updateTime = MicroTime::fromSeconds(1000);
  e.createTime = MicroTime::fromSeconds(2000);
  e.recipeId = recipeId;
  e.imageUris = std::move(images);
  return e;
}

// The type stays kTypeNote even when a recipe id is given; each optional is stored as passed, so
// nullopt leaves that field unset.
inline PlanInfo plan(const QString& uid, std::optional<QString> recipeId, std::optional<QString> recipeName,
              std::optional<QString> mealTime, QStringList images) {
  PlanInfo p;
  p.uid = uid;
  p.usn = 1;
  p.updateTime = MicroTime::fromSeconds(1000);
  p.index = u"100000000"_s;
  p.type = PlanInfo::kTypeNote;
  p.planTimeUtc = 86400000;
  p.recipeId = std::move(recipeId);
  p.recipeName = std::move(recipeName);
  p.mealTimeName = std::move(mealTime);
  p.image = std::move(images);
  return p;
}

// A repair controller over an in-memory database, a temporary picture folder and the real
// validator; the compression outputs are a map the test fills.
template <class Fixture> struct BasicRig {
  Fixture f;
  QTemporaryDir folder;
  // Must stay below folder, because members initialise in declaration order and this one reads
  // folder.path(). The trailing slash lets file names be appended directly.
  QString pictures = folder.path() + u"/pics/"_s;
  std::optional<qint64> user = 7;
  bool syncing = false;
  int validations = 0;
  int reconciles = 0;
  std::optional<QString> validatorFailure;  // an error that is no compression exception
  std::function<QCoro::Task<void>()> beforeValidation;
  std::function<void()> duringWrite;  // called where a repair takes its usn, inside the write
  QHash<QString, QString> outputs;  // reference → compressed file
  ImageCompressionTaskManager manager{CompressionManagerPorts{}};
  // Declared last so that it is destroyed first, while the manager and the fields its ports refer
  // to still exist.
  std::unique_ptr<ImageRepairController> controller;

  // The ports capture this, so the rig must stay at the address where it was built.
  BasicRig() {
    QDir().mkpath(pictures);
    ImageRepairController::Ports h;
    h.database = [this]() -> MyDatabase* { return f.db.get(); };
    h.userId = [this] { return user; };
    h.nextUsn = [this] {
      if (duringWrite) duringWrite();
      return qint64(5);
    };
    h.imageFolder = [this] { return pictures; };
    h.uploadAssetOf = [this](QString reference) -> QCoro::Task<std::optional<CompressionUploadAsset>> {
      if (!outputs.contains(reference)) co_return std::nullopt;
      CompressionUploadAsset asset;
      asset.uploadFilePath = outputs.value(reference);
      co_return asset;
    };
    h.readFacts = [this](QString file) -> QCoro::Task<CompressionUploadFileMeta> {
      // Counted before the wait and the possible failure, so validations that are still pending or
      // that throw are included.
      ++validations;
      if (beforeValidation) {
        auto wait = beforeValidation();
        co_await std::move(wait);
      }
      if (validatorFailure) throw std::runtime_error(validatorFailure->toStdString());
      auto read = ImageFileValidator::read(file);
      co_return co_await std::move(read);
    };
    h.reconcileMappings = [this]() -> QCoro::Task<void> {
      ++reconciles;
      co_return;
    };
    h.mappingRunning = [] { return false; };
    h.isSyncing = [this] { return syncing; };
    h.compressionManager = &manager;
    controller = std::make_unique<ImageRepairController>(h);
  }
  // Rows as the user's edits write them (kept usn, no stamp).
  template <typename Dao, typename Row> void add(Dao& dao, Row row) { dao.addBean(row, false); }
  QString picture(const QString& name) { return CompressionFixtures::writePicture(pictures + name, 12, 10, "png"); }
  // Runs the scan to its end before returning, so progress only has to outlive this call; null
  // drops the reported values.
  QList<BrokenImageReference> scan(QList<int>* progress = nullptr) {
    controller->attach();
    return runTask(controller->service()->scan([progress](int n) {
      if (progress) progress->append(n);
    }));
  }
};
using Rig = BasicRig<AppStorageFixture>;
}  // namespace image_repair_test
