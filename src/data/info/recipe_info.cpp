/*
 * Converts a recipe between its forms: JSON and the wire record, the table row, a recipe file or a
 * v1 recipe, and the record held in memory. Received data passes through fromJson and then
 * receive, a stored row through tableData, and both parse the JSON list texts into foodList and
 * stepList. On the way out toRecipeTableData builds the row and toReceive the wire record. The
 * steps are held twice, as stepText and as stepList, and toReceive sends only stepText. With
 * stepType 0 an edit of stepList therefore reaches the wire only after toRecipeTableData has
 * re-encoded it.
 */
#include "data/info/recipe_info.h"

#include "base/util/common_util.h"
#include "base/util/number_util.h"
#include "base/util/text_util.h"
#include "base/uuid.h"
#include "data/info/info_tr.h"
#include "data/info/plain_list_json.h"
#include "data/info/recipe_file_info_v1.h"
#include "data/info/web_address.h"
#include "sync/usn_source.h"

using namespace Qt::StringLiterals;

namespace {
// A missing time stays missing and does not become the moment 0 ms.
std::optional<MicroTime> optFromMs(const std::optional<qint64>& ms) {
  if (!ms) return std::nullopt;
  return MicroTime::fromMs(*ms);
}

std::optional<QString> pinyinOf(const std::optional<QString>& name) {
  if (isEmptyText(name)) return std::nullopt;
  return getPinying(*name);
}

std::optional<double> number(const QString& text) { return NumberUtil::doubleTryParse(text); }

// The marks in front of a servings text. Each is one character long, which is why the servings
// methods strip it with mid(1).
const QString kTimes = u"×"_s;
const QString kDivide = u"÷"_s;

}  // namespace

// ---- wire record ----

OrderedJson RecipeReceive::toJson() const {
  OrderedJson obj = OrderedJson::object();
  writeBase(obj);
  Json::putOpt(obj, "recipeName", recipeName);
  Json::putOpt(obj, "coverNetPath", coverNetPath);
  Json::putOpt(obj, "recipeDescription", recipeDescription);
  Json::putOpt(obj, "people", people);
  Json::putOpt(obj, "stepText", stepText);
  Json::putOpt(obj, "fuzzySearch", fuzzySearch);
  // stepType and the two times are written unconditionally because fromJson reads them as required
  // values; the optional fields may be missing on both sides.
  Json::put(obj, "stepType", stepType);
  Json::putOpt(obj, "foodListJson", foodListJson);
  Json::putOpt(obj, "originUri", originUri);
  Json::putOpt(obj, "origin", origin);
  Json::putOpt(obj, "todoTime", todoTime);
  Json::put(obj, "createTime", createTime);
  Json::put(obj, "lastCheckTime", lastCheckTime);
  return obj;
}

RecipeReceive RecipeReceive::fromJson(const OrderedJson& obj) {
  RecipeReceive r;
  // Assigning through the base reference fills only the shared sync fields and leaves the recipe's
  // own fields for the lines below.
  static_cast<ReceiveBaseInfo&>(r) = readBase(obj);
  r.recipeName = Json::optString(obj, "recipeName");
  r.coverNetPath = Json::optString(obj, "coverNetPath");
  r.recipeDescription = Json::optString(obj, "recipeDescription");
  r.people = Json::optString(obj, "people");
  r.stepText = Json::optString(obj, "stepText");
  r.fuzzySearch = Json::optString(obj, "fuzzySearch");
  r.stepType = Json::requireInt(obj, "stepType");
  r.foodListJson = Json::optString(obj, "foodListJson");
  r.originUri = Json::optString(obj, "originUri");
  r.origin = Json::optString(obj, "origin");
  r.todoTime = Json::optInt(obj, "todoTime");
  r.createTime = Json::requireInt(obj, "createTime");
  r.lastCheckTime = Json::requireInt(obj, "lastCheckTime");
  return r;
}

// ---- constructors ----

RecipeInfo::RecipeInfo(MicroTime created, QString id, MicroTime updated, qint64 usnValue) {
  this->uid = std::move(id);
  this->usn = usnValue;
  this->updateTime = updated;
  this->createTime = created;
  lastCheckTime = createTime;
  // These lists are set but empty, whereas a default-constructed recipe leaves them unset.
  // stepList stays unset here too.
  foodList = QList<FoodInfo>();
  expList = QList<ExperienceInfo>();
  tagList = QList<TagInfo>();
}

