#pragma once

#include "base/service/service_interface.h"

#include <QCoroTask>

// Callbacks from the base library into the app.
class IAppChannel : public ServiceInterface<IAppChannel> {
public:
  virtual ~IAppChannel() = default;
  // Signs the current user out as an expired session.
  virtual QCoro::Task<void> logout() = 0;
};
