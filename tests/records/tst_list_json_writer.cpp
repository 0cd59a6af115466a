#include "data/info/food_info.h"
#include "data/info/json_list_text.h"
#include "data/info/plain_list_json.h"
#include "data/info/recipe_info.h"
#include "data/info/step_info.h"
#include "sync/received_recipe_row.h"

#include <QtTest>

#include <random>

using namespace Qt::StringLiterals;

namespace {

using Rng = std::mt19937;

// Code units a stored text can hold, weighted towards the ones the writer must escape or
// pass through untouched: quotes, backslashes, every control, DEL, CJK, a pair for an
// emoji, a lone surrogate of each kind, U+2028 and the replacement character.
const QList<char16_t>& alphabet() {
  static const QList<char16_t> units = [] {
    // '"', '\\', '/', ' ', 'a', 'Z', '0', ':', ',', '{', '[', DEL, 盐, 鲈, ...
    QList<char16_t> u{0x22, 0x5C, 0x2F,   0x20,   0x61,   0x5A,   0x30,   0x3A,   0x2C,  0x7B,
                      0x5B, 0x7F, 0x76D0, 0x9C88, 0x2028, 0xFFFD, 0x00E9, 0xD83C, 0xDF45};
    for (char16_t c = 0; c < 0x20; ++c) u << c;
    return u;
  }();
  return units;
}

std::optional<QString> text(Rng& rng, bool loneSurrogates) {
  const int kind = std::uniform_int_distribution<int>(0, 9)(rng);
  if (kind == 0) return std::nullopt;
  if (kind == 1) return u""_s;
  QString s;
  const int length = std::uniform_int_distribution<int>(1, 12)(rng);
  for (int i = 0; i < length; ++i) {
    const char16_t c = alphabet()[std::uniform_int_distribution<qsizetype>(0, alphabet().size() - 1)(rng)];
    if (c == 0xD83C) {
      s += QChar(c);
      // Mostly a whole pair; a lone high surrogate when asked for.
      if (!loneSurrogates || std::bernoulli_distribution(0.5)(rng)) s += QChar(0xDF45);
    } else if (c == 0xDF45 && !loneSurrogates) {
      s += u"x"_s;
    } else {
      s += QChar(c);
    }
  }
  return s;
}

template <typename T, typename Make> QList<T> list(Rng& rng, Make make) {
  QList<T> out;
  const int n = std::uniform_int_distribution<int>(0, 6)(rng);
  for (int i = 0; i < n; ++i) out << make();
  return out;
}

// Code units a damaged or hand-written list text can hold: the JSON syntax, the writer's
// escape letters and digits, space.
const QString kSyntax = u"[]{}\":,\\ ntrufalsebu0123456789acdefABCDEF/"_s;

// The text with one random edit: a unit dropped, inserted or replaced.
QString damaged(Rng& rng, QString text) {
  const auto at = [&](qsizetype size) { return std::uniform_int_distribution<qsizetype>(0, size)(rng); };
  const QChar unit = std::bernoulli_distribution(0.7)(rng) ? kSyntax[at(kSyntax.size() - 1)]
                                                           : QChar(alphabet()[at(alphabet().size() - 1)]);
  switch (std::uniform_int_distribution<int>(0, 2)(rng)) {
  case 0:
    if (!text.isEmpty()) text.remove(at(text.size() - 1), 1);
    break;
  case 1: text.insert(at(text.size()), unit); break;
  default:
    if (!text.isEmpty()) text[at(text.size() - 1)] = unit;
  }
  return text;
}

// A list text as a column or a received record mostly holds it: one time in ten none, one
// in ten empty, `damagedInTen` in ten damaged, else as written.
std::optional<QString> mostlyWritten(Rng& rng, QString written, int damagedInTen) {
  const int kind = std::uniform_int_distribution<int>(0, 9)(rng);
  if (kind == 0) return std::nullopt;
  if (kind == 1) return u""_s;
  if (kind < 2 + damagedInTen) return damaged(rng, written);
  return written;
}

// Decoding the text and writing the list again; none when it does not decode.
template <typename Decode, typename Write>
std::optional<QString> writtenAgain(const QString& text, Decode decode, Write write) {
  try {
    return write(decode(std::optional<QString>(text)));
  } catch (const std::exception&) {
    return std::nullopt;
  }
}

std::optional<QString> foodAgain(const QString& text) {
  return writtenAgain(text, qOverload<const std::optional<QString>&>(&FoodInfo::jsonToFoodList),
                      &PlainListJson::foodListText);
}
std::optional<QString> stepsAgain(const QString& text) {
  return writtenAgain(text, qOverload<const std::optional<QString>&>(&StepInfo::jsonToStepList),
                      &PlainListJson::stepListText);
}

FoodInfo randomFood(Rng& rng, bool loneSurrogates) {
  FoodInfo f(std::bernoulli_distribution(0.3)(rng), text(rng, loneSurrogates), text(rng, loneSurrogates));
  f.isSelect = std::bernoulli_distribution(0.2)(rng);
  return f;
}
StepInfo randomStep(Rng& rng, bool loneSurrogates) {
  std::optional<bool> cookFile;
  if (const int k = std::uniform_int_distribution<int>(0, 2)(rng)) cookFile = k == 1;
  return StepInfo(text(rng, loneSurrogates), text(rng, loneSurrogates), cookFile);
}

// Hand-written texts next to the writer's own (kept out of the test class, whose body moc
// reads): whether each is the written form of what it decodes to.
struct Written {
  const char* name;
  bool food;
  QString text;
  bool exact;
};
QList<Written> handWritten() {
  return {
      {"food: heading and line", true,
       uR"([{"isGroup":true,"name":"主料","isSelect":false},{"isGroup":false,"name":"盐","proportion":"1勺","isSelect":false}])"_s,
       true},
      {"food: empty", true, u"[]"_s, true},
      {"food: no texts", true, uR"([{"isGroup":false,"isSelect":false}])"_s, true},
      {"food: short escapes", true, uR"([{"isGroup":true,"name":"a\"b\\c\n\t\r\b\f","isSelect":false}])"_s, true},
      {"food: control in hex", true, uR"([{"isGroup":true,"name":"\u0001\u001f","isSelect":false}])"_s, true},
      {"food: upper-case hex", true, uR"([{"isGroup":true,"name":"\u001F","isSelect":false}])"_s, false},
      {"food: newline in hex", true, uR"([{"isGroup":true,"name":"\u000a","isSelect":false}])"_s, false},
      {"food: escaped slash", true, uR"([{"isGroup":true,"name":"a\/b","isSelect":false}])"_s, false},
      {"food: escaped letter", true, uR"([{"isGroup":true,"name":"\u0041","isSelect":false}])"_s, false},
      {"food: selected line", true, uR"([{"isGroup":false,"name":"x","isSelect":true}])"_s, false},
      {"food: null name", true, uR"([{"isGroup":false,"name":null,"isSelect":false}])"_s, false},
      {"food: spaces", true, uR"([ {"isGroup":false,"isSelect":false} ])"_s, false},
      {"food: keys in another order", true, uR"([{"isSelect":false,"isGroup":false}])"_s, false},
      {"food: no heading first", true,
       uR"([{"isGroup":false,"name":"a","isSelect":false},{"isGroup":false,"name":"b","isSelect":false}])"_s, false},
      {"food: one line, no heading", true, uR"([{"isGroup":false,"name":"a","isSelect":false}])"_s, true},
      {"food: trailing text", true, uR"([{"isGroup":false,"isSelect":false}]x)"_s, false},
      {"steps: picture and text", false, uR"([{"imageUri":"local_1.jpg","description":"煎\n炸"}])"_s, true},
      {"steps: text only", false, uR"([{"description":"a"},{}])"_s, true},
      {"steps: empty", false, u"[]"_s, true},
      {"steps: cook-file flag", false, uR"([{"description":"a","isCookFile":false}])"_s, false},
      {"steps: text before picture", false, uR"([{"description":"a","imageUri":"b"}])"_s, false},
      {"steps: unknown key", false, uR"([{"description":"a","x":"b"}])"_s, false},
      {"steps: not a list", false, u"plain words"_s, false},
  };
}