RecipeInfo RecipeInfo::receive(const RecipeReceive& wire) {
  // The pinyin is worked out from the name on this side, as the wire record has no field for it. A
  // caller of receiveWithoutPinyin has to add it with namePinyin.
  RecipeInfo r = receiveWithoutPinyin(wire);
  r.recipeNamePingYin = namePinyin(wire.recipeName);
  return r;
}

std::optional<QString> RecipeInfo::namePinyin(const std::optional<QString>& name) { return pinyinOf(name); }

namespace {
// A received list text must be a JSON array: any other value (an object, a text, a number)
// would read as an empty list and replace the stored one with nothing.
void requireListText(const std::optional<QString>& text, const char* what) {
  if (!text) return;
  // Only the first character that is not a space decides: " [1" passes and is left for the list
  // parser to judge, while "{}" throws. An empty or blank text passes as well.
  for (const QChar c : *text) {
    if (c.isSpace()) continue;
    if (c == u'[') return;
    throw JsonTypeError(std::string(what) + " is not a JSON list");
  }
}
}  // namespace

RecipeInfo RecipeInfo::receiveWithoutPinyin(const RecipeReceive& wire) {
  // Both checks run before the record is built, so a refused text never yields a half-filled
  // recipe.
  requireListText(wire.foodListJson, "the ingredient list");
  // Steps in the picture-and-text form (stepType 0) are a list; other forms keep free text.
  if (wire.stepType == 0) requireListText(wire.stepText, "the step list");
  RecipeInfo r;
  r.setSyncFields(SyncNetInfo::fromWire(wire));
  r.createTime = MicroTime::fromMs(wire.createTime);
  r.lastCheckTime = MicroTime::fromMs(wire.lastCheckTime);
  r.stepType = wire.stepType;
  r.recipeName = wire.recipeName;
  r.coverUri = wire.coverNetPath;
  r.recipeDescription = wire.recipeDescription;
  r.people = wire.people;
  r.fuzzySearch = wire.fuzzySearch;
  r.stepText = wire.stepText;
  r.origin = wire.origin;
  r.originUri = wire.originUri;
  r.foodList = FoodInfo::jsonToFoodList(wire.foodListJson);
  // The step text is parsed for every stepType, so free text of another form must still be
  // readable by jsonToStepList. The original text is kept beside the list, and toRecipeTableData
  // writes that text back unless stepType is 0.
  r.stepList = StepInfo::jsonToStepList(wire.stepText);
  r.todoTime = optFromMs(wire.todoTime);
  return r;
}

RecipeInfo RecipeInfo::tableData(const RecipeTableData& row) {
  // The row's fuzzySearch is not taken over, and expList and tagList stay unset, since the row
  // conversion does not supply them. plainReceive has to mirror what is read here.
  RecipeInfo r;
  r.uid = row.uid;
  r.usn = row.usn;
  r.updateTime = row.updateTime;
  r.recipeName = row.recipeName;
  r.recipeNamePingYin = row.recipeNamePinyin;
  r.coverUri = row.coverUri;
  r.recipeDescription = row.recipeDescription;
  r.people = row.people;
  r.stepText = row.stepText;
  r.stepType = row.stepType;
  r.foodList = FoodInfo::jsonToFoodList(row.foodListJson);
  r.stepList = StepInfo::jsonToStepList(row.stepText);
  r.originUri = row.originUri;
  r.origin = row.origin;
  r.todoTime = row.todoTime;
  r.createTime = row.createTime;
  r.lastCheckTime = row.lastCheckTime;
  return r;
}

RecipeInfo RecipeInfo::newRecipe() {
  const SyncNetInfo base = SyncNetInfo::fresh();
  RecipeInfo r;
  r.setSyncFields(base);
  // All three times come from the one fresh base, so they are equal in a new recipe.
  r.createTime = base.updateTime;
  r.lastCheckTime = base.updateTime;
  r.stepType = 0;
  r.foodList = FoodInfo::defFoodList();
  r.stepList = StepInfo::defStepList();
  return r;
}

