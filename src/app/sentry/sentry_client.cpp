/*
 * Turns a captured exception or message into one JSON event and posts it as an envelope to the
 * intake that the DSN names. A successful init must come first: until then a capture answers
 * nullopt and makes no request. The capture methods build the event from the options and the
 * shared scope, then pass the text and its id to send, which frames, posts and checks the answer.
 * What is put on the scope therefore appears on later events until it is changed or removed.
 */
#include "app/sentry/sentry_client.h"

#include "app/analytics/analytics_upload.h"
#include "app/diagnostics/diagnostic_log_record.h"
#include "base/json/json_util.h"
#include "base/time/clock.h"
#include "base/uuid.h"

#include <stdexcept>

using namespace Qt::StringLiterals;

// Replaces the value in place when the name is known, so a name occurs once in the list and keeps
// its first position.
void SentryScope::setTag(const QString& name, const QString& value) {
  for (auto& tag : m_tags) {
    if (tag.first == name) {
      tag.second = value;
      return;
    }
  }
  m_tags.append({name, value});
}

// Removing a name that was never set changes nothing.
void SentryScope::removeTag(const QString& name) {
  m_tags.removeIf([&](const std::pair<QString, QString>& tag) { return tag.first == name; });
}

std::optional<QString> SentryScope::tag(const QString& name) const {
  for (const auto& tag : m_tags)
    if (tag.first == name) return tag.second;
  return std::nullopt;
}

// When 100 crumbs are held the oldest goes before the new one is appended, so the trail runs from
// oldest to newest and stays at 100.
void SentryScope::addBreadcrumb(SentryBreadcrumb crumb) {
  // A short trail is enough for a report.
  if (m_breadcrumbs.size() >= 100) m_breadcrumbs.removeFirst();
  m_breadcrumbs.append(std::move(crumb));
}

SentryClient::SentryClient(std::shared_ptr<AnalyticsHttpClient> http, NowUs nowUs)
    : m_http(std::move(http)), m_nowUs(std::move(nowUs)) {
  // The clock is looked up at each call and not kept, so a later change of the current clock also
  // takes effect here.
  if (!m_nowUs) m_nowUs = [] { return Clock::current().nowUs(); };
}

// Splits the path at its last slash: "/base/7" gives the prefix "/base" and the project "7", hence
// "/base/api/7/envelope/", while "/1" gives "/api/1/envelope/". The user name is not copied into
// the address; send puts it in the auth header.
QUrl SentryClient::envelopeUrl(const QUrl& dsn) {
  QString path = dsn.path();
  const qsizetype slash = path.lastIndexOf(u'/');
  const QString project = path.mid(slash + 1);
  const QString prefix = path.left(slash);
  QUrl url;
  url.setScheme(dsn.scheme());
  url.setHost(dsn.host());
  // An absent port reads as -1, and setting -1 leaves the port out of the new address too.
  url.setPort(dsn.port());
  url.setPath(prefix + u"/api/"_s + project + u"/envelope/"_s);
  return url;
}

void SentryClient::init(const std::function<void(SentryOptions&)>& configure) {
  SentryOptions options;
  configure(options);
  // Blanks around the DSN are tolerated for parsing, but the stored options keep the text as it
  // was given.
  const QUrl dsn(options.dsn.trimmed(), QUrl::StrictMode);
  // The last path section is the project, so a DSN ending in a slash has an empty project and is
  // refused below.
  const QString project = dsn.path().section(u'/', -1);
  if (!dsn.isValid() || dsn.scheme() != u"https"_s || dsn.host().isEmpty() || dsn.userName().isEmpty() ||
      project.isEmpty())
    throw std::invalid_argument("the crash intake DSN is not usable");
  // Members change only after the checks have passed, so a refused DSN leaves an earlier
  // successful set-up in force.
  m_options = std::move(options);
  m_dsn = dsn;
  m_enabled = true;
}

