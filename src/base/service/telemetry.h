#pragma once

#include <QObject>
#include <QString>

#include <exception>
#include <optional>

// Where pages and views report what went wrong or what they did: the pages' one way to the
// program's logger. Made once by the window's services and handed to pages as a typed input
// (`telemetry: Telemetry`) or to views by their maker. Each call goes to the logger in force
// at that moment (the console until start-up has made the diagnostic log), so a page may
// report before start-up is done.
class Telemetry : public QObject {
  Q_OBJECT
public:
  using QObject::QObject;
  // upload lets the logger forward the error (and its stack, when given) to crash monitoring.
  void error(const QString& what, const QString& detail = {}, const std::optional<QString>& stack = std::nullopt,
             bool upload = true) const;
  void error(const QString& what, const std::exception& failure) const;
  void warning(const QString& text) const;
  void verbose(const QString& text) const;
};
