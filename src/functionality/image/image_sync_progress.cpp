/*
 * Words the progress steps and failures of the picture sync for two readers: a translated line for
 * the user and key=value text for the log. The reporter compares a step with the phase, text and
 * times it stored last, and decides separately whether the screen and the log get it. Failures are
 * sorted by code, network kind and HTTP status into one user text. They are also written as
 * ordered fields, which imageSyncDiagnosticFieldsOf reads back, so writer and reader have to agree
 * on keys and order.
 */
#include "functionality/image/image_sync_progress.h"

#include "app/diagnostics/diagnostic_log_service.h"
#include "app/i18n/app_translation.h"

#include <QCryptographicHash>
#include <QDateTime>
#include <QVariantMap>

using namespace Qt::StringLiterals;

QString ImageSyncProgress::messageKey() const {
  static const QHash<QString, QString> keys{
      {u"checking"_s, u"imageSyncProgress_checking"_s},
      {u"mapping_local"_s, u"imageSyncProgress_mappingProgress"_s},
      {u"queueing"_s, u"imageSyncProgress_queueing"_s},
      {u"preparing"_s, u"imageSyncProgress_preparing"_s},
      {u"requesting"_s, u"imageSyncProgress_requesting"_s},
      {u"validating"_s, u"imageSyncProgress_validating"_s},
      {u"confirming"_s, u"imageSyncProgress_confirming"_s},
      {u"mapping"_s, u"imageSyncProgress_mapping"_s},
  };
  // The uploading phase is absent from the table because its key also depends on retrying. A phase
  // found in neither place shows the requesting text.
  if (phase == u"uploading"_s) return retrying ? u"imageSyncProgress_retrying"_s : u"imageSyncProgress_uploading"_s;
  return keys.value(phase, u"imageSyncProgress_requesting"_s);
}

// A total below 1 gives 0, which avoids a division by zero. Sent 300 of 400 gives 75; sent 500 of
// 400 gives 125, clamped to 100.
int ImageSyncProgress::percent() const {
  if (totalBytes < 1) return 0;
  return int(std::clamp<qint64>(sentBytes * 100 / totalBytes, 0, 100));
}

QString ImageSyncProgress::message() const {
  const QVariantMap values{{u"done"_s, QString::number(completed)},
                           {u"total"_s, QString::number(total.value_or(0))},
                           {u"percent"_s, QString::number(percent())}};
  return AppTranslation::fillNamed(AppTranslation::tr(messageKey()), values);
}

QString ImageSyncProgress::diagnostic() const {
  // An unknown total is logged as -1, which keeps it apart from a real total of 0; message() shows
  // both as 0.
  return u"phase="_s + phase + u" completed="_s + QString::number(completed) + u" total="_s +
         QString::number(total.value_or(-1)) + u" sentBytes="_s + QString::number(sentBytes) + u" totalBytes="_s +
         QString::number(totalBytes) + u" retrying="_s + (retrying ? u"true"_s : u"false"_s) + u" passthrough="_s +
         QString::number(passthrough) + u" taskStage="_s + taskStage.value_or(u"none"_s) + u" retryCount="_s +
         QString::number(retryCount);
}

ImageSyncProgressReporter::ImageSyncProgressReporter(std::function<void(const QString&)> sink, Clock clock,
                                                     std::function<void(const QString&)> recorder)
    : m_sink(std::move(sink)),
      m_clock(clock ? std::move(clock) : Clock([] { return QDateTime::currentMSecsSinceEpoch(); })),
      m_recorder(recorder ? std::move(recorder) : std::function<void(const QString&)>(&record)) {}

void ImageSyncProgressReporter::record(const QString& text) {
  if (!DiagnosticLogService::isRunning()) return;
  DiagnosticLogService::instance()->record(DiagnosticLogLevel::info, text, u"image_sync"_s);
}

void ImageSyncProgressReporter::report(const ImageSyncProgress& progress) {
  if (m_closed) return;
  const qint64 now = m_clock();
  const bool phaseChanged = m_lastPhase != progress.phase;
  // Completed 0 of total 0 counts as finished too, so such a step skips both intervals; a step
  // with an unknown total does not.
  const bool finished = progress.total && progress.completed == *progress.total;
  const QString message = progress.message();
  // Within one phase, after a message at 1000 ms a step at 1200 ms is held back and one at 1250 ms
  // passes. A held-back step is dropped, not sent later.
  if (phaseChanged || finished || !m_lastMessage || !m_lastMessageAt || now - *m_lastMessageAt >= kMessageIntervalMs) {
    m_lastMessageAt = now;
    // An unchanged text renews the time but does not reach the sink again.
    const bool differs = m_lastMessage != message;
    m_lastMessage = message;
    // The sink may throw (a changed session); the reporter's state is already updated.
    if (differs && m_sink) m_sink(message);
  }
  if (phaseChanged || finished || !m_lastDiagnosticAt || now - *m_lastDiagnosticAt >= kDiagnosticIntervalMs) {
    m_lastDiagnosticAt = now;
    if (m_recorder) m_recorder(progress.diagnostic());
  }
  m_lastPhase = progress.phase;
}

