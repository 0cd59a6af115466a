/*
 * Carries a compression task through its stored and in-memory forms. create() starts a record from
 * a job request, copyWith() derives each later state without touching the old one, and toMap() and
 * fromMap() convert to and from JSON. toRequest() rebuilds the request part, and toSnapshot()
 * gives a reduced view. Enumerations travel as member names and times as ISO text with
 * microseconds, so the helpers for both must stay symmetrical between writing and reading.
 * Parameters pass through copyParams() whenever they enter or leave a record as a request, a map
 * read or an update.
 */
#include "image_compression/compression_task_record.h"

#include <QDateTime>
#include <QFileInfo>
#include <QRegularExpression>

namespace {

// An absent value is written as null and not skipped, so its key still appears in the map.
template <typename E> OrderedJson enumJson(const std::optional<E>& v) {
  return v ? OrderedJson(enumName(*v).toStdString()) : OrderedJson(nullptr);
}
OrderedJson textJson(const std::optional<QString>& v) {
  return v ? OrderedJson(v->toStdString()) : OrderedJson(nullptr);
}
// Widens to qint64 so that int and 64-bit fields are stored as the same JSON integer type.
template <typename T> OrderedJson numJson(const std::optional<T>& v) {
  return v ? OrderedJson(static_cast<qint64>(*v)) : OrderedJson(nullptr);
}
std::optional<int> optInt32(const OrderedJson& map, const char* key) {
  const auto v = Json::optInt(map, key);
  if (!v) return std::nullopt;
  return static_cast<int>(*v);
}
// An absent or non-string value leaves the text empty, which parseIso() rejects, so it ends as the
// current time just like malformed text. Loading such a map twice therefore gives two different
// times.
MicroTime timeOrNow(const OrderedJson& map, const char* key) {
  QString text;
  if (const auto it = map.find(key); it != map.end() && it->is_string()) text = Json::str(it->get<std::string>());
  return CompressionTime::parseIso(text).value_or(CompressionTime::now());
}
// An empty optional means "leave as it is", so an update carries just the fields that change.
template <typename F, typename T> void take(const std::optional<F>& from, T& to) {
  if (from) to = *from;
}
// The flag exists because an empty value already means "keep". It wins over a value: with clear
// set and a value of "x" the target still ends up empty.
template <typename T> void takeClearable(const std::optional<T>& value, bool clear, std::optional<T>& to) {
  if (clear)
    to.reset();
  else if (value)
    to = value;
}

}  // namespace

namespace CompressionParams {
// Rebuilds objects and arrays level by level, so the result holds nothing but null, numbers,
// booleans, strings and containers of these. Plain values come back unchanged, which makes a
// second pass harmless.
OrderedJson normalizeParamValue(const OrderedJson& value) {
  if (value.is_null() || value.is_number() || value.is_boolean() || value.is_string()) return value;
  if (value.is_object()) {
    OrderedJson out = OrderedJson::object();
    for (auto it = value.begin(); it != value.end(); ++it) out[it.key()] = normalizeParamValue(it.value());
    return out;
  }
  if (value.is_array()) {
    OrderedJson out = OrderedJson::array();
    for (const auto& item : value) out.push_back(normalizeParamValue(item));
    return out;
  }
  return OrderedJson(value.dump());  // binary and other kinds: their text form
}
// Parameters must be an object at the top level. Null, a list or a plain value counts as no
// parameters, which is how the null written by toMap() becomes absent again.
std::optional<OrderedJson> copyParams(const OrderedJson& value) {
  if (!value.is_object()) return std::nullopt;
  return normalizeParamValue(value);
}
}  // namespace CompressionParams

