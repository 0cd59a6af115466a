/*
 * Defines which analytics events may exist and turns them into JSON and back. Two constant tables
 * drive the checks: one lists the permitted texts of each enumeration, the other gives each event
 * its properties, priority and failure categories. Constructing a ProductAnalyticsEvent validates
 * its fields, ending with the schema check against those tables, and then measures the encoded
 * size. fromJson() collects the fields and goes through the same constructor, so an event read
 * from disk meets the same rules as a new one. Violations are thrown as AnalyticsFormatError.
 */
#include "app/analytics/product_analytics_event.h"

#include "app/diagnostics/diagnostic_log_record.h"

#include <QHash>
#include <QRegularExpression>

#include <cmath>

using namespace Qt::StringLiterals;

namespace {

// Being [[noreturn]], it lets callers such as ruleFor() use an iterator right after the check and
// lets value-returning lambdas end on a failure.
[[noreturn]] void fail(const QString& message) { throw AnalyticsFormatError(message.toStdString()); }

// Built on first use and constant afterwards. Matching is exact and case-sensitive. A new event
// name has to be added here and in eventRules(): validation looks for the rule, while fromJson()
// also looks for the name in this list, so an event missing here could be created but not read
// back.
const QHash<QString, QStringList>& enumerations() {
  static const QHash<QString, QStringList> table{
      {u"ProductAnalyticsEventName"_s,
       {u"analytics_started"_s, u"app_session_started"_s, u"product_surface_viewed"_s, u"account_gate_viewed"_s,
        u"account_access_finished"_s, u"home_ready"_s, u"welcome_guide_action"_s, u"recipe_capture_started"_s,
        u"recipe_capture_finished"_s, u"meal_plan_item_add_started"_s, u"meal_plan_item_add_finished"_s,
        u"shopping_item_add_started"_s, u"shopping_item_add_finished"_s, u"shopping_item_completion_changed"_s,
        u"inventory_item_add_started"_s, u"inventory_item_add_finished"_s, u"usage_state_snapshot"_s}},
      {u"AnalyticsOutcome"_s, {u"success"_s, u"failure"_s, u"cancel"_s}},
      {u"AnalyticsFailureCategory"_s,
       {u"validation"_s, u"network"_s, u"credentials"_s, u"server"_s, u"parse"_s, u"storage"_s, u"permission"_s,
        u"unknown"_s}},
      {u"AnalyticsStartReason"_s,
       {u"fresh_install"_s, u"existing_install_migration"_s, u"reenable"_s, u"consent_revision_changed"_s}},
      {u"AnalyticsSessionEntryReason"_s,
       {u"cold_start"_s, u"foreground_timeout"_s, u"identity_changed"_s, u"analytics_reenabled"_s}},
      {u"AnalyticsAuthState"_s, {u"anonymous"_s, u"authenticated"_s}},
      {u"ProductSurface"_s,
       {u"account"_s, u"home"_s, u"recipe_library"_s, u"recipe_editor"_s, u"recipe_details"_s, u"search"_s,
        u"meal_plan"_s, u"shopping"_s, u"inventory"_s, u"settings"_s, u"help"_s}},
      {u"SurfaceEntry"_s, {u"navigation"_s, u"deep_link"_s, u"external_share"_s, u"notification"_s, u"unknown"_s}},
      {u"AccountFlow"_s, {u"login"_s, u"register"_s, u"oauth"_s}},
      {u"HomeEntryPath"_s, {u"local_session"_s, u"login"_s, u"register"_s, u"migration"_s}},
      {u"WelcomeGuideAction"_s, {u"shown"_s, u"opened"_s, u"completed"_s, u"dismissed"_s}},
      {u"RecipeCaptureMethod"_s, {u"manual"_s, u"web_import"_s, u"share_extension"_s, u"copy"_s}},
      {u"RecipeCaptureEntryPoint"_s,
       {u"home"_s, u"recipe_list"_s, u"plan"_s, u"details"_s, u"external_share"_s, u"unknown"_s}},
      {u"MealPlanSource"_s, {u"recipe_details"_s, u"plan"_s, u"auto_plan"_s, u"unknown"_s}},
      {u"ShoppingSource"_s, {u"manual"_s, u"recipe"_s, u"meal_plan"_s, u"inventory"_s, u"unknown"_s}},
      {u"ShoppingCompletionState"_s, {u"completed"_s, u"reopened"_s}},
      {u"ShoppingCompletionSource"_s, {u"single_item"_s, u"recipe_group"_s, u"food_group"_s}},
      {u"InventorySource"_s, {u"manual"_s, u"shopping"_s, u"recipe"_s, u"unknown"_s}},
      {u"UsageDataState"_s, {u"local_loaded"_s, u"sync_complete"_s}},
      {u"AnalyticsPlatform"_s, {u"ios"_s, u"android"_s, u"macos"_s, u"windows"_s}},
      {u"AnalyticsDistribution"_s, {u"app_store"_s, u"play"_s, u"domestic"_s, u"direct"_s, u"internal"_s}},
      {u"AnalyticsEnvironment"_s, {u"production"_s, u"internal"_s, u"test"_s}},
      {u"AnalyticsEventPriority"_s, {u"low"_s, u"normal"_s, u"high"_s}},
  };
  return table;
}

// One row of the event table. `enums` maps an enumerated property to its enumeration;
// "outcome" and "failure_category" are checked for every event that allows them.
struct EventRule {
  AnalyticsEventPriority priority = AnalyticsEventPriority::normal;
  // Works both ways: true means the event must carry an action id, false means it must not.
  bool actionId = false;
  // Also the list of required properties; only "failure_category" may be left out, as it depends
  // on the outcome.
  QStringList allowed;
  QList<std::pair<QString, QString>> enums;
  // The part of AnalyticsFailureCategory this event accepts. Left empty, it rejects every
  // category.
  QStringList failureCategories;
};

const QHash<QString, EventRule>& eventRules() {
  using P = AnalyticsEventPriority;
  // The rows fill EventRule by position: priority, actionId, allowed, enums, failureCategories.
  // Reordering the struct's fields means reordering every row. The lambda runs once, so the
  // finished table can be const.
  static const QHash<QString, EventRule> table = [] {
    // Shared by the finished events for meal plan, shopping and inventory adds; a change here
    // affects all three.
    const QStringList addFailures{u"validation"_s, u"storage"_s, u"permission"_s, u"unknown"_s};
    QHash<QString, EventRule> t;
    t.insert(u"analytics_started"_s, {P::high, false, {u"reason"_s}, {{u"reason"_s, u"AnalyticsStartReason"_s}}, {}});
    t.insert(u"app_session_started"_s,
             {P::high,
              false,
              {u"entry_reason"_s, u"auth_state"_s},
              {{u"entry_reason"_s, u"AnalyticsSessionEntryReason"_s}, {u"auth_state"_s, u"AnalyticsAuthState"_s}},
              {}});
    t.insert(u"product_surface_viewed"_s, {P::low,
                                           false,
                                           {u"surface"_s, u"entry"_s},
                                           {{u"surface"_s, u"ProductSurface"_s}, {u"entry"_s, u"SurfaceEntry"_s}},
                                           {}});
    // With nothing allowed, this event is valid only with no properties at all.
    t.insert(u"account_gate_viewed"_s, {P::normal, false, {}, {}, {}});
    t.insert(u"account_access_finished"_s,
             {P::normal,
              false,
              {u"flow"_s, u"outcome"_s, u"failure_category"_s},
              {{u"flow"_s, u"AccountFlow"_s}},
              {u"validation"_s, u"network"_s, u"credentials"_s, u"server"_s, u"unknown"_s}});
    t.insert(u"home_ready"_s, {P::normal,
                               false,
                               {u"entry_path"_s, u"is_first_observed_home"_s},
                               {{u"entry_path"_s, u"HomeEntryPath"_s}},
                               {}});
    t.insert(u"welcome_guide_action"_s,
             {P::normal, false, {u"action"_s}, {{u"action"_s, u"WelcomeGuideAction"_s}}, {}});
    // Action ids belong to the started and finished events of recipe captures and item adds. The
    // name's ending does not decide it: account_access_finished and app_session_started take none.
    t.insert(u"recipe_capture_started"_s,
             {P::normal,
              true,
              {u"method"_s, u"entry_point"_s},
              {{u"method"_s, u"RecipeCaptureMethod"_s}, {u"entry_point"_s, u"RecipeCaptureEntryPoint"_s}},
              {}});
    // Narrower than the full enumeration: "credentials" and "server" are known categories but are
    // refused for this event.
    t.insert(u"recipe_capture_finished"_s,
             {P::high,
              true,
              {u"method"_s, u"outcome"_s, u"failure_category"_s},
              {{u"method"_s, u"RecipeCaptureMethod"_s}},
              {u"validation"_s, u"parse"_s, u"network"_s, u"storage"_s, u"permission"_s, u"unknown"_s}});
    t.insert(u"meal_plan_item_add_started"_s,
             {P::normal, true, {u"source"_s}, {{u"source"_s, u"MealPlanSource"_s}}, {}});
    t.insert(u"meal_plan_item_add_finished"_s, {P::high,
                                                true,
                                                {u"source"_s, u"outcome"_s, u"failure_category"_s},
                                                {{u"source"_s, u"MealPlanSource"_s}},
                                                addFailures});
    t.insert(u"shopping_item_add_started"_s,
             {P::normal, true, {u"source"_s}, {{u"source"_s, u"ShoppingSource"_s}}, {}});
    // "added_count" has no enumeration; validate() checks its range and ties it to the outcome.
    t.insert(u"shopping_item_add_finished"_s, {P::high,
                                               true,
                                               {u"source"_s, u"outcome"_s, u"added_count"_s, u"failure_category"_s},
                                               {{u"source"_s, u"ShoppingSource"_s}},
                                               addFailures});
    t.insert(u"shopping_item_completion_changed"_s,
             {P::normal,
              false,
              {u"state"_s, u"source"_s},
              {{u"state"_s, u"ShoppingCompletionState"_s}, {u"source"_s, u"ShoppingCompletionSource"_s}},
              {}});
    t.insert(u"inventory_item_add_started"_s,
             {P::normal, true, {u"source"_s}, {{u"source"_s, u"InventorySource"_s}}, {}});
    t.insert(u"inventory_item_add_finished"_s, {P::high,
                                                true,
                                                {u"source"_s, u"outcome"_s, u"added_count"_s, u"failure_category"_s},
                                                {{u"source"_s, u"InventorySource"_s}},
                                                addFailures});
    // The two counts are limited to 0 to 1,000,000 in validate().
    t.insert(u"usage_state_snapshot"_s,
             {P::high,
              false,
              {u"recipe_current_count"_s, u"plan_current_count"_s, u"data_state"_s, u"count_capped"_s},
              {{u"data_state"_s, u"UsageDataState"_s}},
              {}});
    return t;
  }();
  return table;
}

// Throws for an unknown name, where priorityOf() and isActionEvent() fall back to a default. The
// reference points into the static table, so it stays valid.
const EventRule& ruleFor(const QString& eventName) {
  const auto& rules = eventRules();
  const auto it = rules.find(eventName);
  if (it == rules.end()) fail(u"Invalid analytics properties for "_s + eventName);
  return *it;
}

// Looks at the stored type, not at what QVariant could convert. The text "5", the bool true and
// the number 5 therefore stay distinct, and a double is not an integer even when its value is
// whole.
bool isInteger(const QVariant& v) {
  switch (v.metaType().id()) {
  case QMetaType::Int:
  case QMetaType::UInt:
  case QMetaType::LongLong:
  case QMetaType::ULongLong:
  case QMetaType::Long:
  case QMetaType::ULong:
  case QMetaType::Short:
  case QMetaType::UShort: return true;
  default: return false;
  }
}
bool isBool(const QVariant& v) { return v.metaType().id() == QMetaType::Bool; }
bool isText(const QVariant& v) { return v.metaType().id() == QMetaType::QString; }
bool isTextMember(const QVariant& v, const QString& enumeration) {
  return isText(v) && AnalyticsEnum::isMember(enumeration, v.toString());
}
// Both bounds are inclusive. `hi` must not be negative, because it is also compared as an unsigned
// number.
bool intIn(const QVariant& v, qint64 lo, qint64 hi) {
  if (!isInteger(v)) return false;
  // Needed before toLongLong(): an unsigned value above the signed 64-bit range could turn
  // negative there and slip under `hi`.
  if (v.metaType().id() == QMetaType::ULongLong && v.toULongLong() > quint64(hi)) return false;
  const qint64 n = v.toLongLong();
  return n >= lo && n <= hi;
}

// Accepts version digits 1 to 8 and the variant digits 8, 9, a and b, in either letter case. Which
// version each id needs is decided later in ProductAnalyticsEvent::validate().
const QRegularExpression& uuidPattern() {
  static const QRegularExpression re(u"^[0-9a-f]{8}-[0-9a-f]{4}-[1-8][0-9a-f]{3}-[89ab][0-9a-f]{3}-[0-9a-f]{12}$"_s,
                                     QRegularExpression::CaseInsensitiveOption);
  return re;
}

}  // namespace

