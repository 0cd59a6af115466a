/*
 * Forwards reports to the registered logger and events to the analytics recorder. The logger is
 * looked up on every call, so a replaced one takes effect at once, and messages are dropped while
 * none is registered. Events and action ids depend on analyticsRunning.
 */
#include "base/service/telemetry.h"

#include "base/service/i_logger.h"
#include "controller/i_analytics_recorder.h"

Telemetry::Telemetry(std::shared_ptr<IAnalyticsRecorder> analytics, QObject* parent)
    : QObject(parent), m_analytics(std::move(analytics)) {}

Telemetry::~Telemetry() = default;

void Telemetry::error(const QString& what, const QString& detail, const std::optional<QString>& stack,
                      bool upload) const {
  ILogger::ifRegistered([&](ILogger& log) { log.error(what, detail, stack, upload); });
}

// Passes on what() read as UTF-8, with no stack and upload left at its default of true.
void Telemetry::error(const QString& what, const std::exception& failure) const {
  error(what, QString::fromUtf8(failure.what()));
}

void Telemetry::warning(const QString& text) const {
  ILogger::ifRegistered([&](ILogger& log) { log.warning(text); });
}

void Telemetry::verbose(const QString& text) const {
  ILogger::ifRegistered([&](ILogger& log) { log.verbose(text); });
}

void Telemetry::info(const QString& text) const {
  ILogger::ifRegistered([&](ILogger& log) { log.info(text); });
}

void Telemetry::screenViewed(const QString& surface) const {
  event(ProductAnalyticsEventDraft::productSurfaceViewed(surface));
}

void Telemetry::event(const AnalyticsEventDraft& event) const {
  if (analyticsRunning()) m_analytics->record(event);
}

QString Telemetry::newActionId() const { return analyticsRunning() ? m_analytics->newActionId() : QString(); }

// The null test comes first because the recorder is optional; event and newActionId rely on it
// before they dereference.
bool Telemetry::analyticsRunning() const { return m_analytics && m_analytics->isStarted(); }
