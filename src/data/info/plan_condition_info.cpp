/*
 * Moves an automatic meal rule between its wire form, its table row and the object the program
 * works with. The terms are JSON text in the first two forms and a parsed list only in the object,
 * so both ways in pass through jsonToPlanConditionInfoList and both ways out through
 * expressionToJson. Display names are looked up on reading, through callbacks the caller supplies,
 * and are not written back. An unreadable expression throws out of the builders, so the caller
 * gets no half-filled rule.
 */
#include "data/info/plan_condition_info.h"

#include "data/info/json_list_text.h"

#include <cmath>

using namespace Qt::StringLiterals;

OrderedJson ConditionTag::toJson() const {
  OrderedJson obj = OrderedJson::object();
  Json::put(obj, "i", i);
  Json::put(obj, "s", s);
  return obj;
}

// The expression reader below does not call this; it makes its own checks, which also accept a
// kind written as 2.0.
ConditionTag ConditionTag::fromJson(const OrderedJson& obj) {
  ConditionTag t;
  t.i = Json::requireInt(obj, "i");
  t.s = Json::requireString(obj, "s");
  return t;
}

OrderedJson PlanConditionReceive::toJson() const {
  OrderedJson obj = OrderedJson::object();
  writeBase(obj);
  Json::putOpt(obj, "name", name);
  Json::put(obj, "open", open);
  Json::put(obj, "repeat", repeat);
  Json::put(obj, "autoName", autoName);
  Json::putOpt(obj, "mealTimeName", mealTimeName);
  Json::put(obj, "count", count);
  Json::put(obj, "combineType", combineType);
  Json::putOpt(obj, "expression", expression);
  Json::putOpt(obj, "index", index);
  return obj;
}

PlanConditionReceive PlanConditionReceive::fromJson(const OrderedJson& obj) {
  PlanConditionReceive r;
  // Assigning through the base reference fills just the shared sync part; the rule's own fields
  // keep their defaults until the lines below set them.
  static_cast<ReceiveBaseInfo&>(r) = readBase(obj);
  r.name = Json::optString(obj, "name");
  r.open = Json::requireInt(obj, "open");
  r.repeat = Json::requireInt(obj, "repeat");
  r.autoName = Json::requireInt(obj, "autoName");
  r.mealTimeName = Json::optString(obj, "mealTimeName");
  r.count = Json::requireInt(obj, "count");
  r.combineType = Json::requireInt(obj, "combineType");
  r.expression = Json::optString(obj, "expression");
  r.index = Json::optString(obj, "index");
  return r;
}

QList<ConditionTag> PlanConditionInfo::jsonToPlanConditionInfoList(const std::optional<QString>& text,
                                                                   const ConditionNameLookup& names) {
  // Terms come from other devices and older databases. A term that cannot be read fails the
  // whole rule (JsonTypeError): left out, it would change what the rule matches (an AND rule
  // missing a term matches more), and the next save would store the changed rule. Text that
  // is no JSON array gives no terms; unknown kinds stay (and match nothing).
  QList<ConditionTag> terms;
  // No text and empty text both mean a rule without terms, not an error.
  if (!text || text->isEmpty()) return terms;
  OrderedJson value;
  // Text that does not parse is an error, but text that parses to something other than an array,
  // such as {}, gives an empty list. The parser's runtime_error becomes a JsonTypeError, the type
  // the term checks throw too.
  try {
    value = Json::parse(*text);
  } catch (const std::runtime_error&) {
    throw JsonTypeError("plan condition expression is not JSON");
  }
  if (!value.is_array()) return terms;
  for (const auto& element : value) {
    if (!element.is_object() || !element.contains("i") || !element.contains("s"))
      throw JsonTypeError("plan condition term is not an object with \"i\" and \"s\"");
    const auto& kind = element["i"];
    const auto& s = element["s"];
    if (!s.is_string()) throw JsonTypeError("plan condition term's \"s\" is not a string");
    qint64 i = 0;
    if (kind.is_number_integer()) {
      i = kind.get<qint64>();
    } else if (kind.is_number_float()) {
      // A whole number written as 2.0 is that kind; 2.9 is no kind at all.
      const double v = kind.get<double>();
      // These checks must come before the cast, because converting a double outside the range of
      // qint64 is undefined. 9e15 lies below 2^53, up to which a double holds each whole number
      // exactly. So 2.0 passes, while 2.5 fails because its floor is 2.
      if (!std::isfinite(v) || v != std::floor(v) || std::fabs(v) > 9e15)
        throw JsonTypeError("plan condition term's \"i\" is not a whole number");
      i = qint64(v);
    } else {
      throw JsonTypeError("plan condition term's \"i\" is not a number");
    }
    ConditionTag term;
    term.i = i;
    term.s = QString::fromStdString(s.get<std::string>());
    terms << term;
  }
  // Names are resolved in a second pass, once each term has been read, so a bad term throws before
  // any lookup runs. A lookup callback may be left unset: calling an empty std::function would
  // throw, hence the tests. A term of another kind keeps no showName.
  for (auto& term : terms) {
    if (term.i == 0 && names.tagName) {
      term.showName = names.tagName(term.s);
    } else if (term.i == 1) {
      // The first two characters of s are not shown: "ab12" shows as "12". A text of two
      // characters or fewer gives an empty name, which is still set rather than none.
      term.showName = term.s.mid(2);
    } else if (term.i == 2 && names.conditionName) {
      term.showName = names.conditionName(term.s);
    }
  }
  return terms;
}

