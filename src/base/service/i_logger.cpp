/*
 * Swaps the registered logger and writes console log lines through two Qt logging categories, one
 * for the app and one for navigation, which can be filtered separately.
 */
#include "base/service/i_logger.h"

#include <QLoggingCategory>

#include <stdexcept>

namespace {
Q_LOGGING_CATEGORY(lcApp, "savorlark")
Q_LOGGING_CATEGORY(lcNavigation, "savorlark.navigation")
}  // namespace

void ILogger::replaceWith(std::shared_ptr<ILogger> logger) {
  auto& registry = ServiceRegistry::global();
  if (registry.isRegistered<ILogger>()) {
    // Registering over a live key would keep the old logger, so it goes first; force also takes
    // out a permanent registration.
    if (!registry.remove<ILogger>({}, true)) {
      throw std::logic_error("the registered logger could not be removed");
    }
  }
  registerInstance(std::move(logger));
  // registerInstance stores only a builder; this look-up runs it.
  instance();
}

// The upload flag has no effect here, and an absent error or stack prints as empty text.
void ConsoleLogger::error(const QString& message, const std::optional<QString>& error,
                          const std::optional<QString>& stackTrace, bool) {
  qCCritical(lcApp).noquote() << message << error.value_or(QString()) << stackTrace.value_or(QString());
}
void ConsoleLogger::warning(const QString& message) { qCWarning(lcApp).noquote() << message; }
void ConsoleLogger::info(const QString& message) { qCInfo(lcApp).noquote() << message; }
void ConsoleLogger::verbose(const QString& message) { qCDebug(lcApp).noquote() << message; }
void ConsoleLogger::navigationLogWriter(const QString& text, bool isError) {
  if (isError) {
    qCWarning(lcNavigation).noquote() << text;
  } else {
    qCDebug(lcNavigation).noquote() << text;
  }
}
