#pragma once

#include "base/service/service_interface.h"
#include "functionality/image/i_disk_image_manager.h"

#include <QCoro/QCoroTask>
#include <QStringList>

#include <optional>

// Lets the user pick pictures and imports them into the picture folder; gives the stored
// names. Failures and cancelling give nothing (the picture store reports its own failures).
class IStoredImagePicker : public ServiceInterface<IStoredImagePicker> {
public:
  virtual ~IStoredImagePicker() = default;
  // At most `limit` pictures, in the picked order.
  virtual QCoro::Task<QStringList> getMultiImage(int limit, ImageResType kind) = 0;
  // One picture; the default maximum width of 1200 applies.
  virtual QCoro::Task<std::optional<QString>> getSingleImage(ImageResType kind) = 0;
};