// An unknown enumeration yields an empty list instead of an error, so isMember() is false for
// every value. A misspelled enumeration name in an event rule would thus reject all values of that
// property. The empty list is static because a reference is returned.
const QStringList& AnalyticsEnum::members(const QString& enumeration) {
  static const QStringList none;
  const auto& table = enumerations();
  const auto it = table.find(enumeration);
  return it == table.end() ? none : *it;
}

bool AnalyticsEnum::isMember(const QString& enumeration, const QString& value) {
  return members(enumeration).contains(value);
}

// Only joins the two names, as in "AnalyticsOutcome.failure"; it does not check that the member
// exists.
QString AnalyticsEnum::describe(const QString& enumeration, const QString& member) {
  return enumeration + u'.' + member;
}

// An unknown name counts as normal priority, so asking for a priority never fails.
AnalyticsEventPriority AnalyticsEventSchema::priorityOf(const QString& eventName) {
  const auto& rules = eventRules();
  const auto it = rules.find(eventName);
  return it == rules.end() ? AnalyticsEventPriority::normal : it->priority;
}

bool AnalyticsEventSchema::isActionEvent(const QString& eventName) {
  const auto& rules = eventRules();
  const auto it = rules.find(eventName);
  return it != rules.end() && it->actionId;
}

// Goes from the property names to their types, then to single values, and last to rules between
// properties. The order matters: the later steps compare texts and numbers without testing their
// types again. The first violation throws.
void AnalyticsEventSchema::validate(const QString& eventName, const AnalyticsProperties& properties,
                                    const std::optional<QString>& actionId) {
  const EventRule& rule = ruleFor(eventName);
  for (const auto& [key, value] : properties.entries())
    if (!rule.allowed.contains(key)) fail(u"Invalid analytics properties for "_s + eventName);
  // Together with the loop above, the properties must match the rule's list exactly, apart from
  // "failure_category", whose presence is settled further down.
  for (const QString& key : rule.allowed)
    if (key != u"failure_category"_s && !properties.contains(key))
      fail(u"Invalid analytics properties for "_s + eventName);

  // This also stops the doubles and byte arrays that fromJson() passes on for JSON values of other
  // kinds.
  for (const auto& [key, value] : properties.entries())
    if (!isInteger(value) && !isBool(value) && !isText(value)) fail(u"Invalid analytics property type: "_s + key);

  if (actionId.has_value() != rule.actionId) fail(u"Invalid action_id for "_s + eventName);

  // An invalid QVariant stands for a property that is absent; the checks below skip those.
  const QVariant outcome = properties.value(u"outcome"_s);
  const QVariant category = properties.value(u"failure_category"_s);
  if (outcome.isValid() && !isTextMember(outcome, u"AnalyticsOutcome"_s)) fail(u"Invalid outcome for "_s + eventName);
  if (category.isValid() && !isTextMember(category, u"AnalyticsFailureCategory"_s))
    fail(u"Invalid failure_category for "_s + eventName);
  // Only keys listed here are compared with the rule's `enums`. A new enumerated property must be
  // added in both places, or its value goes unchecked. The order also decides which bad property
  // is reported first.
  static const QStringList enumKeys{u"reason"_s, u"entry_reason"_s, u"auth_state"_s, u"surface"_s, u"entry"_s,
                                    u"flow"_s,   u"entry_path"_s,   u"action"_s,     u"method"_s,  u"entry_point"_s,
                                    u"source"_s, u"state"_s,        u"data_state"_s};
  for (const QString& key : enumKeys) {
    const QVariant value = properties.value(key);
    if (!value.isValid()) continue;
    // One key can map to different enumerations: "source" with "auto_plan" passes for
    // meal_plan_item_add_started, which uses MealPlanSource, but fails for
    // shopping_item_add_started, which uses ShoppingSource.
    for (const auto& [enumKey, enumeration] : rule.enums)
      if (enumKey == key && !isTextMember(value, enumeration)) fail(u"Invalid "_s + key + u" for "_s + eventName);
  }

  for (const QString& key : {u"recipe_current_count"_s, u"plan_current_count"_s}) {
    const QVariant value = properties.value(key);
    if (value.isValid() && !intIn(value, 0, 1'000'000)) fail(u"Invalid "_s + key);
  }
  const QVariant added = properties.value(u"added_count"_s);
  if (added.isValid() && !intIn(added, 0, 1000)) fail(u"Invalid added_count"_s);

  const QString outcomeText = outcome.toString();
  // Category and outcome depend on each other: a failure must name a category, and a success or
  // cancel must not.
  if (outcome.isValid() && outcomeText == u"failure"_s && !category.isValid())
    fail(u"failure_category is required for "_s + eventName);
  if (outcomeText != u"failure"_s && category.isValid()) fail(u"failure_category is only valid for failure"_s);
  // Being a known category is not enough, it must suit the event: "parse" passes for
  // recipe_capture_finished but not for shopping_item_add_finished.
  if (category.isValid() && !rule.failureCategories.contains(category.toString())) fail(u"Invalid failure_category"_s);
  // A success must have added 1 to 1000 items and any other outcome exactly 0. So "failure" with 0
  // and "storage" is valid for shopping_item_add_finished, while "cancel" with 2 is not.
  if (added.isValid()) {
    if (outcomeText == u"success"_s && added.toLongLong() < 1) fail(u"Successful add requires added_count"_s);
    if (outcomeText != u"success"_s && added.toLongLong() != 0) fail(u"Unsuccessful add must use zero added_count"_s);
  }
}