bool isLocalImageUnavailable(const ImageSyncFailure& failure) {
  static const QStringList exact{
      u"image_processing_timeout"_s,        u"image_dimensions_too_large"_s,    u"invalid_input_image"_s,
      u"unsupported_image_format"_s,        u"source_and_output_missing"_s,     u"avatar_file_missing"_s,
      u"unsupported_avatar_content_type"_s, u"upload_file_missing_or_changed"_s};
  const QString& code = failure.code;
  return code.startsWith(u"image_file_"_s) || code.startsWith(u"image_decode_"_s) || exact.contains(code);
}

// The order decides: an unreadable local picture wins over network details, and a listed network
// kind over an HTTP status. The kind "badResponse" is not listed, so an answered request falls
// through to its status.
QString imageSyncUserMessageKey(const ImageSyncFailure& failure) {
  static const QStringList networkKinds{u"connectionTimeout"_s, u"sendTimeout"_s, u"receiveTimeout"_s,
                                        u"connectionError"_s};
  if (isLocalImageUnavailable(failure)) return u"存在无法读取的本地图片，请重新添加或删除对应图片后再同步"_s;
  if (failure.networkType && networkKinds.contains(*failure.networkType)) return u"sync_image_network_error"_s;
  if (failure.httpStatus) return u"sync_image_service_error"_s;
  if (failure.code.startsWith(u"server_"_s) || failure.code.startsWith(u"avatar_server_"_s) ||
      failure.code == u"signed_url_expired"_s)
    return u"sync_image_service_error"_s;
  return u"图片上传异常，请检查网络"_s;
}

QString imageSyncUserMessage(const ImageSyncFailure& failure) {
  return AppTranslation::tr(imageSyncUserMessageKey(failure));
}

QList<QPair<QString, QString>> imageSyncDiagnosticFields(const ImageSyncFailure& failure) {
  QList<QPair<QString, QString>> fields{{u"stage"_s, imageSyncStageName(failure.stage)}, {u"code"_s, failure.code}};
  if (failure.causeType) fields.append({u"causeType"_s, *failure.causeType});
  if (failure.networkType) fields.append({u"networkType"_s, *failure.networkType});
  if (failure.httpStatus) fields.append({u"httpStatus"_s, QString::number(*failure.httpStatus)});
  if (failure.osErrorCode) fields.append({u"osErrorCode"_s, QString::number(*failure.osErrorCode)});
  if (failure.taskStatus) fields.append({u"taskStatus"_s, *failure.taskStatus});
  // The identity itself never reaches a log; a short digest lets two lines be matched.
  const std::optional<QString> id = failure.clientLocalId ? failure.clientLocalId : failure.taskId;
  // The taskId stands in only when there is no clientLocalId. The 16 hex digits kept are the first
  // 8 bytes of the digest.
  if (id) {
    const QByteArray digest = QCryptographicHash::hash(id->toUtf8(), QCryptographicHash::Sha256).toHex();
    fields.append({u"imageRef"_s, QString::fromLatin1(digest.left(16))});
  }
  return fields;
}

QString imageSyncSafeDescription(const ImageSyncFailure& failure) {
  QStringList parts;
  for (const auto& [key, value] : imageSyncDiagnosticFields(failure)) parts << key + u'=' + value;
  QString text = parts.join(u' ');
  // The cause message has to come last: it is free text that may hold spaces and "=", so the
  // reader cuts the description at this key instead of splitting it.
  if (failure.causeMessage) text += u" causeMessage="_s + *failure.causeMessage;
  return text;
}

std::optional<QList<QPair<QString, QString>>> imageSyncDiagnosticFieldsOf(const QString& description) {
  static const QStringList keys{u"stage"_s,       u"code"_s,       u"causeType"_s,  u"networkType"_s,
                                u"httpStatus"_s,  u"osErrorCode"_s, u"taskStatus"_s, u"imageRef"_s};
  const qsizetype cause = description.indexOf(u" causeMessage="_s);
  const QString head = cause < 0 ? description : description.left(cause);
  QList<QPair<QString, QString>> fields;
  qsizetype next = 0;  // keys come in their fixed order, each at most once
  for (const QString& token : head.split(u' ')) {
    const qsizetype eq = token.indexOf(u'=');
    if (eq <= 0) return std::nullopt;
    const QString key = token.left(eq);
    // For "stage=putObject code=put_failed httpStatus=403" next becomes 1, 2, then 5. A repeated
    // key, or a causeType after that, is searched from 5 on, is not found, and rejects the whole
    // text.
    const qsizetype at = keys.indexOf(key, next);
    if (at < 0) return std::nullopt;
    next = at + 1;
    fields.append({key, token.mid(eq + 1)});
  }
  if (fields.size() < 2 || fields[0].first != u"stage"_s || fields[1].first != u"code"_s) return std::nullopt;
  return fields;
}
