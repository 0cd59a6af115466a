/*
 * Builds a ZIP of the stored diagnostic logs, with a manifest and a readme. readSanitizedLogs does
 * the filtering for both public paths: preview only reports its totals, while exportBundle writes
 * its buffers as entries and describes them in the manifest. Both read the store afresh, so an
 * export can differ from an earlier preview when the logs have changed in between.
 */
#include "app/diagnostics/diagnostic_bundle_exporter.h"

#include "app/diagnostics/diagnostic_log_record.h"
#include "app/diagnostics/diagnostic_log_redactor.h"
#include "base/file/app_file_manager.h"
#include "base/time/clock.h"
#include "base/time/micro_time.h"
#include "base/zip/zip_file_help.h"

#include <QCryptographicHash>
#include <QFile>
#include <QRegularExpression>

using namespace Qt::StringLiterals;

namespace {

const char* const kReadme =
    "Savorlark diagnostic bundle\n"
    "Format: JSON Lines v1\n"
    "The App redacts credentials, URL parameters, identifiers, user paths, and business content before writing "
    "and again before export.\n"
    "This bundle does not contain recipe text, request/response bodies, passwords, tokens, email addresses, or "
    "phone numbers by design.\n";

OrderedJson timestampOrNull(const std::optional<qint64>& us) {
  if (!us) return nullptr;
  return DiagnosticTimestamp::format(*us).toStdString();
}

}  // namespace

// Only a reference to the store is kept, so the store must outlive the exporter.
DiagnosticBundleExporter::DiagnosticBundleExporter(const DiagnosticLogStore& store, Settings settings)
    : m_store(store), m_settings(std::move(settings)) {}

// Names are one-based and padded to at least three digits: position 0 gives 001, position 999
// gives 1000.
QString DiagnosticBundleExporter::entryName(int position) {
  return u"logs/diagnostic-%1.jsonl"_s.arg(position + 1, 3, 10, QLatin1Char('0'));
}

DiagnosticBundleExporter::SanitizedLogData DiagnosticBundleExporter::readSanitizedLogs() const {
  // The CR LF pair comes first in the pattern so that it counts as one break.
  static const QRegularExpression lineBreak(u"\r\n|\r|\n"_s);
  SanitizedLogData data;
  for (const QFileInfo& info : m_store.logFiles()) {
    QFile file(info.filePath());
    if (!file.open(QIODevice::ReadOnly)) {
      throw FileSystemError(QString(u"cannot read "_s + info.filePath() + u": "_s + file.errorString()).toStdString());
    }
    // Undecodable bytes become U+FFFD: one damaged line must not fail the whole export.
    const QString text = QString::fromUtf8(file.readAll());
    QByteArray buffer;
    for (const QString& line : text.split(lineBreak)) {
      if (line.trimmed().isEmpty()) continue;
      std::optional<OrderedJson> sanitized;
      // A parse failure leaves sanitized empty, so broken JSON is counted below in the same way as
      // a record that sanitizeJson refuses.
      try {
        sanitized = DiagnosticLogRecord::sanitizeJson(Json::parse(line));
      } catch (const JsonFormatError&) {
      }
      const auto timestamp = sanitized
                                 ? DiagnosticTimestamp::parse(Json::str((*sanitized)["timestamp"].get<std::string>()))
                                 : std::nullopt;
      if (!timestamp) {
        ++data.invalidLineCount;
        continue;
      }
      // The range is a minimum and maximum over all files, so it does not depend on lines or files
      // being in time order.
      if (!data.earliestUs || *timestamp < *data.earliestUs) data.earliestUs = timestamp;
      if (!data.latestUs || *timestamp > *data.latestUs) data.latestUs = timestamp;
      buffer += Json::dump(*sanitized).toUtf8();
      buffer += '\n';
      ++data.eventCount;
    }
    // A log without an accepted line gets no entry. Entry numbers therefore follow this list, not
    // the stored files: of three logs with an unusable second one, the third becomes 002.
    if (!buffer.isEmpty()) {
      data.totalBytes += buffer.size();
      data.files.append(buffer);
    }
  }
  return data;
}

// Does the full read and redaction to get its numbers. The byte count covers the uncompressed log
// text, without manifest and readme.
DiagnosticBundlePreview DiagnosticBundleExporter::preview() const {
  const SanitizedLogData data = readSanitizedLogs();
  return {data.files.size(), data.eventCount, data.totalBytes};
}

QString DiagnosticBundleExporter::exportBundle() const {
  const SanitizedLogData data = readSanitizedLogs();
  const qint64 nowUs = Clock::current().nowUs();
  const QString generatedAt = DiagnosticTimestamp::format(nowUs);

  // Keeps only the digits of the time for the file name: 2026-01-31T08:15:30.123Z becomes
  // 20260131081530123, with three more digits when the microseconds are not zero.
  QString digits;
  for (const QChar c : generatedAt) {
    if (c.isDigit()) digits += c;
  }
  const QString name = kFileNamePrefix + digits;
  ZipFileHelp zip(name);
  // An existing bundle of the same name is emptied by the factory and rewritten.
  zip.openAt(m_settings.createTempFile(name, u".zip"_s));
  const qint64 entrySeconds = MicroTime::floorDiv(nowUs, 1000000);

  OrderedJson files = OrderedJson::array();
  for (int i = 0; i < data.files.size(); ++i) {
    const QString fileName = entryName(i);
    const QByteArray& content = data.files.at(i);
    zip.addBytes(fileName, content, entrySeconds);
    OrderedJson entry = OrderedJson::object();
    Json::put(entry, "name", fileName);
    Json::put(entry, "bytes", static_cast<qint64>(content.size()));
    // Size and hash describe the uncompressed content, so an extracted entry can be compared with
    // the manifest directly.
    entry["sha256"] = QCryptographicHash::hash(content, QCryptographicHash::Sha256).toHex().toStdString();
    files.push_back(std::move(entry));
  }

  OrderedJson manifest = OrderedJson::object();
  manifest["bundleFormatVersion"] = 1;
  manifest["logFormatVersion"] = DiagnosticLogRecord::kFormatVersion;
  Json::put(manifest, "generatedAt", generatedAt);
  Json::put(manifest, "appVersion", m_settings.appVersion);
  Json::put(manifest, "buildNumber", m_settings.buildNumber);
  Json::put(manifest, "platform", m_settings.platform);
  // Redacted here because it goes into the manifest without passing through sanitizeJson.
  Json::put(manifest, "operatingSystemVersion",
            DiagnosticLogRedactor::shared().redact(m_settings.operatingSystemVersion));
  Json::put(manifest, "eventCount", data.eventCount);
  Json::put(manifest, "invalidLineCount", data.invalidLineCount);
  manifest["earliest"] = timestampOrNull(data.earliestUs);
  manifest["latest"] = timestampOrNull(data.latestUs);
  manifest["files"] = std::move(files);
  // Invalid UTF-8 is replaced in the output; the default handler would throw and end the export.
  const std::string manifestText = manifest.dump(2, ' ', false, nlohmann::json::error_handler_t::replace);
  zip.addBytes(u"manifest.json"_s, QByteArray::fromStdString(manifestText), entrySeconds);
  zip.addBytes(u"README.txt"_s, QByteArray(kReadme), entrySeconds);
  zip.close();
  return zip.zipFile();
}