RecipeInfo RecipeInfo::newShowRecipe(const QString& uid, const std::optional<QString>& recipeName,
                                     const std::optional<QString>& recipeNamePingYin,
                                     const std::optional<QString>& coverUri, const ShowArgs& args) {
  // The clock is read at most once, so update, creation and check time agree wherever the caller
  // gave none.
  const MicroTime now = args.now ? *args.now : MicroTime::now();
  RecipeInfo r;
  r.uid = uid;
  // No sync number is drawn for this record, unlike in newRecipe, v1Recipe and
  // formRecipeFileInfoV1.
  r.usn = 0;
  r.updateTime = now;
  r.recipeName = recipeName;
  r.recipeNamePingYin = recipeNamePingYin;
  r.coverUri = coverUri;
  r.recipeDescription = args.recipeDescription;
  r.todoTime = args.todoTime;
  r.createTime = args.createTime.value_or(now);
  r.lastCheckTime = args.lastCheckTime.value_or(now);
  if (args.foodList) r.foodList = FoodInfo::jsonToFoodList(args.foodList);
  // The step text is only parsed and not kept in stepText, so toReceive on such a record would
  // carry no steps. Without the argument stepList stays unset.
  if (args.stepText) r.stepList = StepInfo::jsonToStepList(args.stepText);
  return r;
}

RecipeInfo RecipeInfo::v1Recipe(const v1::Recipe& old) {
  const qint64 usn = SyncUsn::next();
  RecipeInfo r(old.createTime, Uuid::v7(), old.modifyDate, usn);
  r.lastCheckTime = old.lastTime;
  r.recipeName = old.name;
  r.recipeDescription = old.description;
  r.people = old.people;
  r.originUri = old.originUri;
  r.coverUri = v1::getV1Image(old.cover);
  r.foodList = FoodInfo::v1DataToFoodList();
  r.stepList = StepInfo::v1DataToStepList();
  // The v1 recipe has only a flag for this, so the moment of conversion becomes the to-do time.
  if (old.isTodo) r.todoTime = MicroTime::now();
  return r;
}

RecipeInfo RecipeInfo::formRecipeFileInfoV1(const RecipeFileInfoV1& file) {
  const qint64 usn = SyncUsn::next();
  const MicroTime now = MicroTime::now();
  // Creation, update and check time are all the moment of import, as a recipe file carries no
  // times. The pinyin stays unset here.
  RecipeInfo r(now, Uuid::v7(), now, usn);
  r.recipeName = file.name;
  // Picture references are taken over as the file has them; convertCookImage later turns those
  // into the file's picture folder into imported ones.
  r.coverUri = file.cover;
  r.recipeDescription = file.description;
  r.people = file.people;
  r.originUri = file.originUri;
  r.foodList = FoodInfo::v1FileToFoodList(file.foodList);
  r.stepList = StepInfo::v1FileToStepList(file.stepList);
  r.isSelect = true;
  return r;
}

// ---- conversions ----

namespace {
// The wire fields that a record and its row hold alike (by the same names); the ingredient
// text is each caller's.
template <typename Source> RecipeReceive wireFields(const Source& from) {
  RecipeReceive w;
  w.uid = from.uid;
  w.usn = from.usn;
  w.updateTime = from.updateTime.toWireMs();
  w.createTime = from.createTime.toWireMs();
  w.lastCheckTime = from.lastCheckTime.toWireMs();
  if (from.todoTime) w.todoTime = from.todoTime->toWireMs();
  // A cover that is still a local picture is not sent. The dotted-address pattern alone
  // would also drop uploaded covers whose address has an IP host.
  const auto& cover = from.coverUri;
  // Nothing is trimmed on the way out, so the second test accepts only a cover without spaces
  // around it. Any other cover leaves coverNetPath unset, and the receiver sees a recipe without a
  // cover.
  if (WebAddress::isWebAddress(cover) || (WebAddress::isHttpImageUri(cover) && *cover == cover->trimmed()))
    w.coverNetPath = cover;
  w.recipeName = from.recipeName;
  w.recipeDescription = from.recipeDescription;
  w.people = from.people;
  w.stepText = from.stepText;
  w.stepType = from.stepType;
  w.originUri = from.originUri;
  w.origin = from.origin;
  return w;
}
}  // namespace