namespace CompressionTime {
MicroTime now() { return MicroTime::now(); }

// Writes local time with no zone suffix; parseIso() reads text without a zone as local time too,
// so the pair must be changed together.
QString toIso(MicroTime t) {
  const qint64 us = t.us();
  // Rounding down, not toward zero, keeps the remainder within 0..999 for times before 1970 as
  // well: -1 us gives ms -1 and micro 999.
  const qint64 ms = MicroTime::floorDiv(us, 1000);
  const qint64 micro = us - ms * 1000;
  QString text = QDateTime::fromMSecsSinceEpoch(ms).toLocalTime().toString(u"yyyy-MM-ddTHH:mm:ss.zzz"_s);
  // The three digits continue the milliseconds directly, so zero padding matters: 1234005 us has
  // ms 1234 and micro 5, and its fraction becomes ".234005". A zero remainder leaves three digits.
  if (micro != 0) text += QStringLiteral("%1").arg(micro, 3, 10, QLatin1Char('0'));
  return text;
}

// Splits the text into date and time, fraction and zone, because the fraction may hold
// microseconds, finer than QDateTime's milliseconds. Qt parses the whole seconds and the fraction
// is added by hand.
std::optional<MicroTime> parseIso(const QString& text) {
  static const QRegularExpression re(
      uR"(^(\d{4}-\d\d-\d\d[T ]\d\d:\d\d(?::\d\d)?)(?:[.,](\d+))?(Z|[+-]\d\d(?::?\d\d)?)?$)"_s);
  const auto m = re.match(text.trimmed());
  // Text outside the pattern, such as a date without a time, still gets a try with Qt's own ISO
  // parser, whose result is exact to the millisecond at best.
  if (!m.hasMatch()) {
    const QDateTime dt = QDateTime::fromString(text.trimmed(), Qt::ISODate);
    if (!dt.isValid()) return std::nullopt;
    return MicroTime::fromMs(dt.toMSecsSinceEpoch());
  }
  QString base = m.captured(1);
  // The pattern accepts a space between date and time; both spellings are brought to the "T" form
  // before Qt sees them.
  base.replace(u' ', u'T');
  const QString zone = m.captured(3);
  const QDateTime dt = QDateTime::fromString(base + zone, Qt::ISODate);
  // The pattern checks digits and not ranges, so a month of 13 matches it and is turned away here.
  if (!dt.isValid()) return std::nullopt;
  // Cut or padded to six digits, the fraction is a count of microseconds: "5" becomes 500000,
  // "1234567" becomes 123456, and a missing fraction becomes 0.
  QString fraction = m.captured(2).left(6);
  while (fraction.size() < 6) fraction += u'0';
  // The base text has no fraction, so its milliseconds are whole seconds and nothing is counted
  // twice.
  return MicroTime::fromUs(dt.toMSecsSinceEpoch() * 1000 + fraction.toLongLong());
}
}  // namespace CompressionTime

// Copies the request's fields and sets both times to the same instant. Status, stage, results and
// errors are not touched and keep the defaults of the record type. The caller supplies the id and
// the clock value.
CompressionTaskRecord CompressionTaskRecord::create(MicroTime now, const CompressionJobRequest& request,
                                                    const QString& taskId) {
  CompressionTaskRecord r;
  r.taskId = taskId;
  r.originalFileName = request.originalFileName;
  r.sourceFilePath = request.sourceFile;
  r.tempDirectoryPath = request.tempDirectory;
  r.intent = request.intent;
  r.forceWebpOutput = request.forceWebpOutput;
  r.lossyQuality = request.lossyQuality;
  r.maxDimension = request.maxDimension;
  r.allowLosslessForAlphaGraphics = request.allowLosslessForAlphaGraphics;
  r.enableFallback = request.enableFallback;
  r.allowNativeEngine = request.allowNativeEngine;
  r.preferredEngine = request.preferredEngine;
  r.businessTag = request.businessTag;
  r.metadata = request.metadata;
  r.compressPolicy = request.compressPolicy;
  if (request.compressParams) r.compressParams = CompressionParams::copyParams(*request.compressParams);
  r.createdAt = now;
  r.updatedAt = now;
  return r;
}

