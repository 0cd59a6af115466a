/*
 * Builds analytics events for the tests and turns a rejected event into text. A draft supplies the
 * name, action id and properties; eventFields adds fixed envelope values and a new v7 event id,
 * and makeEvent hands the result to the ProductAnalyticsEvent constructor, which checks it and may
 * throw. formatError runs such a step and returns the message.
 */
#pragma once

#include "app/analytics/product_analytics_event.h"
#include "base/uuid.h"

using namespace Qt::StringLiterals;

// A valid envelope around a draft; tests change one field at a time.
inline ProductAnalyticsEventFields eventFields(const AnalyticsEventDraft& draft,
                                               qint64 occurredAtUs = 1'780'000'000'000'000, qint64 sequence = 1) {
  ProductAnalyticsEventFields f;
  f.eventName = draft.name;
  f.eventId = Uuid::v7();
  f.actionId = draft.actionId;
  f.occurredAtUs = occurredAtUs;
  f.clientSequence = sequence;
  f.installationId = u"6f1c2a4e-3b7d-4c1a-9e2f-0a1b2c3d4e5f"_s;
  f.analyticsSessionId = u"018f2a4e-3b7d-7c1a-9e2f-0a1b2c3d4e5f"_s;
  f.platform = u"windows"_s;
  f.distribution = u"direct"_s;
  f.environment = u"production"_s;
  f.appVersion = u"3.2.1"_s;
  f.buildNumber = 321;
  f.consentRevision = 1;
  f.analyticsConfigVersion = 1;
  f.sampleRate = 1.0;
  f.properties = draft.properties;
  return f;
}

inline ProductAnalyticsEvent makeEvent(const AnalyticsEventDraft& draft, qint64 occurredAtUs = 1'780'000'000'000'000,
                                       qint64 sequence = 1) {
  return ProductAnalyticsEvent(eventFields(draft, occurredAtUs, sequence));
}

// An empty result means fn threw no AnalyticsFormatError. Other exception types pass through to
// the caller.
inline QString formatError(const std::function<void()>& fn) {
  try {
    fn();
  } catch (const AnalyticsFormatError& e) {
    return QString::fromUtf8(e.what());
  }
  return {};
}