RecipeReceive RecipeInfo::toReceive() const {
  RecipeReceive w = wireFields(*this);
  // An unset ingredient list is sent as an empty list, so the wire field is always set.
  // toRecipeTableData does the opposite and leaves the column unset for an empty list.
  w.foodListJson = FoodInfo::foodListToJson(foodList.value_or(QList<FoodInfo>()));
  return w;
}

std::optional<RecipeReceive> RecipeInfo::plainReceive(const RecipeTableData& row) {
  // Reading the row drops the search text; writing the record back re-encodes both lists
  // (the steps only as step type 0) and leaves an empty ingredient list out.
  if (row.fuzzySearch) return std::nullopt;
  const auto& food = row.foodListJson;
  // A stored "[]" is refused although it would give the same wire text, because writing the record
  // back would clear the column. A missing text passes and is sent as "[]" below.
  if (food && (*food == u"[]"_s || !PlainListJson::isFoodListText(*food))) return std::nullopt;
  // Other step types keep their text, but it is still read as a list (a broken one fails).
  const auto& steps = row.stepText;
  // With stepType 0 a missing text is refused, since writing back would put an encoded empty list
  // in its place. With stepType 1, for example, a missing or empty text passes, while any other
  // text must still be a plain step list.
  if (steps ? !PlainListJson::isStepListText(*steps) && !(row.stepType != 0 && steps->isEmpty()) : row.stepType == 0)
    return std::nullopt;
  RecipeReceive w = wireFields(row);
  w.foodListJson = food ? *food : u"[]"_s;
  return w;
}

RecipeTableData RecipeInfo::toRecipeTableData() {
  // This overwrites stepText, which is why the method is not const. For stepType 0 stepList is the
  // source, and an unset list is stored as an empty one; for other types stepText goes into the
  // row untouched.
  if (stepType == 0) stepText = StepInfo::stepListToJson(stepList.value_or(QList<StepInfo>()));
  RecipeTableData row;
  row.uid = uid;
  row.usn = usn;
  row.updateTime = updateTime;
  row.recipeName = recipeName;
  row.recipeNamePinyin = recipeNamePingYin;
  row.coverUri = coverUri;
  row.recipeDescription = recipeDescription;
  row.people = people;
  row.stepText = stepText;
  row.fuzzySearch = fuzzySearch;
  row.stepType = stepType;
  if (foodList && !foodList->isEmpty()) row.foodListJson = FoodInfo::foodListToJson(*foodList);
  row.originUri = originUri;
  row.origin = origin;
  row.todoTime = todoTime;
  row.createTime = createTime;
  row.lastCheckTime = lastCheckTime;
  return row;
}

ShowRecipeInfo RecipeInfo::toShowRecipeInfo() const {
  // The values are matched by position, so their order must follow the member order of
  // ShowRecipeInfo. The name is the shown one, with the placeholder for an unnamed recipe.
  return {uid, recipeNameShow(), recipeNamePingYin, coverUri, todoTime, createTime, lastCheckTime, tagList};
}

// ---- copies ----

RecipeInfo RecipeInfo::copy() const {
  RecipeInfo r(createTime, uid, updateTime, usn);
  // fill also replaces the lastCheckTime and the empty lists that the constructor has set.
  // isSelect is not carried over, so the copy starts unselected.
  fill(r);
  return r;
}

void RecipeInfo::fill(RecipeInfo& other) const {
  // Unset fields are copied as well and clear what other held. Qt shares the list data until one
  // side changes it, so later edits do not show in the other record.
  other.recipeName = recipeName;
  other.recipeNamePingYin = recipeNamePingYin;
  other.coverUri = coverUri;
  other.recipeDescription = recipeDescription;
  other.people = people;
  other.foodList = foodList;
  other.stepType = stepType;
  other.stepText = stepText;
  other.fuzzySearch = fuzzySearch;
  other.stepList = stepList;
  other.todoTime = todoTime;
  other.lastCheckTime = lastCheckTime;
  other.originUri = originUri;
  other.origin = origin;
  other.expList = expList;
  other.tagList = tagList;
  other.searchMatchingDegree = searchMatchingDegree;
}

