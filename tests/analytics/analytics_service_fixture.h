/*
 * Gives tests an analytics service over a preference file and a queue file in a temporary folder.
 * Clock and sampler lambdas tie the service and queue to the values now and admitAll held here, so
 * a test steers them by assignment. The constructor builds the objects through reopen, but the
 * service is not initialized until the test calls start.
 */
#pragma once

#include "analytics_fixtures.h"
#include "app/analytics/product_analytics_service.h"
#include "data/settings/preference_file.h"
#include "run_task.h"

#include <QTemporaryDir>

#include <memory>

// A service on a temporary preference file and queue file, with a clock the test moves.
struct AnalyticsServiceFixture {
  static constexpr qint64 kStart = 1'780'000'000'000'000;
  QTemporaryDir dir;
  // The clock lambdas copy this pointer, so a write through *now reaches the queue and the service
  // at once.
  std::shared_ptr<qint64> now = std::make_shared<qint64>(kStart);
  std::shared_ptr<PreferenceFile> file;
  std::shared_ptr<PreferenceStore> store;
  std::shared_ptr<AnalyticsLocalState> state;
  std::shared_ptr<FileAnalyticsEventQueue> queue;
  std::shared_ptr<ProductAnalyticsService> service;
  QList<QString> failures;
  bool admitAll = true;

  AnalyticsServiceFixture() { reopen(); }

  // A new process on the same files.
  void reopen() {
    file = std::make_shared<PreferenceFile>(dir.filePath(u"prefs.json"_s));
    file->load();
    store = std::make_shared<PreferenceStore>();
    store->setPlatform(file);
    state = std::make_shared<AnalyticsLocalState>(store);
    auto clock = now;
    queue = std::make_shared<FileAnalyticsEventQueue>(dir.filePath(u"analytics/events-v1.json"_s),
                                                      AnalyticsQueueLimits{}, [clock] { return *clock; });
    ProductAnalyticsService::Options options;
    options.nowUs = [clock] { return *clock; };
    // While admitAll is true each key passes at whatever rate; false hands the choice to
    // stableSample. The lambda captures this, so the service must not sample after the fixture is
    // gone.
    options.sampler = [this](const QString& key, double rate) {
      return admitAll || ProductAnalyticsService::stableSample(key, rate);
    };
    AnalyticsAppMetadata meta;
    meta.appVersion = u"3.2.1"_s;
    meta.buildNumber = 321;
    service = std::make_shared<ProductAnalyticsService>(
        queue, state, meta,
        [this](std::exception_ptr e) {
          try {
            std::rethrow_exception(e);
          } catch (const std::exception& x) {
            failures << QString::fromUtf8(x.what());
          }
        },
        options);
  }

  void start(const QString& reason = u"fresh_install"_s) { runTask(service->initialize(reason)); }

  [[nodiscard]] QStringList names() const {
    QStringList out;
    for (const auto& e : queue->events()) out << e.name();
    return out;
  }
  // Needs at least one queued event, since last() must not be called on an empty list.
  [[nodiscard]] QVariant lastProperty(const QString& key) const {
    return queue->events().last().fields().properties.value(key);
  }
};
