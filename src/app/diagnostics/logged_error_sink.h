#pragma once

#include "base/service/service_interface.h"

#include <QCoroTask>
#include <QString>

#include <optional>

// Where the logger forwards logged errors: crash monitoring registers itself here when
// it starts. The logger drops anything this throws, at once or later.
class LoggedErrorSink : public ServiceInterface<LoggedErrorSink> {
public:
  virtual ~LoggedErrorSink() = default;
  virtual QCoro::Task<void> captureLoggedError(const QString& eventName, const std::optional<QString>& error,
                                               const std::optional<QString>& stackTrace) = 0;
};
