#include "functionality/image/picture_session_services.h"

#include "base/service/i_logger.h"
#include "base/service/service_registry.h"
#include "functionality/image/image_mapping.h"
#include "functionality/image/image_repair.h"
#include "functionality/image/image_sync_driver.h"
#include "image_compression/image_compression_task_manager.h"

using namespace Qt::StringLiterals;

QCoro::Task<void> PictureSessionServices::start() {
  IImageUploadDriver::registerInstance(std::make_shared<ImageSyncDriver>());
  std::optional<QString> failure;
  try {
    auto init = ImageCompressionTaskManager::instance().init();
    co_await std::move(init);
    auto mapping = ImageMappingService::instance()->reconcileMappings();
    co_await std::move(mapping);
  } catch (const std::exception& e) {
    failure = QString::fromUtf8(e.what());
  }
  if (failure) {
    ILogger::ifRegistered(
        [&](ILogger& log) { log.error(u"local_image_reconcile_failed"_s, *failure, std::nullopt, false); });
  }
  // The mapping ran just now; the scan need not map again.
  auto scan = ImageRepairController::instance()->refresh(false);
  co_await std::move(scan);
}

void PictureSessionServices::stop() {
  ImageRepairController::instance()->reset();
  ImageMappingService::instance()->resetSession();
  ImageCompressionTaskManager::instance().resetSession();
  ServiceRegistry::global().remove<IImageUploadDriver>();
}
