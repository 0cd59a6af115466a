/*
 * Tests the scaling of amounts inside recipe text, together with the fraction arithmetic and
 * number formatting around it. The scale table feeds whole texts to AmountScaler and expects
 * everything but the amounts to stay as written. The later tests check Fraction, the lenient
 * number parser and the display formats directly, where rounding and absent results are easier to
 * pin down.
 */
#include "base/util/amount_scaler.h"
#include "base/util/math_util.h"
#include "base/util/number_util.h"
#include "base/util/string_scaler.h"

#include <QtTest>

#include <limits>

using namespace Qt::StringLiterals;

// Expected texts are compared exactly, so a change in rounding or in the choice between glyph and
// decimal shows up here.
class TestScaling : public QObject {
  Q_OBJECT

private Q_SLOTS:
  void scale_data() {
    QTest::addColumn<QString>("text");
    QTest::addColumn<bool>("multiply");
    QTest::addColumn<double>("factor");
    QTest::addColumn<QString>("expected");
    // Glyphs stay glyphs where the remainder is a table entry as computed.
    QTest::newRow("half x3") << u"½杯"_s << true << 3.0 << u"1½杯"_s;
    QTest::newRow("half x2") << u"½杯"_s << true << 2.0 << u"1杯"_s;
    // 1/4 * 2 gives 2/4, which is not reduced to 1/2. The glyph lookup finds no 2/4, so the
    // decimal 0.5 is written.
    QTest::newRow("quarter x2 not reduced") << u"¼杯"_s << true << 2.0 << u"0.5杯"_s;
    QTest::newRow("third x2") << u"⅓"_s << true << 2.0 << u"⅔"_s;
    // 3/4 * 3/2 = 9/8, which is one whole and a remainder of 1/8, hence the glyph.
    QTest::newRow("three quarters x1.5") << u"¾"_s << true << 1.5 << u"1⅛"_s;
    QTest::newRow("half /2") << u"½"_s << false << 2.0 << u"¼"_s;
    QTest::newRow("one and a half x2") << u"1½杯"_s << true << 2.0 << u"3杯"_s;
    QTest::newRow("one and a half x3") << u"1½杯"_s << true << 3.0 << u"4½杯"_s;
    QTest::newRow("two and a third x3") << u"2⅓"_s << true << 3.0 << u"7"_s;
    // Written fractions become decimals.
    QTest::newRow("slash fraction") << u"1/2勺"_s << true << 2.0 << u"1勺"_s;
    QTest::newRow("fraction slash") << u"1⁄2勺"_s << true << 2.0 << u"1勺"_s;
    QTest::newRow("third no glyph") << u"1/3"_s << true << 2.0 << u"0.67"_s;
    // A zero denominator has no value, so the text stays as it is.
    QTest::newRow("zero denominator kept") << u"1/0勺"_s << true << 2.0 << u"1/0勺"_s;
    // Plain numbers.
    QTest::newRow("range divided") << u"3-4个"_s << false << 2.0 << u"1.5-2个"_s;
    QTest::newRow("decimal comma") << u"1,5 kg"_s << true << 2.0 << u"3 kg"_s;
    QTest::newRow("decimal x1.5") << u"1.5kg"_s << true << 1.5 << u"2.25kg"_s;
    QTest::newRow("thirds rounded") << u"2个"_s << false << 3.0 << u"0.67个"_s;
    QTest::newRow("words only") << u"适量"_s << true << 3.0 << u"适量"_s;
    // The full-width comma separates two amounts and is not read as a decimal comma.
    QTest::newRow("several amounts") << u"鸡蛋2个，面粉100g"_s << true << 2.0 << u"鸡蛋4个，面粉200g"_s;
    // Factors that do not scale.
    QTest::newRow("factor 1") << u"1,5"_s << true << 1.0 << u"1,5"_s;
    QTest::newRow("factor 1 divide") << u"1/2"_s << false << 1.0 << u"1/2"_s;
    QTest::newRow("factor 0 divide") << u"1,5"_s << false << 0.0 << u"1,5"_s;
    // Multiplying by 0 does not scale to zero: the values stay, but they are written anew, so 1,5
    // becomes 1.5 and 1/2 becomes 0.5. Negative and NaN factors below act the same way.
    QTest::newRow("factor 0 multiply rewrites") << u"1,5 与 1/2"_s << true << 0.0 << u"1.5 与 0.5"_s;
    QTest::newRow("negative factor") << u"1,5"_s << true << -2.0 << u"1.5"_s;
    QTest::newRow("NaN factor") << u"1/2"_s << false << qQNaN() << u"0.5"_s;
    QTest::newRow("glyph kept at factor 0") << u"½"_s << true << 0.0 << u"½"_s;
    // Rounding: two decimals, halves away from zero.
    QTest::newRow("half rounds up") << u"0.125"_s << true << 0.0 << u"0.13"_s;
    QTest::newRow("eighth via fraction") << u"1/8"_s << true << 0.0 << u"0.13"_s;
    QTest::newRow("small rounds to zero") << u"0.004"_s << true << 0.0 << u"0"_s;
    // Amounts beyond 64-bit fractions fall back to floating point.
    QTest::newRow("19 digits") << u"1234567890123456789g"_s << true << 2.0 << u"2469135780246913536g"_s;
    QTest::newRow("20 digits") << u"99999999999999999999g"_s << true << 1.0 / 3.0 << u"33333333333333331968g"_s;
    // Dividing by 1/3 gives 2.7e19, above the 64-bit limit of about 9.22e18, although the amount
    // itself fits.
    QTest::newRow("19 digits divided by a fraction")
        << u"9000000000000000000"_s << false << 1.0 / 3.0 << u"27000000000000000000"_s;
    // Large results are written with all their digits, never with an exponent.
    QTest::newRow("huge factor") << u"3"_s << true << 1e30 << u"3000000000000000341128851226624"_s;
  }
  void scale() {
    QFETCH(QString, text);
    QFETCH(bool, multiply);
    QFETCH(double, factor);
    QFETCH(QString, expected);
    QCOMPARE(AmountScaler::proportionReplaceAllMapped(text, multiply, factor), expected);
  }