QByteArray SentryClient::eventJson(const QString& eventId, const std::optional<std::pair<QString, QString>>& exception,
                                   const std::optional<QString>& stackTrace, const std::optional<QString>& message,
                                   const SentryTags& eventTags) const {
  OrderedJson e = OrderedJson::object();
  Json::put(e, "event_id", QString(eventId).remove(u'-'));
  Json::put(e, "timestamp", DiagnosticTimestamp::format(m_nowUs()));
  Json::put(e, "platform", u"native"_s);
  Json::put(e, "level", exception ? u"error"_s : u"info"_s);
  Json::put(e, "environment", m_options.environment);
  Json::put(e, "release", m_options.release);
  Json::put(e, "dist", m_options.dist);
  OrderedJson tags = OrderedJson::object();
  for (const auto& [name, value] : m_scope.tags()) tags[name.toStdString()] = value.toStdString();
  // Event tags are written after the scope's, so on a shared name the event's own value wins.
  for (const auto& [name, value] : eventTags) tags[name.toStdString()] = value.toStdString();
  e["tags"] = tags;
  if (m_scope.userId()) {
    OrderedJson user = OrderedJson::object();
    Json::put(user, "id", *m_scope.userId());
    e["user"] = user;
  }
  if (exception) {
    OrderedJson value = OrderedJson::object();
    Json::put(value, "type", exception->first);
    Json::put(value, "value", exception->second);
    OrderedJson values = OrderedJson::array();
    values.push_back(value);
    e["exception"]["values"] = values;
  }
  if (message) Json::put(e, "message", *message);
  if (stackTrace) e["extra"]["stack_trace"] = stackTrace->toStdString();
  if (!m_scope.breadcrumbs().isEmpty()) {
    OrderedJson crumbs = OrderedJson::array();
    for (const auto& b : m_scope.breadcrumbs()) {
      OrderedJson c = OrderedJson::object();
      Json::put(c, "timestamp", DiagnosticTimestamp::format(b.timestampUs));
      Json::put(c, "category", b.category);
      Json::put(c, "level", b.level);
      Json::put(c, "message", b.message);
      crumbs.push_back(c);
    }
    e["breadcrumbs"]["values"] = crumbs;
  }
  if (!m_options.inAppIncludes.isEmpty()) {
    OrderedJson includes = OrderedJson::array();
    for (const auto& i : m_options.inAppIncludes) includes.push_back(i.toStdString());
    e["sdk"]["name"] = "savorlark.monitor";
    e["sdk"]["version"] = "1.0.0";
    e["sdk"]["in_app_include"] = includes;
  }
  return QByteArray::fromStdString(e.dump());
}

QCoro::Task<std::optional<QString>> SentryClient::captureException(QString type, QString value,
                                                                   std::optional<QString> stackTrace,
                                                                   SentryTags eventTags) {
  if (!m_enabled) co_return std::nullopt;
  // The JSON text is built before the first suspension, so scope changes made while the post is
  // under way do not alter this event.
  const QString id = Uuid::v4();
  auto task = send(eventJson(id, std::pair{type, value}, stackTrace, std::nullopt, eventTags), id);
  co_return co_await std::move(task);
}

QCoro::Task<std::optional<QString>> SentryClient::captureMessage(QString message, SentryTags eventTags) {
  if (!m_enabled) co_return std::nullopt;
  const QString id = Uuid::v4();
  auto task = send(eventJson(id, std::nullopt, std::nullopt, message, eventTags), id);
  co_return co_await std::move(task);
}

QCoro::Task<std::optional<QString>> SentryClient::send(QByteArray event, QString eventId) {
  OrderedJson header = OrderedJson::object();
  // The same dashes are removed here as in the event body; the two ids must agree, and the
  // returned id has this form as well.
  Json::put(header, "event_id", QString(eventId).remove(u'-'));
  Json::put(header, "sent_at", DiagnosticTimestamp::format(m_nowUs()));
  OrderedJson item = OrderedJson::object();
  item["type"] = "event";
  // The length counts the event's bytes, not characters, and leaves out the line break after it.
  // The compact dump escapes line breaks inside texts, so header, item header and event each stay
  // on one line.
  item["length"] = event.size();
  const QByteArray body =
      QByteArray::fromStdString(header.dump()) + '\n' + QByteArray::fromStdString(item.dump()) + '\n' + event + '\n';
  const QByteArray auth =
      "Sentry sentry_version=7, sentry_client=savorlark.monitor/1.0.0, sentry_key=" + m_dsn.userName().toUtf8();
  QList<AnalyticsHttpClient::Header> headers{{"content-type", "application/x-sentry-envelope"},
                                             {"x-sentry-auth", auth}};
  int status = 0;
  auto post = m_http->post(envelopeUrl(m_dsn), headers, body, 15'000);
  status = co_await std::move(post);
  // Just 200 to 299 counts as accepted; a 302 or a 429 throws, and nothing here tries again.
  if (status < 200 || status > 299)
    throw std::runtime_error("the crash intake refused the report, status " + std::to_string(status));
  co_return QString(eventId).remove(u'-');
}
