#include "data/info/food_info.h"
#include "data/info/json_list_text.h"
#include "data/info/plain_list_json.h"
#include "data/info/step_info.h"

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
      const auto food = list<FoodInfo>(rng, [&] {
        FoodInfo f(std::bernoulli_distribution(0.3)(rng), text(rng, loneSurrogates), text(rng, loneSurrogates));
        f.isSelect = std::bernoulli_distribution(0.2)(rng);
        return f;
      });
      const auto steps = list<StepInfo>(rng, [&] {
        std::optional<bool> cookFile;
        if (const int k = std::uniform_int_distribution<int>(0, 2)(rng)) cookFile = k == 1;
        return StepInfo(text(rng, loneSurrogates), text(rng, loneSurrogates), cookFile);
      });
      const QString wantFood = JsonListText::encode(food);
      const QString gotFood = PlainListJson::foodListText(food);
      if (gotFood != wantFood) QFAIL(qPrintable(u"food: "_s + gotFood + u" != "_s + wantFood));
      const QString wantSteps = JsonListText::encode(steps);
      const QString gotSteps = PlainListJson::stepListText(steps);
      if (gotSteps != wantSteps) QFAIL(qPrintable(u"steps: "_s + gotSteps + u" != "_s + wantSteps));
    }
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
