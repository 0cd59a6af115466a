#pragma once

#include <QCoroTask>

#include <memory>

class QNetworkAccessManager;
class SentryAppMonitoring;

// Telemetry of the second start-up half: crash monitoring with its picture-failure hook and
// the unhandled-error hooks, then product analytics with the monitoring configuration fetch.
// Telemetry never stops the start: every failure is logged and the program goes on.
namespace AppTelemetry {
QCoro::Task<void> initMonitoring(QNetworkAccessManager* network);
// The crash monitoring of this process once started, else null.
std::shared_ptr<SentryAppMonitoring> monitoring();
// Needs the server API clients (registered before).
QCoro::Task<void> initAnalytics(QNetworkAccessManager* network);
}  // namespace AppTelemetry
