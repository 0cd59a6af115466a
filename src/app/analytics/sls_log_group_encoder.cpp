/*
 * Serialises analytics events into one protobuf message and builds the authorization value for a
 * signed POST. Encoding flattens each event into text pairs, then writes them through nested
 * protozero writers into a single buffer. Signing first assembles a canonical text from the
 * request's fields and headers, then hashes it with the secret. Nothing is kept between calls, and
 * input that cannot be encoded throws AnalyticsFormatError.
 */
#include "app/analytics/sls_log_group_encoder.h"

#include <QMessageAuthenticationCode>
#include <QRegularExpression>

#include <protozero/pbf_writer.hpp>
#include <protozero/varint.hpp>

#include <algorithm>
#include <charconv>
#include <cmath>
#include <string>

using namespace Qt::StringLiterals;

QByteArray SlsLogGroupEncoder::varint(qint64 value) {
  // The cast below would turn -1 into 2^64-1, a ten-byte varint. A valid 300 gives the bytes AC
  // 02.
  if (value < 0) throw AnalyticsFormatError("Negative protobuf varint");
  std::string out;
  protozero::add_varint_to_buffer(&out, static_cast<uint64_t>(value));
  return QByteArray(out.data(), static_cast<qsizetype>(out.size()));
}

QString SlsLogGroupEncoder::formatReal(double value) {
  if (!std::isfinite(value)) throw AnalyticsFormatError("Unsupported SLS analytics value");
  char buf[64];
  const double magnitude = std::fabs(value);
  // Zero is excluded so that it takes the fixed form and ends as "0.0"; the magnitude makes -1e-7
  // scientific too.
  const bool scientific = magnitude != 0 && magnitude < 1e-6;
  const auto res = std::to_chars(buf, buf + sizeof buf, value,
                                 scientific ? std::chars_format::scientific : std::chars_format::fixed);
  QString text = QString::fromLatin1(buf, res.ptr - buf);
  if (scientific) {
    // "1e-07" is written "1e-7".
    static const QRegularExpression zeros(u"e([+-])0+(\\d)"_s);
    // Only zeros directly after the sign go, and the last digit is kept, so "1e-10" stays as it
    // is.
    text.replace(zeros, u"e\\1\\2"_s);
  } else if (!text.contains(u'.')) {
    // Fixed form writes 3.0 as "3"; the suffix makes it "3.0", so a real stays distinct from an
    // integer's text.
    text += u".0"_s;
  }
  return text;
}

QList<std::pair<QString, QString>> SlsLogGroupEncoder::contents(const ProductAnalyticsEvent& event) {
  QList<std::pair<QString, QString>> out;
  const auto text = [](const OrderedJson& v) -> QString {
    if (v.is_string()) return QString::fromStdString(v.get<std::string>());
    if (v.is_boolean()) return v.get<bool>() ? u"true"_s : u"false"_s;
    // Covers signed and unsigned integers; null, arrays and objects fall through to the throw.
    if (v.is_number_integer()) return QString::fromStdString(v.dump());
    if (v.is_number_float()) return formatReal(v.get<double>());
    throw AnalyticsFormatError("Unsupported SLS analytics value");
  };
  const OrderedJson json = event.toJson();
  for (auto it = json.begin(); it != json.end(); ++it) {
    // The nested object has no text form here, so it is skipped and flattened after the envelope
    // keys.
    if (it.key() == "properties") continue;
    out.append({QString::fromStdString(it.key()), text(it.value())});
  }
  const OrderedJson& props = json["properties"];
  for (auto it = props.begin(); it != props.end(); ++it)
    out.append({u"property_"_s + QString::fromStdString(it.key()), text(it.value())});
  return out;
}

QByteArray SlsLogGroupEncoder::encode(const QList<ProductAnalyticsEvent>& events, qint64 anchorSeconds) {
  if (events.isEmpty() || events.size() > 50) throw AnalyticsFormatError("Analytics SLS batch must contain 1..50 logs");
  if (anchorSeconds < 0) throw AnalyticsFormatError("Negative protobuf varint");
  std::string buffer;
  {
    // The writers append to the buffer and fill in a nested message's length when they are
    // destroyed. This scope ends them before the buffer is copied out, and each child must close
    // before its parent is written again.
    protozero::pbf_writer group(buffer);
    for (const auto& event : events) {
      const auto pairs = contents(event);
      protozero::pbf_writer log(group, 1);
      log.add_uint64(1, static_cast<uint64_t>(anchorSeconds));
      for (const auto& [key, value] : pairs) {
        protozero::pbf_writer content(log, 2);
        content.add_string(1, key.toStdString());
        content.add_string(2, value.toStdString());
      }
    }
    protozero::pbf_writer tag(group, 6);
    tag.add_string(1, "analytics_server_time_anchor");
    tag.add_string(2, std::to_string(anchorSeconds));
  }
  return QByteArray(buffer.data(), static_cast<qsizetype>(buffer.size()));
}

QString SlsRequestSigner::stringToSign(const QString& contentMd5, const QString& contentType, const QString& date,
                                       const QList<Header>& headers, const QString& resource) {
  QList<Header> kept;
  for (const auto& [name, value] : headers) {
    const QString lowered = name.trimmed().toLower();
    if (lowered.startsWith(u"x-log-"_s) || lowered.startsWith(u"x-acs-"_s)) kept.append({lowered, value.trimmed()});
  }
  // Sorting the lowercased names makes the text independent of header order, while repeated names
  // keep their given order.
  std::stable_sort(kept.begin(), kept.end(), [](const Header& a, const Header& b) { return a.first < b.first; });
  QString text = u"POST\n"_s + contentMd5 + u'\n' + contentType + u'\n' + date + u'\n';
  // A header "X-Log-B" with value " 2 " becomes "x-log-b:2" and a newline; with no header kept,
  // the resource directly follows the date line.
  for (const auto& [name, value] : kept) text += name + u':' + value + u'\n';
  return text + resource;
}

QString SlsRequestSigner::authorization(const QString& accessKeyId, const QString& accessKeySecret,
                                        const QString& contentMd5, const QString& contentType, const QString& date,
                                        const QList<Header>& headers, const QString& resource) {
  // The raw 20-byte digest is Base64-encoded, not its hex form, giving 28 characters.
  const QByteArray signature =
      QMessageAuthenticationCode::hash(stringToSign(contentMd5, contentType, date, headers, resource).toUtf8(),
                                       accessKeySecret.toUtf8(), QCryptographicHash::Sha1)
          .toBase64();
  return u"LOG "_s + accessKeyId + u':' + QString::fromLatin1(signature);
}
