#pragma once

#include "base/service/i_logger.h"

#include <QStringList>

// A logger that keeps the errors ("message|detail") and infos it was given.
class RecordingLogger : public ILogger {
public:
  QStringList errors;
  QStringList infos;
  void error(const QString& message, const std::optional<QString>& error, const std::optional<QString>&,
             bool) override {
    errors << message + u'|' + error.value_or(QString());
  }
  void warning(const QString&) override {}
  void info(const QString& text) override { infos << text; }
  void verbose(const QString&) override {}
  void navigationLogWriter(const QString&, bool) override {}
};
