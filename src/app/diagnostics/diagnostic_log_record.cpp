/*
 * Defines how a diagnostic record looks as a JSON line and how a stored line is accepted again.
 * toJson writes a record; sanitizeJson goes the other way, reading decoded JSON into a fresh
 * record with checked or redacted fields and returning that record's toJson, so both share one
 * layout. The timestamp functions convert between microseconds since the epoch and the text form,
 * and parse accepts more forms than format produces.
 */
#include "app/diagnostics/diagnostic_log_record.h"

#include "app/diagnostics/diagnostic_log_redactor.h"
#include "base/time/micro_time.h"

#include <QDateTime>
#include <QRegularExpression>
#include <QTimeZone>

using namespace Qt::StringLiterals;

namespace {

// Indexed by the enum's value, so the order must match DiagnosticLogLevel. The names are stored in
// the log: after a rename, sanitizeJson would refuse older lines.
const QString kLevelNames[] = {u"verbose"_s, u"info"_s, u"warning"_s, u"error"_s};

// The text form of a decoded value; null counts as absent.
std::optional<QString> textForm(const OrderedJson& obj, const char* key) {
  const auto it = obj.find(key);
  if (it == obj.end() || it->is_null()) return std::nullopt;
  // Strings come out without quotes, other values as their JSON text, so a nested object or a
  // number in a text field still passes through the redactor.
  if (it->is_string()) return Json::str(it->get<std::string>());
  return Json::dump(*it);
}

QString checked(const std::optional<QString>& value, const QRegularExpression& re, const QString& fallback) {
  const QString text = value.value_or(u"unknown"_s);
  return re.match(text).hasMatch() ? text : fallback;
}

// The checks of stored values; \z, not $, which would also accept a final line feed.
struct SafePatterns {
  QRegularExpression version{u"\\A[A-Za-z0-9.+_-]{1,32}\\z"_s};
  QRegularExpression platform{u"\\A[A-Za-z0-9._-]{1,32}\\z"_s};
  QRegularExpression launchId{u"\\A[a-f0-9]{8,16}\\z"_s};
  QRegularExpression errorType{u"\\A[A-Za-z0-9_.<>-]{1,96}\\z"_s};
};

const SafePatterns& safePatterns() {
  static const SafePatterns p;
  return p;
}

std::optional<QString> nullableRedacted(const OrderedJson& obj, const char* key) {
  const auto text = textForm(obj, key);
  if (!text) return std::nullopt;
  QString redacted = DiagnosticLogRedactor::shared().redact(*text);
  if (redacted.isEmpty()) return std::nullopt;
  return redacted;
}

}  // namespace

QString diagnosticLogLevelName(DiagnosticLogLevel level) { return kLevelNames[static_cast<int>(level)]; }

std::optional<DiagnosticLogLevel> diagnosticLogLevelFromName(const QString& name) {
  // The bound must grow together with kLevelNames, or a new level could be written but not read
  // back.
  for (int i = 0; i < 4; ++i) {
    if (kLevelNames[i] == name) return static_cast<DiagnosticLogLevel>(i);
  }
  return std::nullopt;
}

namespace DiagnosticTimestamp {

QString format(qint64 us) {
  // Rounds down rather than towards zero, so micros stays within 0 to 999 before 1970 too: -1
  // gives ms -1 and micros 999, hence 1969-12-31T23:59:59.999999Z.
  const qint64 ms = MicroTime::floorDiv(us, 1000);
  const qint64 micros = us - ms * 1000;
  QString text = QDateTime::fromMSecsSinceEpoch(ms, QTimeZone::utc()).toString(u"yyyy-MM-ddTHH:mm:ss.zzz"_s);
  if (micros != 0) text += u"%1"_s.arg(micros, 3, 10, QLatin1Char('0'));
  return text + u'Z';
}

std::optional<qint64> parse(const QString& text) {
  // Groups 1 to 3 are the date, 4 to 6 the time, 7 the fraction, 8 the whole zone, 9 its sign, 10
  // and 11 the offset. Groups that took no part read as 0 below, so a date alone means midnight.
  static const QRegularExpression re(
      u"\\A([+-]?\\d{4,6})-?(\\d\\d)-?(\\d\\d)"
      u"(?:[ T](\\d\\d)(?::?(\\d\\d)(?::?(\\d\\d)(?:[.,](\\d+))?)?)?"
      u"( ?[zZ]| ?([-+])(\\d\\d)(?::?(\\d\\d))?)?)?\\z"_s);
  const auto m = re.match(text);
  if (!m.hasMatch()) return std::nullopt;
  const int year = m.captured(1).toInt();
  const int month = m.captured(2).toInt();
  const int day = m.captured(3).toInt();
  const qint64 hours = m.captured(4).toInt();
  const qint64 minutes = m.captured(5).toInt();
  const qint64 seconds = m.captured(6).toInt();
  qint64 micros = 0;
  if (m.hasCaptured(7)) {
    // Pads or cuts the fraction to six digits: 5 becomes 500000 and 1234567 becomes 123456.
    const QString digits = QString(m.captured(7) + u"000000"_s).left(6);
    micros = digits.toLongLong();
  }
  const bool zoned = m.hasCaptured(8) && !m.captured(8).isEmpty();
  // A sign is captured only with a numeric offset, so a zone without one is Z.
  const bool utc = zoned && !m.hasCaptured(9);

  // Out-of-range months, days and times roll over into the next field.
  const QDate base = QDate(year, 1, 1).addMonths(month - 1).addDays(day - 1);
  // By the roll-over, 2026-02-30 is 1 February plus 29 days, 2 March. Year 0 does not exist for
  // QDate and ends here.
  if (!base.isValid()) return std::nullopt;
  const qint64 dayUs = ((hours * 60 + minutes) * 60 + seconds) * 1000000 + micros;
  if (zoned) {
    qint64 offsetMinutes = 0;
    if (!utc) {
      offsetMinutes = m.captured(10).toInt() * 60 + m.captured(11).toInt();
      if (m.captured(9) == u"-"_s) offsetMinutes = -offsetMinutes;
    }
    const qint64 midnightMs = QDateTime(base, QTime(0, 0), QTimeZone::utc()).toMSecsSinceEpoch();
    // An offset says how far the clock is ahead of UTC, so it is subtracted: 10:00+02:00 is
    // 08:00Z.
    return midnightMs * 1000 + dayUs - offsetMinutes * 60 * 1000000;
  }
  const QDateTime local = QDateTime(base, QTime(0, 0), Qt::LocalTime).addMSecs(dayUs / 1000);
  if (!local.isValid()) return std::nullopt;
  // QDateTime holds milliseconds, so the remaining microseconds are added separately.
  return local.toMSecsSinceEpoch() * 1000 + dayUs % 1000;
}

}  // namespace DiagnosticTimestamp

