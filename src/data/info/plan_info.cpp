/*
 * Holds the entries of a day's meal plan, which are meal-time heads, recipes, notes and voice
 * recordings told apart by a type number, and converts them between wire form, table row and
 * object. Pictures and weight are single texts outside and a list and a number inside, so each
 * conversion splits or parses them on the way in and joins or formats them on the way out. New
 * entries start from one shared helper that fills the sync fields, day, type and index. The rest
 * answers what lists of entries need: whether they hold content, how they sort and what they show.
 */
#include "data/info/plan_info.h"

#include "base/util/number_util.h"
#include "base/util/text_util.h"
#include "combined_weight/proportion_info.h"
#include "data/info/image_uri_list.h"
#include "data/info/info_tr.h"

#include <QDateTime>
#include <QLocale>

using namespace Qt::StringLiterals;

namespace {
// No text gives no weight, which stays distinct from a weight of zero.
std::optional<double> parseWeight(const std::optional<QString>& text) {
  if (!text) return std::nullopt;
  return NumberUtil::doubleTryParse(*text);
}
std::optional<QString> weightToText(const std::optional<double>& weight) {
  if (!weight) return std::nullopt;
  return PlanInfo::weightText(*weight);
}
}  // namespace

OrderedJson PlanReceive::toJson() const {
  OrderedJson obj = OrderedJson::object();
  writeBase(obj);
  Json::put(obj, "planTimeUtc", planTimeUtc);
  Json::put(obj, "type", type);
  Json::putOpt(obj, "note", note);
  Json::putOpt(obj, "voice", voice);
  Json::putOpt(obj, "image", image);
  Json::putOpt(obj, "mealTimeName", mealTimeName);
  Json::putOpt(obj, "recipeName", recipeName);
  Json::putOpt(obj, "recipeId", recipeId);
  Json::putOpt(obj, "weight", weight);
  Json::putOpt(obj, "index", index);
  return obj;
}

PlanReceive PlanReceive::fromJson(const OrderedJson& obj) {
  PlanReceive r;
  static_cast<ReceiveBaseInfo&>(r) = readBase(obj);
  r.planTimeUtc = Json::requireInt(obj, "planTimeUtc");
  r.type = Json::requireInt(obj, "type");
  r.note = Json::optString(obj, "note");
  r.voice = Json::optString(obj, "voice");
  r.image = Json::optString(obj, "image");
  r.mealTimeName = Json::optString(obj, "mealTimeName");
  r.recipeName = Json::optString(obj, "recipeName");
  r.recipeId = Json::optString(obj, "recipeId");
  r.weight = Json::optString(obj, "weight");
  r.index = Json::optString(obj, "index");
  return r;
}

QString PlanInfo::weightText(double weight) {
  // Shortest precision writes the fewest digits that read back as the same double, and 'f' avoids
  // exponents. A whole number then has no point, so 2 becomes "2" and then "2.0", while 0.5 stays
  // "0.5".
  QString text = QString::number(weight, 'f', QLocale::FloatingPointShortest);
  if (!text.contains(u'.') && !text.contains(u'n')) text += u".0"_s;  // "nan"/"inf" stay as they are
  return text;
}

// recipeList and isSelect are not part of the wire form or the row, so an entry built here or by
// tableData has them at their defaults.
PlanInfo PlanInfo::receive(const PlanReceive& wire) {
  PlanInfo p;
  p.setSyncFields(SyncNetInfo::fromWire(wire));
  p.planTimeUtc = wire.planTimeUtc;
  p.type = wire.type;
  p.note = wire.note;
  p.voice = wire.voice;
  p.image = ImageUriList::split(wire.image);
  p.mealTimeName = wire.mealTimeName;
  p.recipeName = wire.recipeName;
  p.recipeId = wire.recipeId;
  p.weight = parseWeight(wire.weight);
  p.index = wire.index.value_or(u"0"_s);
  return p;
}

PlanInfo PlanInfo::tableData(const PlanTableData& row) {
  PlanInfo p;
  p.uid = row.uid;
  p.usn = row.usn;
  p.updateTime = row.updateTime;
  p.index = row.index;
  p.planTimeUtc = row.planTimeUtc;
  p.type = row.type;
  p.note = row.note;
  p.image = ImageUriList::split(row.image);
  p.voice = row.voice;
  p.mealTimeName = row.mealTimeName;
  p.recipeName = row.recipeName;
  p.recipeId = row.recipeId;
  p.weight = parseWeight(row.weight);
  return p;
}

namespace {
// The index is the fresh update time in milliseconds as text, so setSyncFields must run before it
// is read.
PlanInfo newEntry(qint64 day, qint64 type) {
  PlanInfo p;
  p.setSyncFields(SyncNetInfo::fresh());
  p.planTimeUtc = day;
  p.type = type;
  p.index = QString::number(p.updateTime.toWireMs());
  return p;
}
}  // namespace

PlanInfo PlanInfo::addRecipeHead(qint64 day, const QString& index, const QString& mealTimeName) {
  PlanInfo p = newEntry(day, kTypeHead);
  // Replaces the time-based index from newEntry with the place the caller chose.
  p.index = index;
  p.mealTimeName = mealTimeName;
  return p;
}

// The weight is left at none, which weightShow displays as 1.
PlanInfo PlanInfo::addRecipeData(qint64 day, const std::optional<QString>& recipeName,
                                 const std::optional<QString>& mealTimeName, const std::optional<QString>& recipeId) {
  PlanInfo p = newEntry(day, kTypeRecipe);
  p.recipeName = recipeName;
  p.mealTimeName = mealTimeName;
  p.recipeId = recipeId;
  return p;
}

