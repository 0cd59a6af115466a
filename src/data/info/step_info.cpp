/*
 * Holds the conversions of recipe steps, from stored JSON text and from recipe files, and the
 * rules for showing them. Stored text goes to a plain reader first and to the general JSON reader
 * only when that one gives no result. Whether a step has text or a picture decides its layout, its
 * number and whether a list counts as empty.
 */
#include "data/info/step_info.h"

#include "base/util/text_util.h"
#include "base/uuid.h"
#include "data/info/json_list_text.h"
#include "data/info/plain_list_json.h"

using namespace Qt::StringLiterals;

QString stepShowContentTypeText(StepShowContentType type) {
  switch (type) {
  case StepShowContentType::image: return u"StepShowContentType.image"_s;
  case StepShowContentType::imageAndText: return u"StepShowContentType.imageAndText"_s;
  case StepShowContentType::text: break;
  }
  // Shared by the text case and by a value outside the enumerators.
  return u"StepShowContentType.text"_s;
}

const QString& StepInfo::key() const {
  // Fills a mutable field from a const method, so first calls on one step must not run on two
  // threads at once. A copy made after the first call carries the same key; one made earlier gets
  // its own.
  if (!m_key) m_key = u"step_"_s + Uuid::v7();
  return *m_key;
}

OrderedJson StepInfo::toJson() const {
  OrderedJson obj = OrderedJson::object();
  Json::putOpt(obj, "imageUri", imageUri);
  Json::putOpt(obj, "description", description);
  Json::putOpt(obj, "isCookFile", isCookFile);
  return obj;
}

StepInfo StepInfo::fromJson(const OrderedJson& obj) {
  return StepInfo(Json::optString(obj, "imageUri"), Json::optString(obj, "description"));
}

// As FoodInfo::jsonToFoodList: the plain reader first, the document reader for the rest.
QList<StepInfo> StepInfo::jsonToStepList(const std::optional<QString>& text) {
  if (!text || text->isEmpty()) return {};
  const QByteArray utf8 = text->toUtf8();
  if (auto plain = PlainListJson::stepList(utf8.constData(), static_cast<std::size_t>(utf8.size())))
    return std::move(*plain);
  return JsonListText::decodeObjects<StepInfo>(text, &StepInfo::fromJson);
}

QList<StepInfo> StepInfo::jsonToStepList(const char* utf8, std::size_t size) {
  // Tries the bytes where they lie; a QString is built only for the fallback.
  if (auto plain = PlainListJson::stepList(utf8, size)) return std::move(*plain);
  return JsonListText::decodeObjects<StepInfo>(QString::fromUtf8(utf8, static_cast<qsizetype>(size)),
                                               &StepInfo::fromJson);
}

QString StepInfo::stepListToJson(const QList<StepInfo>& list) { return PlainListJson::stepListText(list); }

QList<StepInfo> StepInfo::v1FileToStepList(const std::optional<QList<StepFileInfoV1>>& list) {
  QList<StepInfo> out;
  if (!list) return out;
  for (const auto& s : *list) out << StepInfo(s.image, s.text, true);
  return out;
}

bool StepInfo::isStepNull() const { return isEmptyText(description) && isEmptyText(imageUri); }

// An absent list, an empty list and a list of blank steps all count as null; one filled step is
// enough to make it false.
bool StepInfo::isNull(const std::optional<QList<StepInfo>>& list) {
  if (!list) return true;
  for (const auto& s : *list) {
    if (!s.isStepNull()) return false;
  }
  return true;
}

StepShowContentType StepInfo::stepShowContentType() const {
  const bool hasImage = !isEmptyText(imageUri);
  const bool hasText = !isEmptyText(description);
  if (hasImage && !hasText) return StepShowContentType::image;
  if (hasImage && hasText) return StepShowContentType::imageAndText;
  return StepShowContentType::text;
}

// Counts the steps with text before this one and adds one for the step itself, whether or not it
// has text. For a text, a picture alone and another text, the results are "1. ", "2. " and "2. ".
QString StepInfo::getStepShowIndex(const QList<StepInfo>& list, qsizetype index) {
  if (index < 0 || index >= list.size()) return {};
  qsizetype withText = 0;
  for (qsizetype i = 0; i < index; ++i) {
    if (!isEmptyText(list[i].description)) ++withText;
  }
  return QString::number(withText + 1) + u". "_s;
}