OrderedJson DiagnosticLogRecord::toJson() const {
  OrderedJson obj = OrderedJson::object();
  obj["formatVersion"] = kFormatVersion;
  Json::put(obj, "timestamp", DiagnosticTimestamp::format(timestampUs));
  Json::put(obj, "level", diagnosticLogLevelName(level));
  Json::put(obj, "module", module);
  Json::put(obj, "message", message);
  Json::put(obj, "appVersion", appVersion);
  Json::put(obj, "buildNumber", buildNumber);
  Json::put(obj, "platform", platform);
  Json::put(obj, "launchId", launchId);
  // Unset optional fields are left out rather than written as null; an empty error or stack trace
  // is left out as well.
  if (errorType) Json::put(obj, "errorType", *errorType);
  if (error && !error->isEmpty()) Json::put(obj, "error", *error);
  if (stackTrace && !stackTrace->isEmpty()) Json::put(obj, "stackTrace", *stackTrace);
  return obj;
}

// JSON escapes line breaks inside texts, so a record stays on one line and the exporter can split
// the file at line breaks.
QByteArray DiagnosticLogRecord::toJsonLine() const { return Json::dump(toJson()).toUtf8() + '\n'; }

// Format version, timestamp, level and build number decide whether a line is accepted; other
// fields fall back to a substitute, an empty text or absence. Only known keys are copied, so extra
// ones in a stored line do not get through.
std::optional<OrderedJson> DiagnosticLogRecord::sanitizeJson(const OrderedJson& decoded) {
  if (!decoded.is_object()) return std::nullopt;
  const auto version = decoded.find("formatVersion");
  // Compared as a number, so 1.0 passes, while the string "1" is refused.
  if (version == decoded.end() || !version->is_number() || version->get<double>() != kFormatVersion) {
    return std::nullopt;
  }
  const auto timestamp = DiagnosticTimestamp::parse(textForm(decoded, "timestamp").value_or(QString()));
  if (!timestamp) return std::nullopt;
  const auto level = decoded.find("level");
  if (level == decoded.end() || !level->is_string()) return std::nullopt;
  const auto levelValue = diagnosticLogLevelFromName(Json::str(level->get<std::string>()));
  if (!levelValue) return std::nullopt;
  const auto build = decoded.find("buildNumber");
  // Strict about the type: 42 is accepted, 42.0 and "42" are not.
  if (build == decoded.end() || !build->is_number_integer()) return std::nullopt;
  qint64 buildNumber = 0;
  try {
    buildNumber = Json::toInt(*build, "buildNumber");
  } catch (const JsonTypeError&) {
    return std::nullopt;
  }

  const auto& redactor = DiagnosticLogRedactor::shared();
  DiagnosticLogRecord record;
  record.timestampUs = *timestamp;
  record.level = *levelValue;
  record.module = DiagnosticLogRedactor::module(textForm(decoded, "module").value_or(u"unknown"_s));
  record.message = redactor.redact(textForm(decoded, "message"));
  record.appVersion = checked(textForm(decoded, "appVersion"), safePatterns().version, u"unknown"_s);
  record.buildNumber = buildNumber;
  record.platform = checked(textForm(decoded, "platform"), safePatterns().platform, u"unknown"_s);
  record.launchId = checked(textForm(decoded, "launchId"), safePatterns().launchId, u"unknown"_s);
  if (const auto type = textForm(decoded, "errorType")) {
    // A type with unexpected characters or over 96 long becomes Error, which still shows that
    // there was one; an absent type stays absent.
    record.errorType = safePatterns().errorType.match(*type).hasMatch() ? *type : u"Error"_s;
  }
  record.error = nullableRedacted(decoded, "error");
  record.stackTrace = nullableRedacted(decoded, "stackTrace");
  return record.toJson();
}