// The keys are the stored format and fromMap() looks them up by the same spelling, so a renamed
// key has to change in both places or old data loses that field.
OrderedJson CompressionTaskRecord::toMap() const {
  OrderedJson m = OrderedJson::object();
  m["taskId"] = taskId.toStdString();
  m["status"] = enumName(status).toStdString();
  m["stage"] = enumName(stage).toStdString();
  m["selectedEngine"] = enumJson(selectedEngine);
  m["compressionMode"] = enumJson(compressionMode);
  m["originalFileName"] = originalFileName.toStdString();
  m["sourceFilePath"] = sourceFilePath.toStdString();
  m["tempDirectoryPath"] = tempDirectoryPath.toStdString();
  m["intent"] = enumName(intent).toStdString();
  m["forceWebpOutput"] = forceWebpOutput;
  m["lossyQuality"] = static_cast<qint64>(lossyQuality);
  m["maxDimension"] = numJson(maxDimension);
  m["allowLosslessForAlphaGraphics"] = allowLosslessForAlphaGraphics;
  m["enableFallback"] = enableFallback;
  m["allowNativeEngine"] = allowNativeEngine;
  m["preferredEngine"] = enumJson(preferredEngine);
  m["businessTag"] = textJson(businessTag);
  OrderedJson meta = OrderedJson::object();
  // Metadata is a list of pairs in the record but an object here, so a repeated key keeps its last
  // value: ("a","1") then ("a","2") is stored as "2".
  for (const auto& [k, v] : metadata) meta[k.toStdString()] = v.toStdString();
  m["metadata"] = meta;
  m["outputFilePath"] = textJson(outputFilePath);
  m["compressionElapsedMs"] = numJson(compressionElapsedMs);
  m["sourceFileMd5"] = textJson(sourceFileMd5);
  m["sourceFileSha256"] = textJson(sourceFileSha256);
  m["outputFileMd5"] = textJson(outputFileMd5);
  m["outputFileSha256"] = textJson(outputFileSha256);
  m["compressPolicy"] = textJson(compressPolicy);
  m["compressParams"] = compressParams ? *compressParams : OrderedJson(nullptr);
  m["retryCount"] = static_cast<qint64>(retryCount);
  m["fallbackUsed"] = fallbackUsed;
  m["nativeCrashSuspected"] = nativeCrashSuspected;
  m["errorCode"] = textJson(errorCode);
  m["errorMessage"] = textJson(errorMessage);
  m["createdAt"] = CompressionTime::toIso(createdAt).toStdString();
  m["updatedAt"] = CompressionTime::toIso(updatedAt).toStdString();
  m["inputFormat"] = enumJson(inputFormat);
  m["outputFormat"] = enumJson(outputFormat);
  m["hasAlpha"] = hasAlpha ? OrderedJson(*hasAlpha) : OrderedJson(nullptr);
  m["originalBytes"] = numJson(originalBytes);
  m["outputBytes"] = numJson(outputBytes);
  m["originalWidth"] = numJson(originalWidth);
  m["originalHeight"] = numJson(originalHeight);
  m["outputWidth"] = numJson(outputWidth);
  m["outputHeight"] = numJson(outputHeight);
  return m;
}

