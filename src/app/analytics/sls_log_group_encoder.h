#pragma once

#include "app/analytics/product_analytics_event.h"

#include <QByteArray>
#include <QList>
#include <QString>

#include <utility>

// Writes a batch of events as the log service's protobuf LogGroup: one Log per event,
// each stamped with the batch's server time anchor, and one LogTag carrying the anchor.
class SlsLogGroupEncoder {
public:
  // 1..50 events, else AnalyticsFormatError "Analytics SLS batch must contain 1..50 logs".
  static QByteArray encode(const QList<ProductAnalyticsEvent>& events, qint64 anchorSeconds);
  // Base-128, low group first; a negative number fails with "Negative protobuf varint".
  static QByteArray varint(qint64 value);
  // The key/value pairs of one event: the envelope keys in order, then "property_" keys.
  static QList<std::pair<QString, QString>> contents(const ProductAnalyticsEvent& event);
  // The shortest text that reads back to the value; ".0" for whole values, exponent below 1e-6.
  static QString formatReal(double value);
};

// The log service's HMAC-SHA1 request signature.
class SlsRequestSigner {
public:
  using Header = std::pair<QString, QString>;
  static QString authorization(const QString& accessKeyId, const QString& accessKeySecret, const QString& contentMd5,
                               const QString& contentType, const QString& date, const QList<Header>& headers,
                               const QString& resource);
  // The text that is signed; exposed for the loopback server's check.
  static QString stringToSign(const QString& contentMd5, const QString& contentType, const QString& date,
                              const QList<Header>& headers, const QString& resource);
};