// Validation comes first, so no event exists with fields that break the rules. The size is the
// byte length of the compact JSON, the same form persist() writes; the queue's size sum is right
// only while both use toJson() and a plain dump().
ProductAnalyticsEvent::ProductAnalyticsEvent(ProductAnalyticsEventFields fields) : m_fields(std::move(fields)) {
  validate(m_fields);
  m_encodedSize = static_cast<qint64>(toJson().dump().size());
}

void ProductAnalyticsEvent::validate(const ProductAnalyticsEventFields& f) {
  const auto matches = [](const QString& id) { return uuidPattern().match(id).hasMatch(); };
  if (!matches(f.eventId) || !matches(f.installationId) || !matches(f.analyticsSessionId) ||
      (f.actionId && !matches(*f.actionId)) || (f.accountAnalyticsId && !matches(*f.accountAnalyticsId)))
    fail(u"Invalid analytics UUID"_s);
  // Eight digits, a dash, four digits and a dash take up indexes 0 to 13, so the version digit is
  // at 14. Reading it is valid only after the pattern check above, which guarantees the length.
  const auto version = [](const QString& id) { return id.at(14); };
  // Event, session and action ids must be version 7, which is time-ordered; installation and
  // account ids must be version 4, which is random.
  if (version(f.eventId) != u'7' || version(f.analyticsSessionId) != u'7' ||
      (f.actionId && version(*f.actionId) != u'7') || version(f.installationId) != u'4' ||
      (f.accountAnalyticsId && version(*f.accountAnalyticsId) != u'4'))
    fail(u"Invalid analytics UUID version"_s);
  // Both account fields are set or neither is; one alone is rejected.
  if (f.accountAnalyticsId.has_value() != f.accountIdentityClaim.has_value())
    fail(u"Analytics account identity must be paired"_s);
  // QString::size() counts UTF-16 units, so the limit of 4096 is not a byte count.
  if (f.accountIdentityClaim && f.accountIdentityClaim->size() > 4096) fail(u"Analytics account claim is too large"_s);
  // occurred_at is held as UTC microseconds, so only the sequence can break this rule.
  if (f.clientSequence < 1) fail(u"Invalid analytics ordering fields"_s);
  if (f.appVersion.isEmpty() || f.appVersion.size() > 32 || f.buildNumber < 1) fail(u"Invalid analytics app version"_s);
  if (f.consentRevision < 1 || f.analyticsConfigVersion < 1) fail(u"Invalid analytics config revision"_s);
  // The range is above 0 up to and including 1. NaN needs the isfinite() test, since both
  // comparisons are false for it and would let it through.
  if (!std::isfinite(f.sampleRate) || f.sampleRate <= 0 || f.sampleRate > 1) fail(u"Invalid analytics sample rate"_s);
  AnalyticsEventSchema::validate(f.eventName, f.properties, f.actionId);
}