// Tolerates older or partial maps in most fields: unknown enumeration names and missing flags fall
// back to defaults. A value that is not an object is refused with JsonTypeError, and identity,
// paths, status, stage and intent go through requireString().
CompressionTaskRecord CompressionTaskRecord::fromMap(const OrderedJson& map) {
  if (!map.is_object()) throw JsonTypeError("compression task: not a map");
  CompressionTaskRecord r;
  if (const auto it = map.find("metadata"); it != map.end() && it->is_object()) {
    for (auto e = it->begin(); e != it->end(); ++e) {
      // Entries whose value is not a string are dropped: {"a":"x","b":3} loads as the single pair
      // a, x.
      if (e.value().is_string()) r.metadata.append({Json::str(e.key()), Json::str(e.value().get<std::string>())});
    }
  }
  if (const auto it = map.find("compressParams"); it != map.end())
    r.compressParams = CompressionParams::copyParams(*it);

  r.taskId = Json::requireString(map, "taskId");
  // "runningInProcess" is the built-in engine's stage under its other name.
  QString stageName = Json::requireString(map, "stage");
  // Must happen before the lookup below, as the enumeration has no such member and the stage would
  // otherwise fall back to created.
  if (stageName == u"runningInProcess") stageName = u"runningBuiltIn"_s;
  // An unknown status name loads as pending, which isFinished() counts as unfinished.
  r.status =
      enumFromName<CompressionTaskStatus>(Json::requireString(map, "status")).value_or(CompressionTaskStatus::pending);
  r.stage = enumFromName<CompressionStage>(stageName).value_or(CompressionStage::created);
  r.originalFileName = Json::requireString(map, "originalFileName");
  r.sourceFilePath = Json::requireString(map, "sourceFilePath");
  r.tempDirectoryPath = Json::requireString(map, "tempDirectoryPath");
  r.intent = enumFromName<CompressionIntent>(Json::requireString(map, "intent")).value_or(CompressionIntent::auto_);

  // For these optional fields an unknown name and a missing one look the same: both load as
  // absent.
  r.selectedEngine = enumFromName<CompressionEngine>(Json::optString(map, "selectedEngine"));
  r.preferredEngine = enumFromName<CompressionEngine>(Json::optString(map, "preferredEngine"));
  r.compressionMode = enumFromName<CompressionMode>(Json::optString(map, "compressionMode"));
  r.inputFormat = enumFromName<ImageFormat>(Json::optString(map, "inputFormat"));
  r.outputFormat = enumFromName<ImageFormat>(Json::optString(map, "outputFormat"));

  // The four option flags default to on and the two event flags to off, so a map without them
  // describes an ordinary task with nothing unusual recorded.
  r.forceWebpOutput = Json::optBool(map, "forceWebpOutput").value_or(true);
  r.allowLosslessForAlphaGraphics = Json::optBool(map, "allowLosslessForAlphaGraphics").value_or(true);
  r.enableFallback = Json::optBool(map, "enableFallback").value_or(true);
  r.allowNativeEngine = Json::optBool(map, "allowNativeEngine").value_or(true);
  r.fallbackUsed = Json::optBool(map, "fallbackUsed").value_or(false);
  r.nativeCrashSuspected = Json::optBool(map, "nativeCrashSuspected").value_or(false);
  // No default here: absent means the alpha channel has not been determined, which differs from a
  // known false.
  r.hasAlpha = Json::optBool(map, "hasAlpha");

  r.lossyQuality = optInt32(map, "lossyQuality").value_or(80);
  r.retryCount = optInt32(map, "retryCount").value_or(0);
  r.maxDimension = optInt32(map, "maxDimension");
  r.compressionElapsedMs = Json::optInt(map, "compressionElapsedMs");
  r.originalBytes = Json::optInt(map, "originalBytes");
  r.outputBytes = Json::optInt(map, "outputBytes");
  r.originalWidth = optInt32(map, "originalWidth");
  r.originalHeight = optInt32(map, "originalHeight");
  r.outputWidth = optInt32(map, "outputWidth");
  r.outputHeight = optInt32(map, "outputHeight");

  r.businessTag = Json::optString(map, "businessTag");
  r.outputFilePath = Json::optString(map, "outputFilePath");
  r.sourceFileMd5 = Json::optString(map, "sourceFileMd5");
  r.sourceFileSha256 = Json::optString(map, "sourceFileSha256");
  r.outputFileMd5 = Json::optString(map, "outputFileMd5");
  r.outputFileSha256 = Json::optString(map, "outputFileSha256");
  r.compressPolicy = Json::optString(map, "compressPolicy");
  r.errorCode = Json::optString(map, "errorCode");
  r.errorMessage = Json::optString(map, "errorMessage");

  r.createdAt = timeOrNow(map, "createdAt");
  r.updatedAt = timeOrNow(map, "updatedAt");
  return r;
}