// Written texts of known shapes (kept out of the test class, whose body moc reads).
struct Shape {
  const char* name;
  QString got;
  QString want;
};
QList<Shape> knownShapes() {
  return {
      {"empty food", PlainListJson::foodListText({}), u"[]"_s},
      {"empty steps", PlainListJson::stepListText({}), u"[]"_s},
      {"heading and line",
       PlainListJson::foodListText({FoodInfo(true, u"主料"_s, std::nullopt), FoodInfo(false, u"盐"_s, u"1勺"_s)}),
       uR"([{"isGroup":true,"name":"主料","isSelect":false},{"isGroup":false,"name":"盐","proportion":"1勺","isSelect":false}])"_s},
      {"escapes", PlainListJson::stepListText({StepInfo(std::nullopt, u"a\"b\\c\nd\u0001"_s, true)}),
       u"[{\"description\":\"a\\\"b\\\\c\\nd\\u0001\",\"isCookFile\":true}]"_s},
      {"empty step", PlainListJson::stepListText({StepInfo()}), u"[{}]"_s},
  };
}

}  // namespace

// The direct writers give, byte for byte, what encoding the entries' JSON objects gives.
class TestListJsonWriter : public QObject {
  Q_OBJECT

private Q_SLOTS:
  void writesWhatTheDocumentWriterWrites_data() {
    QTest::addColumn<bool>("loneSurrogates");
    QTest::newRow("valid texts") << false;
    QTest::newRow("lone surrogates") << true;
  }
  void writesWhatTheDocumentWriterWrites() {
    QFETCH(bool, loneSurrogates);
    Rng rng(loneSurrogates ? 7 : 3);
    for (int round = 0; round < 2000; ++round) {
      const auto food = list<FoodInfo>(rng, [&] { return randomFood(rng, loneSurrogates); });
      const auto steps = list<StepInfo>(rng, [&] { return randomStep(rng, loneSurrogates); });
      const QString wantFood = JsonListText::encode(food);
      const QString gotFood = PlainListJson::foodListText(food);
      if (gotFood != wantFood) QFAIL(qPrintable(u"food: "_s + gotFood + u" != "_s + wantFood));
      const QString wantSteps = JsonListText::encode(steps);
      const QString gotSteps = PlainListJson::stepListText(steps);
      if (gotSteps != wantSteps) QFAIL(qPrintable(u"steps: "_s + gotSteps + u" != "_s + wantSteps));
    }
  }

