#include "image_compression/image_worker.h"

#include <QImageReader>

ImageWorkLimits& ImageWorkLimits::current() {
  static ImageWorkLimits limits;
  return limits;
}

QThreadPool& imageWorkerPool() {
  static QThreadPool* pool = [] {
    // The largest accepted picture (41,943,040 pixels, 4 bytes each) must fit.
    QImageReader::setAllocationLimit(256);
    auto* p = new QThreadPool();
    p->setMaxThreadCount(std::max(2, QThread::idealThreadCount()));
    return p;
  }();
  return *pool;
}