// Returns a changed copy and leaves this record as it was. Fields taken from the request, such as
// the source path or quality, are not updated here, apart from the policy and the parameters.
// updatedAt moves only when the update carries it, so the caller must set it.
CompressionTaskRecord CompressionTaskRecord::copyWith(const CompressionTaskUpdate& u) const {
  CompressionTaskRecord r = *this;
  take(u.status, r.status);
  take(u.stage, r.stage);
  take(u.updatedAt, r.updatedAt);
  // The new count replaces the old one; it is not added to it, so the caller does the increment.
  take(u.retryCount, r.retryCount);
  take(u.fallbackUsed, r.fallbackUsed);
  take(u.nativeCrashSuspected, r.nativeCrashSuspected);
  // There is no clear flag for the policy, so an update can replace it but cannot empty it.
  if (u.compressPolicy) r.compressPolicy = u.compressPolicy;
  takeClearable(u.selectedEngine, u.clearSelectedEngine, r.selectedEngine);
  takeClearable(u.compressionMode, u.clearCompressionMode, r.compressionMode);
  takeClearable(u.outputFilePath, u.clearOutputFilePath, r.outputFilePath);
  takeClearable(u.compressionElapsedMs, u.clearCompressionElapsedMs, r.compressionElapsedMs);
  takeClearable(u.sourceFileMd5, u.clearSourceFileMd5, r.sourceFileMd5);
  takeClearable(u.sourceFileSha256, u.clearSourceFileSha256, r.sourceFileSha256);
  takeClearable(u.outputFileMd5, u.clearOutputFileMd5, r.outputFileMd5);
  takeClearable(u.outputFileSha256, u.clearOutputFileSha256, r.outputFileSha256);
  takeClearable(u.errorCode, u.clearErrorCode, r.errorCode);
  takeClearable(u.errorMessage, u.clearErrorMessage, r.errorMessage);
  takeClearable(u.inputFormat, u.clearInputFormat, r.inputFormat);
  takeClearable(u.outputFormat, u.clearOutputFormat, r.outputFormat);
  takeClearable(u.hasAlpha, u.clearHasAlpha, r.hasAlpha);
  takeClearable(u.originalBytes, u.clearOriginalBytes, r.originalBytes);
  takeClearable(u.outputBytes, u.clearOutputBytes, r.outputBytes);
  takeClearable(u.originalWidth, u.clearOriginalWidth, r.originalWidth);
  takeClearable(u.originalHeight, u.clearOriginalHeight, r.originalHeight);
  takeClearable(u.outputWidth, u.clearOutputWidth, r.outputWidth);
  takeClearable(u.outputHeight, u.clearOutputHeight, r.outputHeight);
  // The update's parameters win, otherwise the record's own are kept. Either way they pass through
  // copyParams(), so a value in the update that is not an object leaves the copy without
  // parameters.
  const std::optional<OrderedJson>& params = u.compressParams ? u.compressParams : compressParams;
  r.compressParams = params ? CompressionParams::copyParams(*params) : std::nullopt;
  return r;
}

// The reverse of create(): returns the fields that came from the request, for running the job
// again. Id, progress, results and times are left out. A policy or parameters changed by
// copyWith() appear in their newer form.
CompressionJobRequest CompressionTaskRecord::toRequest() const {
  CompressionJobRequest q;
  q.sourceFile = sourceFilePath;
  q.originalFileName = originalFileName;
  q.tempDirectory = tempDirectoryPath;
  q.intent = intent;
  q.forceWebpOutput = forceWebpOutput;
  q.lossyQuality = lossyQuality;
  q.maxDimension = maxDimension;
  q.allowLosslessForAlphaGraphics = allowLosslessForAlphaGraphics;
  q.enableFallback = enableFallback;
  q.allowNativeEngine = allowNativeEngine;
  q.preferredEngine = preferredEngine;
  q.businessTag = businessTag;
  q.metadata = metadata;
  q.compressPolicy = compressPolicy;
  if (compressParams) q.compressParams = CompressionParams::copyParams(*compressParams);
  return q;
}

// The values are matched by position, so their order must follow the member order of
// CompressionTaskSnapshot. Neighbours such as errorCode and errorMessage, or outputWidth and
// outputHeight, share a type in the record, so swapping them could still compile and mix up the
// fields. SHA-256 sums, metadata and parameters are not passed on.
CompressionTaskSnapshot CompressionTaskRecord::toSnapshot() const {
  return CompressionTaskSnapshot{taskId,         status,          stage,
                                 selectedEngine, compressionMode, originalFileName,
                                 sourceFilePath, outputFilePath,  compressionElapsedMs,
                                 retryCount,     errorCode,       errorMessage,
                                 createdAt,      updatedAt,       sourceFileMd5,
                                 originalBytes,  outputFileMd5,   outputBytes,
                                 outputWidth,    outputHeight,    compressPolicy};
}
