#include "image_compression/image_worker.h"

ImageWorkLimits& ImageWorkLimits::current() {
  static ImageWorkLimits limits;
  return limits;
}

QThreadPool& imageWorkerPool() {
  static QThreadPool* pool = [] {
    auto* p = new QThreadPool();
    p->setMaxThreadCount(std::max(2, QThread::idealThreadCount()));
    return p;
  }();
  return *pool;
}
