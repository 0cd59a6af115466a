#pragma once

#include "base/json/json_util.h"
#include "controller/i_analytics_recorder.h"

#include <QString>
#include <QStringList>

#include <optional>
#include <stdexcept>

// A broken analytics rule or an unreadable stored event; carries the rule's message.
class AnalyticsFormatError : public std::runtime_error {
public:
  using std::runtime_error::runtime_error;
};

// The closed vocabularies of analytics: each enumeration's member names in declaration
// order, as they are written on the wire and in files.
namespace AnalyticsEnum {
inline constexpr const char* kEventName = "ProductAnalyticsEventName";
inline constexpr const char* kOutcome = "AnalyticsOutcome";
inline constexpr const char* kFailureCategory = "AnalyticsFailureCategory";
inline constexpr const char* kPlatform = "AnalyticsPlatform";
inline constexpr const char* kDistribution = "AnalyticsDistribution";
inline constexpr const char* kEnvironment = "AnalyticsEnvironment";
// The members of an enumeration by its name; empty for an unknown enumeration.
const QStringList& members(const QString& enumeration);
bool isMember(const QString& enumeration, const QString& value);
// "AnalyticsOutcome.success": the rendering of a member for logs.
QString describe(const QString& enumeration, const QString& member);
}  // namespace AnalyticsEnum

enum class AnalyticsEventPriority { low, normal, high };

// The per-event rules: allowed and required properties, action ids, enumerated values,
// counts and the outcome rules. Its tables are built once and shared.
class AnalyticsEventSchema {
public:
  // Throws AnalyticsFormatError with the first broken rule's message.
  static void validate(const QString& eventName, const AnalyticsProperties& properties,
                       const std::optional<QString>& actionId);
  static AnalyticsEventPriority priorityOf(const QString& eventName);
  static bool isActionEvent(const QString& eventName);
};

// The fields of one event envelope, in the order of its JSON form.
struct ProductAnalyticsEventFields {
  QString eventName;
  QString eventId;
  std::optional<QString> actionId;
  qint64 occurredAtUs = 0;  // UTC, microseconds since the Unix epoch
  qint64 clientSequence = 0;
  QString installationId;
  std::optional<QString> accountAnalyticsId;
  std::optional<QString> accountIdentityClaim;
  QString analyticsSessionId;
  QString platform;
  QString distribution;
  QString environment;
  QString appVersion;
  qint64 buildNumber = 0;
  qint64 consentRevision = 0;
  qint64 analyticsConfigVersion = 0;
  double sampleRate = 0;
  AnalyticsProperties properties;
};

// One validated analytics event: valid by construction, immutable.
class ProductAnalyticsEvent {
public:
  // Throws AnalyticsFormatError when a rule fails.
  explicit ProductAnalyticsEvent(ProductAnalyticsEventFields fields);

  static ProductAnalyticsEvent fromJson(const OrderedJson& json);
  [[nodiscard]] OrderedJson toJson() const;
  [[nodiscard]] const ProductAnalyticsEventFields& fields() const { return m_fields; }
  [[nodiscard]] const QString& name() const { return m_fields.eventName; }
  [[nodiscard]] const QString& eventId() const { return m_fields.eventId; }
  [[nodiscard]] AnalyticsEventPriority priority() const { return AnalyticsEventSchema::priorityOf(name()); }
  // Bytes of the compact UTF-8 JSON text.
  [[nodiscard]] qint64 encodedSize() const { return m_encodedSize; }

  // The properties as a JSON object, in their order.
  static OrderedJson propertiesJson(const AnalyticsProperties& properties);
  // The envelope rules, then the schema.
  static void validate(const ProductAnalyticsEventFields& fields);
  // "2026-03-01T08:15:30.123Z", three more digits when microseconds remain.
  static QString formatInstant(qint64 utcUs);
  // An ISO 8601 date-time with or without an offset (none means local time), as UTC µs.
  static std::optional<qint64> parseInstant(const QString& text);

private:
  ProductAnalyticsEventFields m_fields;
  qint64 m_encodedSize = 0;
};
