/*
 * Starts and stops the picture work of a session. Start waits for the compression manager's init
 * but not for the mapping and scan, which run one after the other in a detached task. Stop resets
 * the shared services and removes the upload driver, so a later start registers a new one.
 */
#include "functionality/image/picture_session_services.h"

#include "base/service/i_logger.h"
#include "base/service/service_registry.h"
#include "base/task/unhandled_task_error.h"
#include "functionality/image/image_mapping.h"
#include "functionality/image/image_repair.h"
#include "functionality/image/image_sync_driver.h"
#include "image_compression/image_compression_task_manager.h"

using namespace Qt::StringLiterals;

namespace {
void logFailure(const QString& text) {
  ILogger::ifRegistered([&](ILogger& log) { log.error(u"local_image_reconcile_failed"_s, text, std::nullopt, false); });
}

// Maps what finished while the program was closed, then lists broken pictures; the session
// does not wait for either.
QCoro::Task<void> mapThenScan() {
  std::optional<QString> failure;
  try {
    auto mapping = ImageMappingService::instance()->reconcileMappings();
    co_await std::move(mapping);
  } catch (const ImageRepairChanged&) {
    // Skips the scan too.
    co_return;  // the session moved on
  } catch (const std::exception& e) {
    failure = QString::fromUtf8(e.what());
  }
  // A failed mapping is only logged; the scan below still runs.
  if (failure) logFailure(*failure);
  auto scan = ImageRepairController::instance()->refresh(false);
  co_await std::move(scan);
}
}  // namespace

QCoro::Task<void> PictureSessionServices::start() {
  IImageUploadDriver::registerInstance(std::make_shared<ImageSyncDriver>());
  std::optional<QString> failure;
  try {
    auto init = ImageCompressionTaskManager::instance().init();
    co_await std::move(init);
  } catch (const std::exception& e) {
    // The text is copied because the exception is gone once the handler ends.
    failure = QString::fromUtf8(e.what());
  }
  if (failure) logFailure(*failure);
  // Reached after a failed init as well, so mapping and scan are tried regardless.
  runDetached(mapThenScan());
}

void PictureSessionServices::stop() {
  ImageRepairController::instance()->reset();
  ImageMappingService::instance()->resetSession();
  ImageCompressionTaskManager::instance().resetSession();
  ServiceRegistry::global().remove<IImageUploadDriver>();
}