// A field added here must also be read in fromJson(), or it is lost when the queue is reloaded.
// Any change also alters the measured size of each event.
OrderedJson ProductAnalyticsEvent::toJson() const {
  const auto& f = m_fields;
  OrderedJson j = OrderedJson::object();
  // fromJson() accepts only 1 for both versions. Writing another number without teaching it to
  // read both would make the queue drop the events it has stored.
  j["envelope_version"] = 1;
  Json::put(j, "event_name", f.eventName);
  j["event_version"] = 1;
  Json::put(j, "event_id", f.eventId);
  Json::putOpt(j, "action_id", f.actionId);
  Json::put(j, "occurred_at", formatInstant(f.occurredAtUs));
  Json::put(j, "client_sequence", f.clientSequence);
  Json::put(j, "installation_id", f.installationId);
  Json::putOpt(j, "account_analytics_id", f.accountAnalyticsId);
  Json::putOpt(j, "account_identity_claim", f.accountIdentityClaim);
  Json::put(j, "analytics_session_id", f.analyticsSessionId);
  Json::put(j, "platform", f.platform);
  Json::put(j, "distribution", f.distribution);
  Json::put(j, "environment", f.environment);
  Json::put(j, "app_version", f.appVersion);
  Json::put(j, "build_number", f.buildNumber);
  Json::put(j, "consent_revision", f.consentRevision);
  Json::put(j, "analytics_config_version", f.analyticsConfigVersion);
  Json::put(j, "sample_rate", f.sampleRate);
  j["properties"] = propertiesJson(f.properties);
  return j;
}

