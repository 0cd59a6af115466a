#pragma once

#include "functionality/image/image_upload_batch.h"

#include <QString>

#include <chrono>
#include <functional>
#include <optional>

// One progress step of the picture sync, shown as one translated line and logged as one
// key=value line.
struct ImageSyncProgress {
  QString phase;
  int completed = 0;
  std::optional<int> total;
  qint64 sentBytes = 0;
  qint64 totalBytes = 0;
  bool retrying = false;
  int passthrough = 0;
  std::optional<QString> taskStage;
  int retryCount = 0;

  [[nodiscard]] QString message() const;
  [[nodiscard]] QString diagnostic() const;
  // The translation key of the phase.
  [[nodiscard]] QString messageKey() const;
  [[nodiscard]] int percent() const;
};

// Hands progress to the screen at most every 250 ms and to the diagnostic log at most
// every 10 s; phase changes and the last step of a phase always go through.
class ImageSyncProgressReporter {
public:
  using Clock = std::function<qint64()>;  // milliseconds
  static constexpr qint64 kMessageIntervalMs = 250;
  static constexpr qint64 kDiagnosticIntervalMs = 10000;

  explicit ImageSyncProgressReporter(std::function<void(const QString&)> sink, Clock clock = {},
                                     std::function<void(const QString&)> recorder = {});
  void report(const ImageSyncProgress& progress);
  void close() { m_closed = true; }
  // An info entry of module "image_sync" in the diagnostic log, when it runs.
  static void record(const QString& text);

private:
  std::function<void(const QString&)> m_sink;
  Clock m_clock;
  std::function<void(const QString&)> m_recorder;
  std::optional<qint64> m_lastMessageAt, m_lastDiagnosticAt;
  std::optional<QString> m_lastPhase, m_lastMessage;
  bool m_closed = false;
};

// Whether a failure means a local picture can no longer be read (the repair page's case).
bool isLocalImageUnavailable(const ImageSyncFailure& failure);
// The translation key of the one text the user sees for a failure.
QString imageSyncUserMessageKey(const ImageSyncFailure& failure);
// That text, translated.
QString imageSyncUserMessage(const ImageSyncFailure& failure);
// The ordered fields logs and crash reports may carry.
QList<QPair<QString, QString>> imageSyncDiagnosticFields(const ImageSyncFailure& failure);
// The fields as "key=value" joined by spaces, then the redacted cause message.
QString imageSyncSafeDescription(const ImageSyncFailure& failure);
// The fields back from a failure's text form (the description above); none for a text that
// is not one. Crash monitoring receives logged errors as text and tags them with these.
std::optional<QList<QPair<QString, QString>>> imageSyncDiagnosticFieldsOf(const QString& description);