  // The upload passes a stored list text on unread only when decoding and writing it again
  // would give it back: over the writer's own texts, damaged ones and hand-written ones, the
  // test answers exactly that.
  void knowsItsOwnWrittenForm_data() {
    QTest::addColumn<bool>("loneSurrogates");
    QTest::newRow("valid texts") << false;
    QTest::newRow("lone surrogates") << true;
  }
  void knowsItsOwnWrittenForm() {
    QFETCH(bool, loneSurrogates);
    Rng rng(loneSurrogates ? 11 : 5);
    int exactFood = 0, exactSteps = 0;
    for (int round = 0; round < 3000; ++round) {
      QString food = PlainListJson::foodListText(list<FoodInfo>(rng, [&] { return randomFood(rng, loneSurrogates); }));
      QString steps = PlainListJson::stepListText(list<StepInfo>(rng, [&] { return randomStep(rng, loneSurrogates); }));
      if (round % 2) {
        food = damaged(rng, food);
        steps = damaged(rng, steps);
      }
      const bool foodExact = foodAgain(food) == food;
      if (PlainListJson::isFoodListText(food) != foodExact) QFAIL(qPrintable(u"food: "_s + food));
      const bool stepsExact = stepsAgain(steps) == steps;
      if (PlainListJson::isStepListText(steps) != stepsExact) QFAIL(qPrintable(u"steps: "_s + steps));
      exactFood += foodExact;
      exactSteps += stepsExact;
    }
    // Both kinds of answer were seen many times.
    QVERIFY(exactFood > 300 && exactFood < 2700);
    QVERIFY(exactSteps > 300 && exactSteps < 2700);
  }

  void knowsHandWrittenTexts_data() {
    QTest::addColumn<bool>("food");
    QTest::addColumn<QString>("text");
    QTest::addColumn<bool>("exact");
    for (const auto& w : handWritten()) QTest::newRow(w.name) << w.food << w.text << w.exact;
  }
  void knowsHandWrittenTexts() {
    QFETCH(bool, food);
    QFETCH(QString, text);
    QFETCH(bool, exact);
    QCOMPARE(food ? PlainListJson::isFoodListText(text) : PlainListJson::isStepListText(text), exact);
    QCOMPARE((food ? foodAgain(text) : stepsAgain(text)) == text, exact);
  }

