/*
 * Checks how a written amount is split into a count and a unit, how one amount is merged into
 * another, and how numbers become text again. The decode table feeds single texts through
 * ProportionInfo::decode, and the merge table decodes two texts and adds the second to the first,
 * so a change in decoding can fail both. Units are compared as text, with a marker standing for
 * one that is not set. The last test calls the conversion and number helpers directly.
 */
#include "combined_weight/combined_weight.h"
#include "combined_weight/proportion_info.h"

#include <QtTest>

using namespace Qt::StringLiterals;

namespace {
// Keeps an unset unit apart from an empty one: "5左右" decodes to an empty unit, plain "5" to none
// at all.
const QString kUnset = u"<unset>"_s;
QString show(const std::optional<QString>& s) { return s ? *s : kUnset; }
}  // namespace

class TestAmounts : public QObject {
  Q_OBJECT

private Q_SLOTS:
  void decode_data() {
    QTest::addColumn<QString>("text");
    QTest::addColumn<double>("count");  // NaN: unset
    QTest::addColumn<QString>("unit");
    const double none = qQNaN();
    QTest::newRow("grams") << u"200g"_s << 200.0 << u"g"_s;
    QTest::newRow("range one unit") << u"2-3个"_s << 2.5 << u"个"_s;
    QTest::newRow("range two units") << u"2个-3个"_s << 2.5 << u"个"_s;
    QTest::newRow("range tilde") << u"2~3勺"_s << 2.5 << u"勺"_s;
    // The full-width dash joins a range as the ASCII one does: (1 + 2) / 2 = 1.5.
    QTest::newRow("range full-width dash") << u"1－2杯"_s << 1.5 << u"杯"_s;
    QTest::newRow("about suffix") << u"100克左右"_s << 100.0 << u"克"_s;
    QTest::newRow("about only") << u"5左右"_s << 5.0 << u""_s;
    QTest::newRow("name first") << u"鸡蛋2个"_s << 2.0 << u"个"_s;
    QTest::newRow("decimal") << u"1.5kg"_s << 1.5 << u"kg"_s;
    QTest::newRow("leading point") << u".5杯"_s << 0.5 << u"杯"_s;
    QTest::newRow("fraction") << u"1/2个"_s << 0.5 << u"个"_s;
    QTest::newRow("fraction slash") << u"3⁄4杯"_s << 0.75 << u"杯"_s;
    // A zero denominator gives a count of 0 that is still set, not infinity and not an unset
    // count.
    QTest::newRow("zero denominator") << u"1/0个"_s << 0.0 << u"个"_s;
    // The comma is no decimal point here: the count stops at 1, yet the unit after the second
    // number is still found.
    QTest::newRow("decimal comma") << u"1,5kg"_s << 1.0 << u"kg"_s;
    // Without a unit the range is not averaged: the first number, 2, is the count, where "2-3个"
    // gives 2.5.
    QTest::newRow("range without unit") << u"2-3"_s << 2.0 << kUnset;
    QTest::newRow("number only") << u"5"_s << 5.0 << kUnset;
    QTest::newRow("parenthesis cut") << u"200g（约2个）"_s << 200.0 << u"g"_s;
    QTest::newRow("ascii parenthesis cut") << u"200g(2个)"_s << 200.0 << u"g"_s;
    // A leading 约 leaves both parts unset, while 左右 after the amount is dropped and the count
    // kept.
    QTest::newRow("about prefix") << u"约200g"_s << none << kUnset;
    QTest::newRow("words only") << u"适量"_s << none << kUnset;
    QTest::newRow("empty") << u""_s << none << kUnset;
    QTest::newRow("unit case kept") << u"1KG"_s << 1.0 << u"KG"_s;
    // The whole part is added to the fraction, 1 + 1/2 = 1.5, and the space before the unit stays
    // in the unit.
    QTest::newRow("mixed number") << u"1 1/2 杯"_s << 1.5 << u" 杯"_s;
    QTest::newRow("mixed number, fraction slash") << u"2 3⁄4杯"_s << 2.75 << u"杯"_s;
    QTest::newRow("two numbers are no mixed number") << u"1 2个"_s << 1.0 << u"个"_s;
  }
  void decode() {
    QFETCH(QString, text);
    QFETCH(double, count);
    QFETCH(QString, unit);
    const auto p = ProportionInfo::decode(text);
    QCOMPARE(p.proportion, text);
    if (qIsNaN(count)) {
      QVERIFY(!p.count);
    } else {
      // QVERIFY leaves the function when it fails, so the dereference below is not reached with an
      // unset count.
      QVERIFY(p.count);
      QCOMPARE(*p.count, count);
    }
    QCOMPARE(show(p.unit), unit);
  }

