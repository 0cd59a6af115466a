/*
 * Reads two version-1 JSON shapes, the synced recipe and the shopping list, and converts them
 * onwards. A SyncRecipe carries its ingredients, steps and notes as text; toDbInfo parses them,
 * and the form functions flatten the nested groups into the row lists that the database form
 * stores as text. Shopping records can be read, written back and turned into current entries by
 * toV2, which needs the map from old recipe ids to new uids. The fromMap readers share one rule: a
 * non-object throws, and an empty object gives no record or one with nothing set.
 */
#include "recipe_db_v1_to_v2/v1_records.h"

#include "data/info/buy_todo_info.h"

using namespace Qt::StringLiterals;

namespace v1 {

// Two checks in one, called first by each fromMap: a list, text or null throws before a key is
// looked up, while an empty object is reported back and the caller decides what it stands for.
bool detail::isEmptyMap(const OrderedJson& map) {
  if (!map.is_object()) throw JsonTypeError("a version-1 record must be an object");
  return map.empty();
}

namespace {
using detail::isEmptyMap;
using detail::putOrNull;
using detail::readList;

// For the sync types, whose fromMap already returns an optional: the element {} is reported as no
// value.
template <typename T> OptList<T> readSyncList(const OrderedJson& map, const char* key) {
  return readList<T>(map, key, [](const OrderedJson& e) { return T::fromMap(e); });
}

// For the shopping types, whose fromMap returns the record itself. The result is wrapped, so the
// element {} becomes a record with no fields set, not a missing value.
template <typename T> OptList<T> readKvList(const OrderedJson& map, const char* key) {
  return readList<T>(map, key, [](const OrderedJson& e) { return std::optional<T>(T::fromMap(e)); });
}

// Absent text becomes JSON null, so the callers write the key either way and the rows keep the
// same set of keys.
OrderedJson textOrNull(const std::optional<QString>& v) { return v ? OrderedJson(v->toStdString()) : OrderedJson(); }

// Times arrive as millisecond counts in text: " 1700000000000 " is trimmed and read as that
// number. Because ok starts as false, absent text fails like empty, non-numeric or overflowing
// text, and the conversion throws.
MicroTime msTime(const std::optional<QString>& text, const char* what) {
  bool ok = false;
  const qint64 ms = text ? text->trimmed().toLongLong(&ok) : 0;
  if (!ok) throw V1ConvertError(std::string("version-1 recipe has no numeric ") + what);
  return MicroTime::fromMs(ms);
}

}  // namespace

// ---- sync form readers ----

std::optional<SyncFood> SyncFood::fromMap(const OrderedJson& map) {
  if (isEmptyMap(map)) return std::nullopt;
  return SyncFood{Json::optString(map, "name"), Json::optString(map, "proportion")};
}

std::optional<SyncFoodGroup> SyncFoodGroup::fromMap(const OrderedJson& map) {
  if (isEmptyMap(map)) return std::nullopt;
  return SyncFoodGroup{Json::optString(map, "groupName"), Json::optBool(map, "isFood"),
                       readSyncList<SyncFood>(map, "foodList")};
}

std::optional<SyncMarkStep> SyncMarkStep::fromMap(const OrderedJson& map) {
  if (isEmptyMap(map)) return std::nullopt;
  return SyncMarkStep{Json::optString(map, "imageDiskPath"), Json::optString(map, "imageNetPath"),
                      Json::optString(map, "description")};
}

std::optional<SyncRecipeContentInfo> SyncRecipeContentInfo::fromMap(const OrderedJson& map) {
  if (isEmptyMap(map)) return std::nullopt;
  return SyncRecipeContentInfo{readSyncList<SyncFoodGroup>(map, "foodGroupList"),
                               readSyncList<SyncMarkStep>(map, "markStepList")};
}

std::optional<NetImage> NetImage::fromMap(const OrderedJson& map) {
  if (isEmptyMap(map)) return std::nullopt;
  return NetImage{Json::optString(map, "netPath")};
}

std::optional<SyncExperience> SyncExperience::fromMap(const OrderedJson& map) {
  if (isEmptyMap(map)) return std::nullopt;
  return SyncExperience{Json::optInt(map, "date"), Json::optString(map, "content"),
                        readSyncList<NetImage>(map, "imageList")};
}

std::optional<SyncExperienceList> SyncExperienceList::fromMap(const OrderedJson& map) {
  if (isEmptyMap(map)) return std::nullopt;
  return SyncExperienceList{readSyncList<SyncExperience>(map, "syncExperienceList")};
}

std::optional<SyncRecipe> SyncRecipe::fromMap(const OrderedJson& map) {
  if (isEmptyMap(map)) return std::nullopt;
  SyncRecipe r;
  // The keys mix snake case with the camel-case netId and must match the stored spelling exactly.
  // content, experience and the three times stay text here, so errors inside them surface only in
  // toDbInfo.
  r.recipeName = Json::optString(map, "recipe_name");
  r.isTodo = Json::optBool(map, "is_todo");
  r.coverNetPath = Json::optString(map, "cover_net_path");
  r.recipeDescription = Json::optString(map, "recipe_description");
  r.people = Json::optString(map, "people");
  r.cakeSize = Json::optString(map, "cake_size");
  r.content = Json::optString(map, "content");
  r.experience = Json::optString(map, "experience");
  r.originUri = Json::optString(map, "origin_uri");
  r.lastTime = Json::optString(map, "last_time");
  r.createTime = Json::optString(map, "create_time");
  r.lastModifyDate = Json::optString(map, "last_modify_date");
  r.isDefOpenWeb = Json::optBool(map, "is_def_open_web");
  r.netId = Json::optInt(map, "netId");
  r.syncState = Json::optInt(map, "sync_state");
  return r;
}

// ---- to the database form ----

Food SyncFood::toDbInfo() const { return Food{name, proportion}; }

FoodGroup SyncFoodGroup::toDbInfo() const { return FoodGroup{groupName, toDBList(foodList)}; }

MarkStep SyncMarkStep::toDbInfo() const { return MarkStep{imageDiskPath, imageNetPath, description}; }

// A synced picture knows only its server path. The disk path stays empty, so toV2Data has just
// netPath to go by.
ExperienceImage NetImage::toDbInfo() const { return ExperienceImage{std::nullopt, netPath}; }

Experience SyncExperience::toDbInfo() const { return Experience{date, content, toDBList(imageList)}; }

// Rebuilds the database form from the texts of the sync form. A malformed JSON part or an unusable
// time throws, so the caller gets a whole record or none.
DbRecipe SyncRecipe::toDbInfo() const {
  DbRecipe r;
  if (content && !content->isEmpty()) {
    // The first character alone picks the shape: a brace means JSON with groups and steps,
    // anything else is plain text in two parts. Text with a space before the brace therefore takes
    // the plain branch.
    if (content->startsWith(u'{')) {
      const OrderedJson doc = Json::parse(*content);
      if (!doc.is_object()) throw JsonTypeError("version-1 content is not an object");
      // The empty object {} gives no info here and leaves both lists unset without failing.
      if (const auto info = SyncRecipeContentInfo::fromMap(doc)) {
        r.foodListJson = foodGroupToJson(toDBList(info->foodGroupList));
        r.stepListJson = stepListToJson(toDBList(info->markStepList));
      }
    } else {
      const QStringList parts = content->split(kPlainContentSeparator.toString());
      // The parts are taken over unparsed, ingredients first. split keeps empty parts, so text
      // ending in its only separator still counts as two; any other number of parts leaves both
      // lists unset. foodRows and stepRows later accept parts that are not JSON.
      if (parts.size() == 2) {
        r.foodListJson = parts.at(0);
        r.stepListJson = parts.at(1);
      }
    }
  }
  if (experience && !experience->isEmpty()) {
    const OrderedJson doc = Json::parse(*experience);
    if (!doc.is_object()) throw JsonTypeError("version-1 experience is not an object");
    const auto list = SyncExperienceList::fromMap(doc);
    // Unlike empty content, an experience text of {} fails the recipe.
    if (!list) throw V1ConvertError("version-1 experience object is empty");
    r.experienceList = toDBList(list->syncExperienceList);
  }
  // All three times are required here, while toV2Data fills a missing one with the current time.
  r.lastTime = msTime(lastTime, "last_time");
  r.createTime = msTime(createTime, "create_time");
  r.lastModifyDate = msTime(lastModifyDate, "last_modify_date");
  r.recipeName = recipeName;
  r.isTodo = isTodo;
  r.coverNetPath = coverNetPath;
  r.recipeDescription = recipeDescription;
  r.people = people;
  r.originUri = originUri;
  r.isDefOpenWeb = isDefOpenWeb;
  r.netId = netId;
  r.syncState = syncState;
  return r;
}

// Gives only the ingredient rows of one group, or an empty array when it has none;
// formFoodGroupList puts the heading in front.
OrderedJson formFoodGroup(const FoodGroup& group) {
  OrderedJson rows = OrderedJson::array();
  for (const Food& food : group.foods.value_or(QList<Food>())) {
    OrderedJson row = OrderedJson::object();
    row["isGroup"] = false;
    row["name"] = textOrNull(food.name);
    row["proportion"] = textOrNull(food.proportion);
    rows.push_back(std::move(row));
  }
  return rows;
}

// Flattens groups into one list. A group "Dough" with flour and water becomes three rows: the
// heading with isGroup true, then two rows with isGroup false. A row belongs to the nearest
// heading above it, so the order carries the grouping.
OrderedJson formFoodGroupList(const QList<FoodGroup>& groups) {
  OrderedJson rows = OrderedJson::array();
  for (const FoodGroup& group : groups) {
    OrderedJson head = OrderedJson::object();
    head["isGroup"] = true;
    head["name"] = textOrNull(group.name);
    head["proportion"] = nullptr;
    rows.push_back(std::move(head));
    // The range loop keeps the temporary array alive until it ends, so its rows can be moved out
    // instead of copied.
    for (auto& row : formFoodGroup(group)) rows.push_back(std::move(row));
  }
  return rows;
}

// stepRows in the recipe converter reads these three keys back, so a renamed key has to change in
// both places.
OrderedJson formMarkStepList(const QList<MarkStep>& steps) {
  OrderedJson rows = OrderedJson::array();
  for (const MarkStep& step : steps) {
    OrderedJson row = OrderedJson::object();
    row["imageNetPath"] = textOrNull(step.imageNetPath);
    row["imageDiskPath"] = textOrNull(step.imageDiskPath);
    row["description"] = textOrNull(step.description);
    rows.push_back(std::move(row));
  }
  return rows;
}

// Absent and empty lists both give no text, so the field stays unset rather than holding "[]", and
// foodRows returns early without parsing.
std::optional<QString> foodGroupToJson(const std::optional<QList<FoodGroup>>& groups) {
  if (!groups || groups->isEmpty()) return std::nullopt;
  return Json::dump(formFoodGroupList(*groups));
}

std::optional<QString> stepListToJson(const std::optional<QList<MarkStep>>& steps) {
  if (!steps || steps->isEmpty()) return std::nullopt;
  return Json::dump(formMarkStepList(*steps));
}

// Writes one label per field in a fixed order and keeps the label when the value is absent. id,
// recipeTagList, coverDiskPath, experienceList, recipePlanList and html are bare labels, even when
// the record holds notes. Values are not escaped, so a description with line breaks spreads over
// several lines.
QString DbRecipe::toText() const {
  const auto text = [](const std::optional<QString>& v) -> QString { return v.value_or(QString()); };
  const auto number = [](const auto& v) -> QString { return v ? QString::number(*v) : QString(); };
  const auto flag = [](const std::optional<bool>& v) -> QString {
    return v ? (*v ? u"true"_s : u"false"_s) : QString();
  };
  const auto time = [](const std::optional<MicroTime>& v) -> QString {
    return v ? QString::number(v->toWireMs()) : QString();
  };
  QStringList lines;
  lines << u"id:"_s << (u"recipeName:"_s + text(recipeName)) << (u"isTodo:"_s + flag(isTodo)) << u"recipeTagList:"_s
        << u"coverDiskPath:"_s << (u"coverNetPath:"_s + text(coverNetPath))
        << (u"recipeDescription:"_s + text(recipeDescription)) << (u"foodListJson:"_s + text(foodListJson))
        << (u"stepListJson:"_s + text(stepListJson)) << u"experienceList:"_s << (u"originUri:"_s + text(originUri))
        << u"recipePlanList:"_s << (u"lastTime:"_s + time(lastTime)) << (u"createTime:"_s + time(createTime))
        << (u"isDefOpenWeb:"_s + flag(isDefOpenWeb)) << u"html:"_s << (u"lastModifyDate:"_s + time(lastModifyDate))
        << (u"netId:"_s + number(netId)) << (u"syncState:"_s + number(syncState));
  return lines.join(u'\n');
}

// ---- shopping list ----

TodoFoodInfoV1 TodoFoodInfoV1::fromMap(const OrderedJson& map) {
  if (isEmptyMap(map)) return {};
  return TodoFoodInfoV1{Json::optBool(map, "isDone"), Json::optString(map, "name"), Json::optString(map, "proportion")};
}

OrderedJson TodoFoodInfoV1::toMap() const {
  OrderedJson obj = OrderedJson::object();
  putOrNull(obj, "isDone", isDone);
  putOrNull(obj, "name", name);
  putOrNull(obj, "proportion", proportion);
  return obj;
}

// Absent texts become empty strings, and an absent mark counts as not done.
TodoFoodInfo TodoFoodInfoV1::toV2() const {
  TodoFoodInfo line;
  line.name = name.value_or(QString());
  line.proportion = proportion.value_or(QString());
  line.isDone = isDone.value_or(false);
  return line;
}

TodoRecipeInfoV1 TodoRecipeInfoV1::fromMap(const OrderedJson& map) {
  if (isEmptyMap(map)) return {};
  TodoRecipeInfoV1 r;
  r.isDone = Json::optBool(map, "isDone");
  r.recipeId = Json::optInt(map, "recipeId");
  r.recipeNetId = Json::optInt(map, "recipeNetId");
  r.name = Json::optString(map, "name");
  r.dPic = Json::optString(map, "dPic");
  r.nPic = Json::optString(map, "nPic");
  r.color = Json::optInt(map, "color");
  r.todoFoodList = readKvList<TodoFoodInfoV1>(map, "todoFoodList");
  return r;
}

OrderedJson TodoRecipeInfoV1::toMap() const {
  OrderedJson obj = OrderedJson::object();
  putOrNull(obj, "isDone", isDone);
  putOrNull(obj, "recipeId", recipeId);
  putOrNull(obj, "recipeNetId", recipeNetId);
  putOrNull(obj, "name", name);
  putOrNull(obj, "dPic", dPic);
  putOrNull(obj, "nPic", nPic);
  putOrNull(obj, "color", color);
  detail::putListOrNull(obj, "todoFoodList", todoFoodList);
  return obj;
}

BuyTodoInfoV1 BuyTodoInfoV1::fromMap(const OrderedJson& map) {
  if (isEmptyMap(map)) return {};
  BuyTodoInfoV1 e;
  e.type = Json::optInt(map, "type");
  // Both parts are read whatever the type says; the choice between them is left to toV2.
  if (const auto* line = Json::optObject(map, "singFoodInfo")) e.singFoodInfo = TodoFoodInfoV1::fromMap(*line);
  if (const auto* group = Json::optObject(map, "todoRecipeInfo")) e.todoRecipeInfo = TodoRecipeInfoV1::fromMap(*group);
  return e;
}

OrderedJson BuyTodoInfoV1::toMap() const {
  OrderedJson obj = OrderedJson::object();
  putOrNull(obj, "type", type);
  // Both keys are written for either type, and the part that is absent holds null.
  obj["singFoodInfo"] = singFoodInfo ? singFoodInfo->toMap() : OrderedJson();
  obj["todoRecipeInfo"] = todoRecipeInfo ? todoRecipeInfo->toMap() : OrderedJson();
  return obj;
}

std::optional<BuyTodoInfo> BuyTodoInfoV1::toV2(const QHash<qint64, QString>& recipeIds) const {
  BuyTodoInfo out;
  // type is optional, and an empty optional equals neither constant. An entry without a type thus
  // falls through both tests and gives no result.
  if (type == BuyTodoInfo::kTypeSingle) {
    out.type = BuyTodoInfo::kTypeSingle;
    // A single entry that lacks its line is still kept, with empty texts and not done.
    out.singFoodInfo = singFoodInfo.value_or(TodoFoodInfoV1()).toV2();
    return out;
  }
  if (type != BuyTodoInfo::kTypeRecipe) return std::nullopt;
  out.type = BuyTodoInfo::kTypeRecipe;
  TodoRecipeInfo group;
  if (!todoRecipeInfo) {
    group.recipeId = QString();
  } else {
    // The id is set only for a recipe that was moved: old id 12 found in recipeIds gives its new
    // uid. With an absent or unknown id the group still keeps its name, color and lines.
    if (todoRecipeInfo->recipeId && recipeIds.contains(*todoRecipeInfo->recipeId))
      group.recipeId = recipeIds.value(*todoRecipeInfo->recipeId);
    group.name = todoRecipeInfo->name;
    group.color = todoRecipeInfo->color;
    // An absent list is not turned into an empty one. Within a list, a missing line becomes an
    // empty line, so the number of lines stays the same.
    if (todoRecipeInfo->todoFoodList) {
      QList<TodoFoodInfo> lines;
      for (const auto& line : *todoRecipeInfo->todoFoodList) lines.push_back(line.value_or(TodoFoodInfoV1()).toV2());
      group.todoFoodList = lines;
    }
  }
  out.todoRecipeInfo = group;
  return out;
}

BuyTodoListV1 BuyTodoListV1::fromMap(const OrderedJson& map) {
  // The result has buyTodoList unset, which v1WriteToV2Local takes as nothing to add.
  if (isEmptyMap(map)) return {};
  return BuyTodoListV1{readKvList<BuyTodoInfoV1>(map, "buyTodoList")};
}

OrderedJson BuyTodoListV1::toMap() const {
  OrderedJson obj = OrderedJson::object();
  detail::putListOrNull(obj, "buyTodoList", buyTodoList);
  return obj;
}

}  // namespace v1
