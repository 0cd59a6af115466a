/*
 * Holds the rules of a recipe's ingredient list: how its text is read and written, when it counts
 * as empty, and which lines have an amount to scale. Reading tries PlainListJson first and falls
 * back to the JSON document reader when that declines. defFoodList and isUntouchedDefault are a
 * pair: the emptiness tests recognise a new recipe's list by its heading and shape, so a change to
 * one needs the same change in the other.
 */
#include "data/info/food_info.h"

#include "base/util/reg_util.h"
#include "base/util/text_util.h"
#include "base/uuid.h"
#include "data/info/info_tr.h"
#include "data/info/json_list_text.h"
#include "data/info/plain_list_json.h"

using namespace Qt::StringLiterals;

namespace {
QString foodHeading() { return infoTr(u"食材"_s); }
// Prints an absent text as null, so toString shows it differently from an empty one.
QString optText(const std::optional<QString>& t) { return t ? *t : u"null"_s; }
}  // namespace

QString sortInfoTypeText(SortInfoType type) {
  return type == SortInfoType::food ? u"SortInfoType.food"_s : u"SortInfoType.step"_s;
}

const QString& FoodInfo::key() const {
  // The key is cached in a mutable member. A copy made after this call shares the key; one made
  // before it gets its own.
  if (!m_key) m_key = u"food_"_s + Uuid::v7();
  return *m_key;
}

const QString& FoodInfo::proportionKey() const {
  if (!m_proportionKey) m_proportionKey = u"food_"_s + Uuid::v7();
  return *m_proportionKey;
}

OrderedJson FoodInfo::toJson() const {
  OrderedJson obj = OrderedJson::object();
  Json::put(obj, "isGroup", isGroup);
  Json::putOpt(obj, "name", name);
  Json::putOpt(obj, "proportion", proportion);
  Json::put(obj, "isSelect", isSelect);
  return obj;
}

FoodInfo FoodInfo::fromJson(const OrderedJson& obj) {
  return FoodInfo(Json::optBool(obj, "isGroup").value_or(false), Json::optString(obj, "name"),
                  Json::optString(obj, "proportion"));
}

namespace {
// The document reader, which decides everything the plain reader declines, errors included.
QList<FoodInfo> decodeDocument(const std::optional<QString>& text) {
  QList<FoodInfo> list = JsonListText::decodeObjects<FoodInfo>(text, &FoodInfo::fromJson);
  // Two lines, egg and flour, become heading, egg, flour; egg alone stays as it is. Only the first
  // entry is tested, so a heading further down does not prevent the insertion.
  if (list.size() >= 2 && !list.first().isGroup) list.prepend(FoodInfo(true, foodHeading(), std::nullopt));
  return list;
}
}  // namespace

// The plain reader first: most texts have its shape, and it is several times faster than
// building a JSON document.
QList<FoodInfo> FoodInfo::jsonToFoodList(const std::optional<QString>& text) {
  if (!text || text->isEmpty()) return {};
  const QByteArray utf8 = text->toUtf8();
  // An empty result means the text was declined, not that it is wrong; the document reader then
  // decides.
  if (auto plain = PlainListJson::foodList(utf8.constData(), static_cast<std::size_t>(utf8.size())))
    return std::move(*plain);
  return decodeDocument(text);
}

QList<FoodInfo> FoodInfo::jsonToFoodList(const char* utf8, std::size_t size) {
  if (auto plain = PlainListJson::foodList(utf8, size)) return std::move(*plain);
  return decodeDocument(QString::fromUtf8(utf8, static_cast<qsizetype>(size)));
}

QString FoodInfo::foodListToJson(const QList<FoodInfo>& list) { return PlainListJson::foodListText(list); }

QList<FoodInfo> FoodInfo::defFoodList() {
  return {FoodInfo(true, foodHeading(), std::nullopt), FoodInfo(false, u""_s, u""_s)};
}

QList<FoodInfo> FoodInfo::v1FileToFoodList(const std::optional<QList<FoodFileInfoV1>>& list) {
  QList<FoodInfo> out;
  if (!list) return out;
  for (const auto& f : *list) out << FoodInfo(f.isGroup, f.name, f.proportion);
  return out;
}

bool FoodInfo::isFoodNull() const { return isEmptyText(name) && isEmptyText(proportion); }

bool FoodInfo::isUntouchedDefault(const QList<FoodInfo>& list) {
  // An absent text counts as empty here as everywhere in the emptiness tests.
  return list.size() == 2 && list[0].isGroup && list[0].name == foodHeading() && isEmptyText(list[1].name) &&
         isEmptyText(list[1].proportion);
}

bool FoodInfo::isNull(const std::optional<QList<FoodInfo>>& list) {
  if (!list || list->isEmpty()) return true;
  // Needed before the loop: the default heading has a name, so the loop would take an untouched
  // list for a filled one.
  if (isUntouchedDefault(*list)) return true;
  for (const auto& f : *list) {
    if (!f.isFoodNull()) return false;
  }
  return true;
}

QList<FoodInfo> FoodInfo::getListByHaveCount(const QList<FoodInfo>& list) {
  QList<FoodInfo> kept;
  for (const auto& f : list) {
    // Headings are kept for now whatever follows them; the loop below removes those left without
    // lines.
    if (f.isGroup || (!isEmptyText(f.proportion) && RegUtil::amountExp().match(*f.proportion).hasMatch())) {
      kept << f;
    }
  }
  // A single survivor, be it a heading or a line, gives an empty result.
  if (kept.size() == 1) return {};
  // A heading directly followed by another heading has no scalable line; one that ends the
  // list stays.
  QList<FoodInfo> out;
  for (qsizetype i = 0; i < kept.size(); ++i) {
    // With headings A, B and C kept as A, B, line, C, only A is dropped: B has a line after it,
    // and C has no successor to test.
    if (kept[i].isGroup && i + 1 < kept.size() && kept[i + 1].isGroup) continue;
    out << kept[i];
  }
  return out;
}

bool FoodInfo::isListCountNull(const QList<FoodInfo>& list) {
  // The default list would also come out empty below, as only its heading survives the filter;
  // this test spares the work.
  if (list.isEmpty() || isUntouchedDefault(list)) return true;
  return getListByHaveCount(list).isEmpty();
}

QString FoodInfo::toString() const {
  return u"FoodInfo{isGroup: "_s + (isGroup ? u"true"_s : u"false"_s) + u", name: "_s + optText(name) +
         u", proportion: "_s + optText(proportion) + u", isSelect: "_s + (isSelect ? u"true"_s : u"false"_s) + u'}';
}
