/*
 * Builds the plain-text report of a failed start and a file name for it. An exception is first
 * reduced to its type name and text, then takes the same path as an error known only by those.
 * Nothing is written to disk here: the caller receives both strings and supplies the redaction.
 */
#include "data/info/startup_error_report.h"

#include "base/time/micro_time.h"

#include <QDateTime>
#include <QStringList>
#include <QSysInfo>

#include <cxxabi.h>

#include <cstdlib>
#include <memory>
#include <typeinfo>

using namespace Qt::StringLiterals;

namespace {

// ISO 8601 with fractional seconds: milliseconds, or microseconds when there are any.
QString isoWithFraction(qint64 us, bool utc) {
  // Floor division keeps micros within 0 to 999 for times before 1970 too: -1 gives ms -1 and
  // micros 999, where plain division would give 0 and -1.
  const qint64 ms = MicroTime::floorDiv(us, 1000);
  const int micros = static_cast<int>(us - ms * 1000);
  const QDateTime t = QDateTime::fromMSecsSinceEpoch(ms, utc ? Qt::UTC : Qt::LocalTime);
  QString out = t.toString(u"yyyy-MM-ddTHH:mm:ss.zzz"_s);
  // Padded because these digits continue the fraction: .123 and 7 microseconds make .123007.
  if (micros != 0) out += QString::number(micros).rightJustified(3, u'0');
  if (utc) out += u'Z';
  return out;
}

QString demangled(const char* name) {
  int status = 0;
  // The demangler allocates its result with malloc, so it must be released with free. If it fails,
  // the raw name is used.
  std::unique_ptr<char, void (*)(void*)> result(abi::__cxa_demangle(name, nullptr, nullptr, &status), std::free);
  return QString::fromUtf8(status == 0 && result ? result.get() : name);
}

}  // namespace

QString StartupErrorReport::platformName() { return QSysInfo::kernelType(); }

QString StartupErrorReport::platformVersion() {
  return QSysInfo::prettyProductName() + u" (kernel "_s + QSysInfo::kernelVersion() + u')';
}

StartupErrorReport StartupErrorReport::fromException(qint64 launchSession, const QString& version,
                                                     const QString& buildNumber, const std::exception& error,
                                                     const std::optional<QString>& stackTrace, const Redact& redact) {
  // typeid on a reference to a polymorphic class gives the type of the object actually thrown, not
  // std::exception.
  return fromError(launchSession, version, buildNumber, demangled(typeid(error).name()),
                   QString::fromUtf8(error.what()), stackTrace, redact);
}

StartupErrorReport StartupErrorReport::fromError(qint64 launchSession, const QString& version,
                                                 const QString& buildNumber, const QString& errorType,
                                                 const std::optional<QString>& errorText,
                                                 const std::optional<QString>& stackTrace, const Redact& redact) {
  // One clock reading serves both the file name, in UTC, and the text, in local time.
  const qint64 nowUs = MicroTime::now().us();
  QString digits;
  // 2024-05-06T07:08:09.123Z becomes 20240506070809123.
  for (const QChar c : isoWithFraction(nowUs, true)) {
    if (c.isDigit()) digits += c;
  }
  StartupErrorReport report;
  report.fileName = u"savorlark_startup_error_"_s + digits + u".txt"_s;
  // The limit applies to each redacted value separately, so the whole report can be longer.
  const QStringList lines{
      u"Savorlark startup error report"_s,
      u"Occurred at: "_s + isoWithFraction(nowUs, false),
      u"App version: "_s + version + u" ("_s + buildNumber + u')',
      u"App launch session: "_s + QString::number(launchSession),
      u"Platform: "_s + redact(platformName(), kRedactLimit) + u' ' + platformVersion(),
      u"Error type: "_s + errorType,
      u"Error: "_s + redact(errorText, kRedactLimit),
      QString(),
      u"Stack trace:"_s,
      redact(stackTrace, kRedactLimit),
  };
  report.text = lines.join(u'\n');
  return report;
}