  // A recipe row goes out straight from its columns only when reading it into a record and
  // writing that back gives the same row, and then as exactly the record's wire form.
  void recipeRowPassesOnlyWhenTheRoundTripKeepsIt() {
    Rng rng(17);
    int plain = 0;
    for (int round = 0; round < 3000; ++round) {
      RecipeTableData row;
      row.uid = u"r"_s + QString::number(round);
      row.usn = round;
      row.updateTime = MicroTime::fromMs(1700000000000 + round);
      row.recipeName = text(rng, false);
      row.coverUri = std::vector<std::optional<QString>>{
          std::nullopt, u"local_a.jpg"_s, u"https://img.example.com/a.jpg"_s, u"http://10.0.0.1/a.jpg"_s,
          u" https://x.org/a.jpg"_s}[std::uniform_int_distribution<std::size_t>(0, 4)(rng)];
      row.people = text(rng, false);
      row.stepType = std::bernoulli_distribution(0.8)(rng) ? 0 : 1;
      if (std::bernoulli_distribution(0.1)(rng)) row.fuzzySearch = u"x"_s;
      const auto maybe = [&](QString written) { return mostlyWritten(rng, std::move(written), 1); };
      // Mostly lists as the program keeps them: a heading first, nothing selected, no
      // cook-file flags (which are not read back).
      QList<FoodInfo> food = list<FoodInfo>(rng, [&] { return randomFood(rng, false); });
      QList<StepInfo> steps = list<StepInfo>(rng, [&] { return randomStep(rng, false); });
      if (std::bernoulli_distribution(0.8)(rng)) {
        for (auto& f : food) f.isSelect = false;
        if (!food.isEmpty()) food.first().isGroup = true;
        for (auto& st : steps) st.isCookFile.reset();
      }
      row.foodListJson = maybe(PlainListJson::foodListText(food));
      row.stepText = maybe(PlainListJson::stepListText(steps));
      if (std::bernoulli_distribution(0.3)(rng)) row.todoTime = MicroTime::fromMs(1700000000000);
      row.createTime = MicroTime::fromMs(1600000000000);
      row.lastCheckTime = MicroTime::fromMs(1650000000000);

      const auto wire = RecipeInfo::plainReceive(row);
      if (!wire) continue;
      ++plain;
      RecipeInfo record = RecipeInfo::tableData(row);
      const RecipeReceive want = record.toReceive();
      if (Json::dump(wire->toJson()) != Json::dump(want.toJson())) QFAIL(qPrintable(Json::dump(wire->toJson())));
      if (!(record.toRecipeTableData() == row)) QFAIL(qPrintable(u"written back differently: "_s + row.uid));
    }
    QVERIFY2(plain > 1000, qPrintable(QString::number(plain)));
  }

  // A received recipe keeps a list text already in the written form as it came: the row is
  // the one writing the decoded lists again gives, for the writer's texts, damaged ones and
  // every step type.
  void receivedRowIsTheRowOfTheDecodedRecord() {
    Rng rng(23);
    int written = 0;
    for (int round = 0; round < 3000; ++round) {
      RecipeReceive wire;
      wire.uid = u"r"_s + QString::number(round);
      wire.usn = round;
      wire.updateTime = 1700000000000 + round;
      wire.recipeName = text(rng, false);
      wire.stepType = std::bernoulli_distribution(0.8)(rng) ? 0 : 1;
      const auto maybe = [&](QString written) { return mostlyWritten(rng, std::move(written), 2); };
      QList<FoodInfo> food = list<FoodInfo>(rng, [&] { return randomFood(rng, false); });
      if (std::bernoulli_distribution(0.7)(rng)) {
        for (auto& f : food) f.isSelect = false;
        if (!food.isEmpty()) food.first().isGroup = true;
      }
      wire.foodListJson = maybe(PlainListJson::foodListText(food));
      wire.stepText = maybe(PlainListJson::stepListText(list<StepInfo>(rng, [&] { return randomStep(rng, false); })));
      RecipeInfo record;
      try {
        record = RecipeInfo::receiveWithoutPinyin(wire);
      } catch (const std::exception&) {
        continue;  // refused before any row is made
      }
      RecipeInfo again = record;
      const RecipeTableData want = again.toRecipeTableData();
      const RecipeTableData got = receivedRecipeRow(record, wire);
      if (!(got == want) || record.stepText != again.stepText)
        QFAIL(qPrintable(u"food "_s + wire.foodListJson.value_or(u"-"_s) + u" steps "_s + wire.stepText.value_or(u"-"_s)));
      written += got.foodListJson && got.foodListJson == wire.foodListJson;
    }
    // Most texts came in the written form, and some did not.
    QVERIFY2(written > 500 && written < 2500, qPrintable(QString::number(written)));
  }

  void writesTheKnownShapes_data() {
    QTest::addColumn<QString>("got");
    QTest::addColumn<QString>("want");
    for (const auto& shape : knownShapes()) QTest::newRow(shape.name) << shape.got << shape.want;
  }
  void writesTheKnownShapes() {
    QFETCH(QString, got);
    QFETCH(QString, want);
    QCOMPARE(got, want);
  }
};

QTEST_GUILESS_MAIN(TestListJsonWriter)
#include "tst_list_json_writer.moc"
