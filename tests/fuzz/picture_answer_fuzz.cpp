// libFuzzer entry for the picture protocol's answers: the bytes are the body of a
// prepare-upload or complete-upload answer, read as the upload batch reads it (the envelope,
// the items, then the protocol's checks before anything is sent or recorded). The first
// byte picks the call.

#include "fuzz_support.h"

#include "data/net/result.h"
#include "functionality/image/image_upload_protocol.h"

#include <QDateTime>
#include <QJsonDocument>
#include <QJsonObject>

using namespace Qt::StringLiterals;

namespace {

// The ids and sessions the batch would have sent; the seeds answer them.
const QStringList kRequestIds{u"a1"_s, u"b2"_s, u"c3"_s};
const QMap<QString, QString> kSessions{{u"a1"_s, u"s-1"_s}, {u"b2"_s, u"s-2"_s}};

std::optional<ImagePrepareUploadResult> readItems(const QByteArray& body) {
  // The upload calls hand parse failures of the envelope to their caller, which fails the
  // batch with them.
  OrderedJson doc;
  Result<OrderedJson> envelope;
  try {
    doc = Json::parse(body);
    envelope = Result<OrderedJson>::fromJson(doc, [](const OrderedJson&) { return OrderedJson(); });
  } catch (const JsonFormatError&) {
    return std::nullopt;
  } catch (const JsonTypeError&) {
    return std::nullopt;
  }
  if (envelope.code != 0 || !envelope.data || !doc["data"].is_object()) return std::nullopt;
  return ImagePrepareUploadResult::fromJson(QJsonDocument::fromJson(QByteArray::fromStdString(doc["data"].dump())).object());
}

}  // namespace

SL_FUZZ_QUIET_INITIALIZER

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  const fuzz::Split input = fuzz::split(data, size);
  const QDateTime now = QDateTime::fromString(u"2026-05-01T10:00:00Z"_s, Qt::ISODate);
  try {
    const std::optional<ImagePrepareUploadResult> result = readItems(input.rest);
    if (input.pick % 2 == 0) {
      const auto items = ImageUploadProtocol::validatePrepareResponse(kRequestIds, now, result);
      // An accepted prepare answer names exactly the pictures asked for.
      fuzz::require(items.size() == kRequestIds.size());
      for (const QString& id : kRequestIds) fuzz::require(items.contains(id));
    } else {
      const auto items = ImageUploadProtocol::validateCompleteResponse(kSessions, result);
      for (auto it = items.cbegin(); it != items.cend(); ++it) fuzz::require(kSessions.contains(it.key()));
    }
  } catch (const ImageUploadFormatError&) {
    // Refused: the batch fails with the protocol stage named.
  }
  return 0;
}
