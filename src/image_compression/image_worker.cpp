/*
 * Holds the shared time budgets and sets Qt's image allocation limit, in megabytes, once per
 * process.
 */
#include "image_compression/image_worker.h"

#include "base/task/worker_pools.h"

#include <QImageReader>

ImageWorkLimits& ImageWorkLimits::current() {
  static ImageWorkLimits limits;
  return limits;
}

void allowLargestPicture() {
  static const bool once = [] {
    QImageReader::setAllocationLimit(256);
    return true;
  }();
  (void)once;
}
