#pragma once

#include "functionality/image/i_disk_image_manager.h"

#include <QCoro/QCoroTask>
#include <QObject>
#include <QStringList>

#include <optional>

// Lets the user pick pictures and imports them into the picture folder; gives the stored
// names. Failures and cancelling give nothing (the picture store reports its own failures).
// The host makes the program's one and hands it to QML as the ImagePicker service.
class IStoredImagePicker : public QObject {
  Q_OBJECT
public:
  using QObject::QObject;
  // At most `limit` pictures, in the picked order.
  virtual QCoro::Task<QStringList> getMultiImage(int limit, ImageResType kind) = 0;
  // One picture; the default maximum width of 1200 applies.
  virtual QCoro::Task<std::optional<QString>> getSingleImage(ImageResType kind) = 0;
};
