#include "base/service/telemetry.h"

#include "base/service/i_logger.h"

void Telemetry::error(const QString& what, const QString& detail, const std::optional<QString>& stack,
                      bool upload) const {
  ILogger::ifRegistered([&](ILogger& log) { log.error(what, detail, stack, upload); });
}

void Telemetry::error(const QString& what, const std::exception& failure) const {
  error(what, QString::fromUtf8(failure.what()));
}

void Telemetry::warning(const QString& text) const {
  ILogger::ifRegistered([&](ILogger& log) { log.warning(text); });
}

void Telemetry::verbose(const QString& text) const {
  ILogger::ifRegistered([&](ILogger& log) { log.verbose(text); });
}