RecipeInfo RecipeInfo::copyNewRecipe() const {
  // Identity and times are new, and the default food and step lists are replaced below, even by
  // unset ones. Origin, notes, tags and the search degree are not copied.
  RecipeInfo r = newRecipe();
  // The translated word is a prefix; the copy keeps the source's sort key until renamed.
  r.recipeName = infoTr(u"复制"_s) + u'/' + recipeName.value_or(QString());
  r.recipeNamePingYin = recipeNamePingYin;
  r.coverUri = coverUri;
  r.recipeDescription = recipeDescription;
  r.people = people;
  r.foodList = foodList;
  r.stepType = stepType;
  r.stepText = stepText;
  r.fuzzySearch = fuzzySearch;
  r.stepList = stepList;
  r.todoTime = todoTime;
  r.originUri = originUri;
  return r;
}

// ---- queries ----

QString RecipeInfo::recipeNameShow() const { return isEmptyText(recipeName) ? infoTr(u"未命名"_s) : *recipeName; }

bool RecipeInfo::hasCover() const { return !isEmptyText(coverUri); }

bool RecipeInfo::isOriginRecipe() const { return WebAddress::isWebAddress(origin); }

bool RecipeInfo::isNullRecipe() const {
  // Servings, to-do time and stepText do not count: a recipe with nothing but "×2" for its
  // servings is still null.
  return isEmptyText(recipeName) && isEmptyText(coverUri) && isEmptyText(recipeDescription) && isEmptyText(originUri) &&
         FoodInfo::isNull(foodList) && StepInfo::isNull(stepList) && (!expList || expList->isEmpty()) &&
         (!tagList || tagList->isEmpty());
}

bool RecipeInfo::containFood(const QString& text) const {
  // An unset field never matches, and the comparison is case-sensitive. An empty search text is
  // contained in every set field.
  const auto has = [&](const std::optional<QString>& field) { return field && field->contains(text); };
  if (has(recipeName) || has(recipeDescription)) return true;
  if (tagList) {
    for (const auto& t : *tagList) {
      if (t.tagName.contains(text)) return true;
    }
  }
  if (foodList) {
    for (const auto& f : *foodList) {
      if (has(f.name)) return true;
    }
  }
  if (stepList) {
    for (const auto& s : *stepList) {
      if (has(s.description)) return true;
    }
  }
  if (expList) {
    for (const auto& e : *expList) {
      if (has(e.content)) return true;
    }
  }
  return false;
}

// ---- servings ----

bool RecipeInfo::isPeopleMulS(const std::optional<QString>& text) { return !text || !text->startsWith(kDivide); }

double RecipeInfo::peopleDoubleS(const std::optional<QString>& text) {
  if (!text) return 1;
  // The mark is dropped here, so "×2" and "2" give 2 and "÷4" gives 4; the caller needs
  // isPeopleMulS to tell multiplying from dividing. An unreadable number gives 1.
  const bool isFactor = text->startsWith(kTimes) || text->startsWith(kDivide);
  return number(isFactor ? text->mid(1) : *text).value_or(1);
}

double RecipeInfo::planPeopleDouble() const {
  if (!people) return 1;
  if (people->startsWith(kTimes)) return number(people->mid(1)).value_or(1);
  // A divisor does not count for a plan: "÷4" gives 1 here but 4 in peopleDoubleS, while "×3" and
  // "3" give 3 in both.
  if (people->startsWith(kDivide)) return 1;
  return number(*people).value_or(1);
}

bool RecipeInfo::isPeopleNotNullS(const std::optional<QString>& text) {
  if (isEmptyText(text)) return false;
  // The second try skips one leading character, so "÷4" counts through its "4".
  return number(*text).has_value() || number(text->mid(1)).has_value();
}

// ---- bulk ingredient text ----

QString RecipeInfo::toSupFoodText() const {
  QString out;
  if (!foodList) return out;
  for (const auto& f : *foodList) {
    // Blank entries, such as the filler that supFoodTextToFoodList appends, produce no line.
    if (f.isFoodNull()) continue;
    if (f.isGroup) out += u'#';
    if (!isEmptyText(f.name)) out += f.name->trimmed();
    if (!isEmptyText(f.proportion)) out += u" * "_s + f.proportion->trimmed();
    out += u'\n';
  }
  return out;
}

