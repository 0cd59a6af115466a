#pragma once

#include <QObject>
#include <QString>

#include <exception>
#include <memory>
#include <optional>

class IAnalyticsRecorder;
struct AnalyticsEventDraft;

// Where pages and views report what went wrong or what they did: the pages' one way to the
// program's logger and to product analytics. Made once by the window's services and handed to pages as a typed input
// (`telemetry: Telemetry`) or to views by their maker. Each call goes to the logger in force
// at that moment (the console until start-up has made the diagnostic log), so a page may
// report before start-up is done.
class Telemetry : public QObject {
  Q_OBJECT
public:
  // analytics: where screen views and events go (none: they are dropped); the recorder
  // itself records nothing until analytics has started.
  explicit Telemetry(std::shared_ptr<IAnalyticsRecorder> analytics = {}, QObject* parent = nullptr);
  ~Telemetry() override;
  // upload lets the logger forward the error (and its stack, when given) to crash monitoring.
  void error(const QString& what, const QString& detail = {}, const std::optional<QString>& stack = std::nullopt,
             bool upload = true) const;
  void error(const QString& what, const std::exception& failure) const;
  void warning(const QString& text) const;
  void verbose(const QString& text) const;
  void info(const QString& text) const;

  // "product_surface_viewed" of the screen (the surface's name, e.g. "recipe_details").
  Q_INVOKABLE void screenViewed(const QString& surface) const;
  // Dropped while analytics does not run.
  void event(const AnalyticsEventDraft& event) const;
  // The id that joins a started event with its finished one; empty while analytics does not run.
  [[nodiscard]] QString newActionId() const;
  // Whether events are recorded now (analytics has started); a flow that joins its events by
  // an action id asks before it makes one.
  [[nodiscard]] bool analyticsRunning() const;
  // The recorder events go to; it records nothing while analytics does not run.
  [[nodiscard]] std::shared_ptr<IAnalyticsRecorder> analytics() const { return m_analytics; }

private:
  std::shared_ptr<IAnalyticsRecorder> m_analytics;
};