// Both the note and the images may be none; isNull then counts the entry as having no content.
PlanInfo PlanInfo::addNote(qint64 day, const std::optional<QString>& note, const std::optional<QStringList>& images) {
  PlanInfo p = newEntry(day, kTypeNote);
  p.note = note;
  p.image = images;
  return p;
}

PlanInfo PlanInfo::addVoice(qint64 day, const QString& path) {
  PlanInfo p = newEntry(day, kTypeVoice);
  p.voice = path;
  return p;
}

PlanReceive PlanInfo::toReceive() const {
  PlanReceive r;
  static_cast<ReceiveBaseInfo&>(r) = toWireBase();
  r.planTimeUtc = planTimeUtc;
  r.type = type;
  r.note = note;
  r.voice = voice;
  r.image = ImageUriList::join(image);
  r.mealTimeName = mealTimeName;
  r.recipeName = recipeName;
  r.recipeId = recipeId;
  r.weight = weightToText(weight);
  r.index = index;
  return r;
}

// Matched by position with PlanTableData. Most of the later fields are optional texts, so a
// swapped pair would still compile; the image comes before the voice here, unlike in PlanReceive's
// JSON.
PlanTableData PlanInfo::toTabData() const {
  return {uid,
          usn,
          updateTime,
          index.value_or(QString()),
          planTimeUtc,
          type,
          note,
          ImageUriList::join(image),
          voice,
          mealTimeName,
          recipeName,
          recipeId,
          weightToText(weight)};
}

// The uid is not copied, so the target keeps its own identity while taking over the content, the
// sync number and time, and also recipeList and isSelect, which are not stored. A field added to
// the class must be added here too, or the target keeps its old value.
void PlanInfo::copyTo(PlanInfo& other) const {
  other.usn = usn;
  other.updateTime = updateTime;
  other.planTimeUtc = planTimeUtc;
  other.type = type;
  other.mealTimeName = mealTimeName;
  other.recipeList = recipeList;
  other.recipeName = recipeName;
  other.weight = weight;
  other.recipeId = recipeId;
  other.note = note;
  other.voice = voice;
  other.image = image;
  other.index = index;
  other.isSelect = isSelect;
}

// True when the entries hold nothing to show, which includes an empty list. Recipes count only
// through a head's recipeList: a kTypeRecipe entry standing directly in the list does not make it
// non-empty, and neither does a head without recipes.
bool PlanInfo::isNull(const QList<PlanInfo>& entries) {
  for (const auto& e : entries) {
    if (e.type == kTypeHead && e.recipeList && !e.recipeList->isEmpty()) return false;
    // Pictures alone are enough for a note to count, even when its text is empty.
    if (e.type == kTypeNote && (!isEmptyText(e.note) || (e.image && !e.image->isEmpty()))) return false;
    if (e.type == kTypeVoice && !isEmptyText(e.voice)) return false;
  }
  return true;
}

int PlanInfo::planInfoCompare(const PlanInfo& a, const PlanInfo& b) {
  const bool aHead = a.type == kTypeHead;
  const bool bHead = b.type == kTypeHead;
  // A head against any other entry: the head goes after, on either side, so the order
  // stays consistent for sorting.
  if (aHead != bHead) return aHead ? 1 : -1;
  // Reached with two heads or with two other entries; recipes, notes and voices are therefore
  // ordered among each other without regard to type.
  return SortInfo::sortInfoCompare(a, b);
}

QString PlanInfo::sortShowTitle() const {
  switch (type) {
  case kTypeHead: return mealTimeName.value_or(QString());
  case kTypeRecipe: return recipeName.value_or(QString());
  case kTypeNote: return note.value_or(QString());
  case kTypeVoice: {
    // The day key read as UTC, so the time part is always 00:00.
    const QDateTime day = QDateTime::fromMSecsSinceEpoch(planTimeUtc, Qt::UTC);
    // For the fifth of a month this gives "语音-05日 00:00" when the first word is untranslated; only
    // that word goes through infoTr.
    return infoTr(u"语音"_s) + u'-' + day.toString(u"dd"_s) + u"日 "_s + day.toString(u"HH:mm"_s);
  }
  default: return {};
  }
}

// The 1 is for display only: the weight itself stays none and is sent and stored as none.
QString PlanInfo::weightShow() const { return u"×"_s + ProportionInfo::_doubleToShowText(weight.value_or(1)); }

QString PlanInfo::toString() const {
  // Writes none as "null", so it can be told from an empty text in the output.
  const auto t = [](const std::optional<QString>& v) { return v ? *v : u"null"_s; };
  // The weight is printed with QString::number's default format, not weightText, so 2 appears as
  // "2" here but as "2.0" on the wire. The update time, recipeList and isSelect are not printed.
  return u"PlanInfo{uid: "_s + uid + u", usn: "_s + QString::number(usn) + u", planTimeUtc: "_s +
         QString::number(planTimeUtc) + u", type: "_s + QString::number(type) + u", mealTimeName: "_s +
         t(mealTimeName) + u", recipeName: "_s + t(recipeName) + u", weight: "_s +
         (weight ? QString::number(*weight) : u"null"_s) + u", recipeId: "_s + t(recipeId) + u", note: "_s + t(note) +
         u", voice: "_s + t(voice) + u", image: "_s + t(ImageUriList::join(image)) + u", index: "_s + t(index) + u'}';
}