void RecipeInfo::supFoodTextToFoodList(const std::optional<QString>& text) {
  // An empty text leaves the current list alone, but a text of line breaks only gets past this
  // check and empties it.
  if (isEmptyText(text)) return;
  if (!foodList) foodList = QList<FoodInfo>();
  foodList->clear();
  const QStringList lines = text->split(u'\n');
  for (const QString& line : lines) {
    FoodInfo entry;
    if (line.startsWith(u'#')) {
      entry.isGroup = true;
      entry.name = line.mid(1).trimmed();
    } else {
      // The amount follows the last "*", so names may contain "*".
      const qsizetype star = line.lastIndexOf(u'*');
      // "Sugar * brown * 10 g" gives the name "Sugar * brown" and the amount "10 g". Heading lines
      // are not split and keep a "*" in their name.
      if (star < 0) {
        entry.name = line.trimmed();
      } else {
        entry.name = line.left(star).trimmed();
        entry.proportion = line.mid(star + 1).trimmed();
      }
    }
    // Both branches have set the name, so reading it is valid. Blank lines and a lone "#" are
    // dropped, while "* 5 g" stays as an amount without a name.
    if (entry.name->isEmpty() && isEmptyText(entry.proportion)) continue;
    foodList->append(entry);
  }
  // A single entry gets a blank one after it, so a list built here never has exactly one entry.
  if (foodList->size() == 1) foodList->append(FoodInfo(false, u""_s, u""_s));
}

// ---- recipe-file pictures ----

QCoro::Task<int> RecipeInfo::convertCookImage(CookImageSaver saveCookImage) {
  int invalid = 0;
  // One reference: a web picture stays (trimmed); a picture of the opened file is imported;
  // a reference that does not name a file inside the file's picture folder is no picture.
  auto save = [&](const QString& reference) -> QCoro::Task<std::optional<QString>> {
    if (WebAddress::isHttpImageUri(reference)) co_return reference.trimmed();
    if (!RecipeFilePicture::fileName(reference)) {
      ++invalid;
      co_return std::nullopt;
    }
    // The callback refers to the counter in this task's frame, so it must not be called after the
    // task has ended.
    co_return co_await saveCookImage(reference, [&invalid]() { ++invalid; });
  };
  if (coverUri) coverUri = co_await save(*coverUri);
  if (stepList) {
    // Pictures are imported one at a time, and the loop holds a reference into stepList across
    // each wait. The list must not be changed elsewhere until the task completes.
    for (auto& step : *stepList) {
      if (step.imageUri) step.imageUri = co_await save(*step.imageUri);
    }
  }
  co_return invalid;
}

QString RecipeInfo::toString() const {
  const auto t = [](const std::optional<QString>& v) { return v ? *v : u"null"_s; };
  // Times are printed in microseconds, not in the milliseconds of the wire record.
  const auto time = [](const std::optional<MicroTime>& v) { return v ? QString::number(v->us()) : u"null"_s; };
  const auto count = [](const auto& list) {
    return list ? u"["_s + QString::number(list->size()) + u" items]"_s : u"null"_s;
  };
  return u"RecipeInfo{recipeName: "_s + t(recipeName) + u", recipeNamePingYin: "_s + t(recipeNamePingYin) +
         u", coverUri: "_s + t(coverUri) + u", recipeDescription: "_s + t(recipeDescription) + u", people: "_s +
         t(people) + u", foodList: "_s + count(foodList) + u", stepType: "_s + QString::number(stepType) +
         u", stepText: "_s + t(stepText) + u", fuzzySearch: "_s + t(fuzzySearch) + u", stepList: "_s + count(stepList) +
         u", todoTime: "_s + time(todoTime) + u", createTime: "_s + time(createTime) + u", lastCheckTime: "_s +
         time(lastCheckTime) + u", originUri: "_s + t(originUri) + u", origin: "_s + t(origin) + u", expList: "_s +
         count(expList) + u", tagList: "_s + count(tagList) + u", isSelect: "_s + (isSelect ? u"true"_s : u"false"_s) +
         u", searchMatchingDegree: "_s + QString::number(searchMatchingDegree) + u'}';
}