  void fractions() {
    QCOMPARE(Fraction::fromDouble(0.5), (Fraction{1, 2}));
    // Twelve decimals are close enough to be taken as 1/3; an exact conversion would give a huge
    // denominator.
    QCOMPARE(Fraction::fromDouble(0.333333333333), (Fraction{1, 3}));
    QCOMPARE(Fraction::fromDouble(0.666666666667), (Fraction{2, 3}));
    QCOMPARE(Fraction::fromDouble(0), (Fraction{0, 1}));
    QVERIFY(!Fraction::fromDouble(-1));
    QVERIFY(!Fraction::fromDouble(qQNaN()));
    // 1e19 lies beyond the qint64 range, so there is no fraction, as with negative numbers and
    // NaN.
    QVERIFY(!Fraction::fromDouble(1e19));
    // This is 2^62. Times 2 it is 2^63, one more than qint64 holds, so multiply must return
    // nothing instead of wrapping round.
    const Fraction big{std::numeric_limits<qint64>::max() / 2 + 1, 1};
    QVERIFY(!big.multiply({2, 1}));
    // The result stays 2^62 over 2, since multiply does not reduce.
    QCOMPARE(big.multiply({1, 2}), (Fraction{big.numerator, 2}));
    QVERIFY(!(Fraction{1, 2}.divide({0, 1})));
    QCOMPARE((Fraction{7, 3}).remainder(), (Fraction{1, 3}));
  }

  void numberTexts_data() {
    QTest::addColumn<QString>("text");
    QTest::addColumn<double>("parsed");  // NaN: none
    QTest::newRow("comma") << u"1,5"_s << 1.5;
    QTest::newRow("blank around") << u" 2.5 "_s << 2.5;
    QTest::newRow("exponent") << u"1e3"_s << 1000.0;
    QTest::newRow("negative") << u"-3"_s << -3.0;
    QTest::newRow("letters") << u"abc"_s << qQNaN();
    QTest::newRow("empty") << u""_s << qQNaN();
    // Many parsers accept this word as a number, but an amount has to be finite.
    QTest::newRow("infinity word") << u"inf"_s << qQNaN();
    QTest::newRow("two points") << u"1,5.2"_s << qQNaN();
  }
  void numberTexts() {
    QFETCH(QString, text);
    QFETCH(double, parsed);
    const auto v = NumberUtil::doubleTryParse(text);
    // NaN marks rows without a result. It has to be tested with qIsNaN because NaN never equals
    // itself.
    if (qIsNaN(parsed))
      QVERIFY(!v);
    else
      QCOMPARE(*v, parsed);
  }

  void captions() {
    QCOMPARE(NumberUtil::doubleToShowText2(2.0), u"2"_s);
    // Two decimals are always shown once there is a fraction, so 2.5 becomes "2.50".
    QCOMPARE(NumberUtil::doubleToShowText2(2.5), u"2.50"_s);
    // Rounding comes before the check for a whole number: 2.999 rounds to 3.00 and so loses its
    // decimals.
    QCOMPARE(NumberUtil::doubleToShowText2(2.999), u"3"_s);
    QCOMPARE(math_util::showTextMax1(2.0), u"2"_s);
    QCOMPARE(math_util::showTextMax1(2.26), u"2.3"_s);
    QCOMPARE(math_util::indexList(3), (QList<int>{0, 1, 2}));
    QCOMPARE(math_util::indexList(0), QList<int>{});
    QCOMPARE(NumberUtil::doubleToString(2.0), u"2.0"_s);
    // Written with enough digits to read back as the same double.
    QCOMPARE(NumberUtil::doubleToString(1.0 / 3.0), u"0.3333333333333333"_s);
    QCOMPARE(StringScaler::roundedText(2.0), u"2"_s);
    QCOMPARE(StringScaler::roundedText(2.5), u"2.5"_s);
    // All eight digits before the point must survive, which a default of six significant digits
    // would not allow.
    QCOMPARE(StringScaler::roundedText(12345678.255), u"12345678.26"_s);
  }
};

QTEST_MAIN(TestScaling)
#include "tst_scaling.moc"