  void merge_data() {
    QTest::addColumn<QString>("a");
    QTest::addColumn<QString>("b");
    QTest::addColumn<bool>("merged");
    QTest::addColumn<double>("count");
    QTest::addColumn<QString>("unit");
    QTest::newRow("kg and g") << u"1kg"_s << u"500g"_s << true << 1.5 << u"kg"_s;
    // The sum is in the first amount's unit: 1斤 is 500 g, so 500 + 500 = 1000 g.
    QTest::newRow("g and jin") << u"500g"_s << u"1斤"_s << true << 1000.0 << u"g"_s;
    QTest::newRow("ml and g share a base") << u"100ml"_s << u"100g"_s << true << 200.0 << u"ml"_s;
    // Unit lookup is case-sensitive: "Kg" has no entry, and as free text it differs from "kg", so
    // nothing is added.
    QTest::newRow("unit not in table") << u"1Kg"_s << u"1kg"_s << false << 1.0 << u"Kg"_s;
    QTest::newRow("same free unit") << u"2个"_s << u"3个"_s << true << 5.0 << u"个"_s;
    QTest::newRow("both without unit") << u"2"_s << u"3"_s << true << 5.0 << kUnset;
    QTest::newRow("one without unit") << u"2"_s << u"3g"_s << false << 2.0 << kUnset;
    QTest::newRow("no count") << u"适量"_s << u"3g"_s << false << qQNaN() << kUnset;
    QTest::newRow("other without count") << u"3g"_s << u"少许"_s << false << 3.0 << u"g"_s;
    QTest::newRow("litre and ml") << u"1L"_s << u"250毫升"_s << true << 1.25 << u"L"_s;
  }
  // A refused merge must leave the first amount's count and unit as decoded, which is why both are
  // compared in the false rows too.
  void merge() {
    QFETCH(QString, a);
    QFETCH(QString, b);
    QFETCH(bool, merged);
    QFETCH(double, count);
    QFETCH(QString, unit);
    auto p = ProportionInfo::decode(a);
    QCOMPARE(p.merge(ProportionInfo::decode(b)), merged);
    if (qIsNaN(count))
      QVERIFY(!p.count);
    else
      QCOMPARE(*p.count, count);
    QCOMPARE(show(p.unit), unit);
    QCOMPARE(p.proportion, a);  // the written text stays
  }

  void conversionAndTexts() {
    const auto r = combinedWeight({1.0, u"lb"_s}, {1.0, u"oz"_s});
    QVERIFY(r);
    // The result is the second amount alone in the first one's unit: 1 oz is 1/16 lb, so 0.0625
    // and not the sum 1.0625.
    QCOMPARE(*r->count, 0.0625);
    QCOMPARE(*r->unit, u"lb"_s);
    QCOMPARE(getUnitInfo(u"グラム"_s)->factor, 1.0);
    QVERIFY(!getUnitInfo(u"Kg"_s));

    // Text is rounded to one decimal and a zero decimal is dropped, so 2.96 becomes 3.0 and then
    // "3".
    QCOMPARE(ProportionInfo::_doubleToShowText(2.04), u"2"_s);
    QCOMPARE(ProportionInfo::_doubleToShowText(2.96), u"3"_s);
    QCOMPARE(ProportionInfo::_doubleToShowText(1.46), u"1.5"_s);
    // Past the 64-bit range the number is written out, never wrapped.
    QCOMPARE(ProportionInfo::_doubleToShowText(1e21), u"1000000000000000000000"_s);
    QCOMPARE(ProportionInfo::_doubleToShowText(-1e21), u"-1000000000000000000000"_s);
    // The 21 nines have no exact double; the nearest is 1e21, hence the rounded-up text.
    QCOMPARE(ProportionInfo::_doubleToShowText(ProportionInfo::decode(u"999999999999999999999个"_s).count.value()),
             u"1000000000000000000000"_s);
    QCOMPARE(ProportionInfo::_meanNumberText(u"1 2 6"_s), 3.0);
    QCOMPARE(ProportionInfo::_meanNumberText(u"none"_s), 0.0);
    QCOMPARE(ProportionInfo::decode(u"200g"_s).toString(), u"ProportionInfo{count: 200.0, unit: g}"_s);
    QCOMPARE(ProportionInfo::decode(u"适量"_s).toString(), u"ProportionInfo{count: null, unit: null}"_s);
  }
};

QTEST_MAIN(TestAmounts)
#include "tst_amounts.moc"
