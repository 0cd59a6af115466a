#pragma once

#include "app/diagnostics/diagnostic_log_record.h"
#include "app/diagnostics/diagnostic_preference_store.h"
#include "app/diagnostics/logged_error_sink.h"

#include <QFile>
#include <QHash>
#include <QList>

#include <stdexcept>

// Preferences in memory; writes can be made to fail.
class FakePreferenceStore : public DiagnosticPreferenceStore {
public:
  // An unset key gives nullopt, which stays distinct from a stored false.
  std::optional<bool> readBool(const QString& key) const override {
    const auto it = values.find(key);
    return it == values.end() ? std::nullopt : std::optional<bool>(*it);
  }
  QCoro::Task<void> writeBool(const QString& key, bool value) override {
    // Thrown before the insert, so a failed write leaves the old value in place.
    if (failWrites) throw std::runtime_error("preference store is read-only");
    values.insert(key, value);
    co_return;
  }
  QHash<QString, bool> values;
  bool failWrites = false;
};

// Records what the logger forwards to crash monitoring.
class FakeErrorSink : public LoggedErrorSink {
public:
  struct Call {
    QString eventName;
    std::optional<QString> error;
    std::optional<QString> stackTrace;
  };
  QCoro::Task<void> captureLoggedError(const QString& eventName, const std::optional<QString>& error,
                                       const std::optional<QString>& stackTrace) override {
    // Recorded before the possible throw, so failed calls are counted too.
    calls.append({eventName, error, stackTrace});
    if (fail) throw std::runtime_error("crash monitoring failed");
    co_return;
  }
  QList<Call> calls;
  bool fail = false;
};

// The failure of a task, or nothing; QCoro::waitFor alone never returns when a task throws.
struct TaskFailure {
  // Null when the task finished without throwing.
  std::exception_ptr error;
};
template <typename T> QCoro::Task<TaskFailure> failureOf(QCoro::Task<T> task) {
  try {
    co_await task;
  } catch (...) {
    co_return TaskFailure{std::current_exception()};
  }
  co_return TaskFailure{};
}

// The decoded records of one JSON Lines text.
inline QList<OrderedJson> decodeLines(const QByteArray& text) {
  QList<OrderedJson> out;
  for (const QByteArray& line : text.split('\n')) {
    if (!line.isEmpty()) out.append(Json::parse(line));
  }
  return out;
}

inline QList<OrderedJson> readRecords(const QString& path) {
  QFile f(path);
  // A file that cannot be opened reads the same as an empty one.
  if (!f.open(QIODevice::ReadOnly)) return {};
  return decodeLines(f.readAll());
}

inline QString messageOf(const OrderedJson& record) { return Json::requireString(record, "message"); }