OrderedJson ProductAnalyticsEvent::propertiesJson(const AnalyticsProperties& properties) {
  OrderedJson props = OrderedJson::object();
  for (const auto& [key, value] : properties.entries()) {
    const std::string k = key.toStdString();
    // Validated properties are bool, integer or text, so the last branch handles text. Integers of
    // every width are written as signed 64-bit numbers.
    if (isBool(value))
      props[k] = value.toBool();
    else if (isInteger(value))
      props[k] = value.toLongLong();
    else
      props[k] = value.toString().toStdString();
  }
  return props;
}

// Throws at the first missing or malformed field; the queue's load() catches this for each entry
// and drops only that one. Top-level keys it does not know are ignored.
ProductAnalyticsEvent ProductAnalyticsEvent::fromJson(const OrderedJson& j) {
  if (!j.is_object()) fail(u"Analytics event must be an object"_s);
  // The number must be a JSON integer: a missing key, the text "1" and 1.0 all count as
  // unsupported.
  const auto isOne = [&](const char* key) {
    const auto it = j.find(key);
    return it != j.end() && it->is_number_integer() && it->get<qint64>() == 1;
  };
  if (!isOne("envelope_version") || !isOne("event_version")) fail(u"Unsupported analytics event version"_s);
  const auto props = j.find("properties");
  if (props == j.end() || !props->is_object()) fail(u"Analytics properties must be an object"_s);

  // Required text: an empty string is refused just like a missing key.
  const auto text = [&](const char* key) {
    const auto it = j.find(key);
    if (it == j.end() || !it->is_string() || it->get<std::string>().empty())
      fail(u"Missing or invalid "_s + QString::fromLatin1(key));
    return QString::fromStdString(it->get<std::string>());
  };
  // Only the JSON type is checked here, so 3.0 is refused; lower bounds such as 1 for the sequence
  // are left to validate().
  const auto integer = [&](const char* key) {
    const auto it = j.find(key);
    if (it == j.end() || !it->is_number_integer()) fail(u"Missing or invalid "_s + QString::fromLatin1(key));
    return it->get<qint64>();
  };
  // Only an absent key means "not set"; a null is present but not a string, so it fails. Empty
  // text passes here, but for the two ids the UUID check then rejects it.
  const auto optText = [&](const char* key) -> std::optional<QString> {
    const auto it = j.find(key);
    if (it == j.end()) return std::nullopt;
    if (!it->is_string()) fail(u"Missing or invalid "_s + QString::fromLatin1(key));
    return QString::fromStdString(it->get<std::string>());
  };

  ProductAnalyticsEventFields f;
  f.eventId = text("event_id");
  const QString occurredAt = text("occurred_at");
  f.installationId = text("installation_id");
  f.analyticsSessionId = text("analytics_session_id");
  f.platform = text("platform");
  f.distribution = text("distribution");
  f.environment = text("environment");
  f.appVersion = text("app_version");
  f.eventName = text("event_name");
  f.clientSequence = integer("client_sequence");
  f.buildNumber = integer("build_number");
  f.consentRevision = integer("consent_revision");
  f.analyticsConfigVersion = integer("analytics_config_version");
  const auto rate = j.find("sample_rate");
  // Any JSON number will do, so a rate stored as the integer 1 is read as well; the constructor
  // checks the range.
  if (rate == j.end() || !rate->is_number()) fail(u"Missing or invalid sample_rate"_s);
  f.sampleRate = rate->get<double>();
  f.actionId = optText("action_id");
  f.accountAnalyticsId = optText("account_analytics_id");
  f.accountIdentityClaim = optText("account_identity_claim");
  // Parsed only after the other fields were read, so a missing field is reported before a bad
  // timestamp.
  const auto instant = parseInstant(occurredAt);
  if (!instant) fail(u"Missing or invalid occurred_at"_s);
  f.occurredAtUs = *instant;
  // ProductAnalyticsEvent::validate() does not look at platform, distribution or environment, so
  // their texts are compared with the enumerations here.
  if (!AnalyticsEnum::isMember(u"AnalyticsPlatform"_s, f.platform)) fail(u"Missing or invalid platform"_s);
  if (!AnalyticsEnum::isMember(u"AnalyticsDistribution"_s, f.distribution)) fail(u"Missing or invalid distribution"_s);
  if (!AnalyticsEnum::isMember(u"AnalyticsEnvironment"_s, f.environment)) fail(u"Missing or invalid environment"_s);
  if (!AnalyticsEnum::isMember(u"ProductAnalyticsEventName"_s, f.eventName)) fail(u"Missing or invalid event_name"_s);
  // Values of unsupported kinds are kept, not skipped, so that validation sees them. An
  // "added_count" of 2.5 becomes a double, and a null or a list becomes a byte array; the schema
  // accepts neither type, so the whole event fails.
  for (auto it = props->begin(); it != props->end(); ++it) {
    const QString key = QString::fromStdString(it.key());
    const auto& v = it.value();
    if (v.is_string())
      f.properties.insert(key, QString::fromStdString(v.get<std::string>()));
    else if (v.is_boolean())
      f.properties.insert(key, v.get<bool>());
    else if (v.is_number_integer())
      f.properties.insert(key, QVariant::fromValue<qint64>(v.get<qint64>()));
    else if (v.is_number())
      f.properties.insert(key, v.get<double>());
    else
      f.properties.insert(key, QVariant::fromValue(QByteArray(v.dump().c_str())));
  }
  return ProductAnalyticsEvent(std::move(f));
}

// Writing and reading both go through DiagnosticTimestamp, so a stored time can be read back.
// Changing one direction alone would make the queue drop its stored events.
QString ProductAnalyticsEvent::formatInstant(qint64 utcUs) { return DiagnosticTimestamp::format(utcUs); }

// An empty result means the text is not a valid time; fromJson() turns that into an error.
std::optional<qint64> ProductAnalyticsEvent::parseInstant(const QString& text) {
  return DiagnosticTimestamp::parse(text);
}
