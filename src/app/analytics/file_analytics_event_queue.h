#pragma once

#include "app/analytics/product_analytics_event.h"
#include "app/diagnostics/diagnostic_operation_chain.h"

#include <QCoroTask>
#include <QList>
#include <QSet>
#include <QString>

#include <functional>
#include <memory>

struct AnalyticsQueueLimits {
  qint64 maxAgeSeconds = 604'800;
  qsizetype maxEvents = 1'000;
  qint64 maxBytes = 2'097'152;
};

struct AnalyticsQueueEnqueueResult {
  bool accepted = false;
};

// The analytics events recorded but not yet uploaded, oldest first, mirrored after every
// change into one JSON file that survives crashes: the file or its ".backup" always holds
// a complete state. Operations run one at a time on the queue's chain; file work runs off
// the event loop's thread.
class FileAnalyticsEventQueue : public std::enable_shared_from_this<FileAnalyticsEventQueue> {
public:
  using NowUs = std::function<qint64()>;

  // nowUs defaults to the process clock.
  explicit FileAnalyticsEventQueue(QString file, AnalyticsQueueLimits limits = {}, NowUs nowUs = {});

  QCoro::Task<void> initialize();
  QCoro::Task<AnalyticsQueueEnqueueResult> enqueue(ProductAnalyticsEvent event);
  // limit 1..50, else std::out_of_range naming "limit".
  QCoro::Task<QList<ProductAnalyticsEvent>> peek(int limit);
  QCoro::Task<void> removeByEventId(QSet<QString> eventIds);
  QCoro::Task<void> clear();

  [[nodiscard]] const QString& file() const { return m_file; }
  [[nodiscard]] QString nextFile() const { return m_file + QStringLiteral(".next"); }
  [[nodiscard]] QString backupFile() const { return m_file + QStringLiteral(".backup"); }
  // The in-memory events; for tests and the runtime's read-only checks.
  [[nodiscard]] const QList<ProductAnalyticsEvent>& events() const { return m_events; }

  // The file text's size for these events: their sizes, the commas and the brackets.
  static qint64 fileSizeOf(const QList<ProductAnalyticsEvent>& events);

private:
  template <typename T> QCoro::Task<T> chained(std::function<QCoro::Task<T>()> operation);
  QCoro::Task<QList<ProductAnalyticsEvent>> peekChained(int limit);
  QCoro::Task<void> load();
  QCoro::Task<void> persist();
  void requireInitialized() const;
  qsizetype pruneExpired();
  qsizetype pruneToCapacity();

  QString m_file;
  AnalyticsQueueLimits m_limits;
  NowUs m_nowUs;
  QList<ProductAnalyticsEvent> m_events;
  DiagnosticOperationChain m_chain;
  bool m_initialized = false;
};
