/*
 * Stands in for the logger and the app channel, keeping what the code under test reports so a test
 * can check it afterwards.
 */
#pragma once

#include "base/service/i_app_channel.h"
#include "base/service/i_logger.h"

#include <QStringList>

// Records every logged line, errors with their detail.
class RecordingLogger : public ILogger {
public:
  QStringList errors;
  QStringList lines;
  void error(const QString& message, const std::optional<QString>& error, const std::optional<QString>&,
             bool) override {
    // An error goes into both lists: message "failed" with detail "timeout" adds "failed" here and
    // "failed | timeout" to lines.
    errors << message;
    lines << message + QStringLiteral(" | ") + error.value_or(QString());
  }
  void warning(const QString& m) override { lines << m; }
  void info(const QString& m) override { lines << m; }
  void verbose(const QString& m) override { lines << m; }
  void navigationLogWriter(const QString&, bool) override {}
};

// Counts the expired-session sign-outs the client asks for.
class CountingAppChannel : public IAppChannel {
public:
  int logouts = 0;
  QCoro::Task<void> logout() override {
    // QCoro tasks start when called, so the count rises even before the task is awaited.
    ++logouts;
    co_return;
  }
};
