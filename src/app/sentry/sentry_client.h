#pragma once

#include <QCoroTask>
#include <QList>
#include <QString>
#include <QStringList>
#include <QUrl>

#include <functional>
#include <memory>
#include <optional>
#include <utility>

class AnalyticsHttpClient;

// What the crash client is told at start. Capture features that take personal data or
// pictures are off and stay off.
struct SentryOptions {
  QString dsn;
  QString environment;
  QString release;
  QString dist;
  double sampleRate = 1.0;
  double tracesSampleRate = 0;
  double profilesSampleRate = 0;
  double replaySessionSampleRate = 0;
  double replayOnErrorSampleRate = 0;
  bool sendDefaultPii = false;
  bool attachScreenshot = false;
  bool attachViewHierarchy = false;
  bool enableUserInteractionTracing = false;
  bool enableAutoPerformanceTracing = false;
  bool enableAutoSessionTracking = false;
  bool enableLogs = false;
  bool enableFramesTracking = false;
  bool enableAppHangTracking = false;
  bool anrEnabled = false;
  bool enableNativeCrashHandling = false;
  bool debug = false;
  QStringList inAppIncludes;
};

using SentryTags = QList<std::pair<QString, QString>>;

struct SentryBreadcrumb {
  QString message;
  QString category;
  QString level;
  qint64 timestampUs = 0;
};

// Tags, user and breadcrumbs put on every event.
class SentryScope {
public:
  void setTag(const QString& name, const QString& value);
  void removeTag(const QString& name);
  void setUser(std::optional<QString> id) { m_userId = std::move(id); }
  void addBreadcrumb(SentryBreadcrumb crumb);
  [[nodiscard]] const SentryTags& tags() const { return m_tags; }
  [[nodiscard]] std::optional<QString> tag(const QString& name) const;
  [[nodiscard]] const std::optional<QString>& userId() const { return m_userId; }
  [[nodiscard]] const QList<SentryBreadcrumb>& breadcrumbs() const { return m_breadcrumbs; }

private:
  SentryTags m_tags;
  std::optional<QString> m_userId;
  QList<SentryBreadcrumb> m_breadcrumbs;
};

// A small client for a Sentry-compatible intake: builds one event envelope per capture
// and posts it over HTTPS to the DSN's project. Callers hand it redacted texts.
class SentryClient {
public:
  using NowUs = std::function<qint64()>;
  SentryClient(std::shared_ptr<AnalyticsHttpClient> http, NowUs nowUs = {});

  // Throws std::invalid_argument for a DSN that is not https with a key and a project.
  void init(const std::function<void(SentryOptions&)>& configure);
  [[nodiscard]] bool isEnabled() const { return m_enabled; }
  [[nodiscard]] const SentryOptions& options() const { return m_options; }
  SentryScope& scope() { return m_scope; }

  // Both send one event and answer its id; nothing (and no request) while not enabled.
  // A refused or failed send throws.
  QCoro::Task<std::optional<QString>> captureException(QString type, QString value, std::optional<QString> stackTrace,
                                                       SentryTags eventTags = {});
  QCoro::Task<std::optional<QString>> captureMessage(QString message, SentryTags eventTags = {});

  // The intake address of a DSN: https://host[:port]/[prefix/]api/<project>/envelope/.
  static QUrl envelopeUrl(const QUrl& dsn);

private:
  QCoro::Task<std::optional<QString>> send(QByteArray eventJson, QString eventId);
  [[nodiscard]] QByteArray eventJson(const QString& eventId,
                                     const std::optional<std::pair<QString, QString>>& exception,
                                     const std::optional<QString>& stackTrace, const std::optional<QString>& message,
                                     const SentryTags& eventTags) const;

  std::shared_ptr<AnalyticsHttpClient> m_http;
  NowUs m_nowUs;
  SentryOptions m_options;
  QUrl m_dsn;
  SentryScope m_scope;
  bool m_enabled = false;
};