QString PlanConditionInfo::expressionToJson(const QList<ConditionTag>& expression) {
  return JsonListText::encode(expression);
}

PlanConditionInfo PlanConditionInfo::receive(const PlanConditionReceive& wire, const ConditionNameLookup& names) {
  PlanConditionInfo c;
  c.setSyncFields(SyncNetInfo::fromWire(wire));
  c.name = wire.name;
  c.isOpen = wire.open;
  c.isRepeat = wire.repeat;
  c.isAutoName = wire.autoName;
  c.mealTimeName = wire.mealTimeName;
  c.count = wire.count;
  c.combineType = wire.combineType;
  // A missing index becomes "0" here, while newTableData takes the row's index as it is.
  c.index = wire.index.value_or(u"0"_s);
  c.expression = jsonToPlanConditionInfoList(wire.expression, names);
  return c;
}

PlanConditionInfo PlanConditionInfo::newTableData(const PlanConditionTableData& row, const ConditionNameLookup& names) {
  PlanConditionInfo c;
  c.uid = row.uid;
  c.usn = row.usn;
  c.updateTime = row.updateTime;
  c.index = row.index;
  c.isOpen = row.isOpen;
  c.isRepeat = row.isRepeat;
  c.isAutoName = row.isAutoName;
  c.mealTimeName = row.mealTimeName;
  c.name = row.name;
  c.count = row.count;
  c.combineType = row.combineType;
  c.expression = jsonToPlanConditionInfoList(row.expression, names);
  return c;
}

// Name, meal time and terms stay unset, so autoNameText gives "1" for a new rule. Combine type 0
// is OR.
PlanConditionInfo PlanConditionInfo::newData(const QString& index) {
  PlanConditionInfo c;
  c.setSyncFields(SyncNetInfo::fresh());
  c.index = index;
  c.isOpen = 0;
  c.isRepeat = 1;
  c.isAutoName = 1;
  c.combineType = 0;
  c.count = 1;
  return c;
}

PlanConditionReceive PlanConditionInfo::toReceive() const {
  PlanConditionReceive r;
  static_cast<ReceiveBaseInfo&>(r) = toWireBase();
  r.name = name;
  r.open = isOpen;
  r.repeat = isRepeat;
  r.autoName = isAutoName;
  r.mealTimeName = mealTimeName;
  r.count = count;
  r.combineType = combineType;
  // Set even when there are no terms, so a rule sent from here does carry an expression text.
  r.expression = expressionToJson(expression);
  r.index = index;
  return r;
}

// The values are matched by position, so their order must follow the fields of
// PlanConditionTableData. Neighbours such as isOpen, isRepeat and isAutoName share a type, and
// swapping them would still compile. A missing index is stored as empty text.
PlanConditionTableData PlanConditionInfo::toTabData() const {
  return {uid,
          usn,
          updateTime,
          index.value_or(QString()),
          expressionToJson(expression),
          isOpen,
          isRepeat,
          isAutoName,
          mealTimeName,
          name,
          count,
          combineType};
}

// A meal time "Lunch" with count 3 gives "Lunch | 3". An empty meal-time name is treated like none
// and gives "3".
QString PlanConditionInfo::autoNameText() const {
  const QString n = QString::number(count);
  if (!mealTimeName || mealTimeName->isEmpty()) return n;
  return *mealTimeName + u" | "_s + n;
}
