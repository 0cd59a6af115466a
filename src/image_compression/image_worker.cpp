#include "image_compression/image_worker.h"

#include "base/task/worker_pools.h"

#include <QImageReader>

ImageWorkLimits& ImageWorkLimits::current() {
  static ImageWorkLimits limits;
  return limits;
}

QThreadPool& imageWorkerPool() {
  static QThreadPool* pool = [] {
    // The largest accepted picture (41,943,040 pixels, 4 bytes each) must fit.
    QImageReader::setAllocationLimit(256);
    return &WorkerPools::compute();
  }();
  return *pool;
}
