/*
 * Tests how a recipe's food list shares its width between name and amount, and how text is
 * measured. The layout tests pass tenPerChar as the measuring function, so the expected widths can
 * be worked out by hand and do not depend on installed fonts. The measuring test uses a real font
 * instead and therefore mostly compares results with each other.
 */
#include "view/recipe_utils.h"

#include <QGuiApplication>
#include <QtTest>

using namespace Qt::StringLiterals;

namespace {
// 10 logical pixels per character, whatever the font.
double tenPerChar(const QString& text, const QFont&) { return 10.0 * static_cast<double>(text.size()); }
}  // namespace

// Every layout row assumes a total width of 200, so 100 is the limit that decides the case.
class TestRecipeLayout : public QObject {
  Q_OBJECT

private Q_SLOTS:
  void amountWidth_data() {
    QTest::addColumn<QString>("name");
    QTest::addColumn<QString>("amount");
    QTest::addColumn<double>("expected");
    // width 200, half 100; widths are 10 per character + 24.
    QTest::newRow("long name, short amount") << u"很长很长很长很长很长"_s << u"2个"_s << 44.0;
    // The name needs 10 + 24 = 34 and the amount 110 + 24 = 134. Only the amount exceeds half, so
    // it gets what the name leaves: 200 - 34 = 166.
    QTest::newRow("short name, long amount") << u"盐"_s << u"1000000000g"_s << 166.0;
    // With 124 and 134 both sides exceed half, so the width is split evenly, as it is when both
    // fit.
    QTest::newRow("both long") << u"很长很长很长很长很长"_s << u"1000000000g"_s << 100.0;
    QTest::newRow("both short") << u"盐"_s << u"2g"_s << 100.0;
    QTest::newRow("empty name counts 24") << u""_s << u"1000000000g"_s << 176.0;
  }
  void amountWidth() {
    QFETCH(QString, name);
    QFETCH(QString, amount);
    QFETCH(double, expected);
    QCOMPARE(recipe_utils::getFoodListProportionMaxWidth(name, amount, {}, {}, 200, tenPerChar), expected);
  }

  void singleLine_data() {
    QTest::addColumn<QString>("name1");
    QTest::addColumn<QString>("amount1");
    QTest::addColumn<bool>("withButton");
    QTest::addColumn<bool>("isCheckBox");
    QTest::addColumn<bool>("single");
    // width 200; line 2 is "盐" "2g": 24+10+16+20 = 70.
    QTest::newRow("both fit in half") << u"鸡蛋"_s << u"2个"_s << false << false << false;  // 24+20+16+20 = 80
    // 24 + 60 + 16 + 20 = 120 is over 100, so the food takes a line of its own.
    QTest::newRow("first needs more than half") << u"很长很长很长"_s << u"2个"_s << false << false << true;  // 120
    QTest::newRow("button pushes over") << u"鸡蛋鸡"_s << u"2个"_s << true << false << true;                 // 90+16
    QTest::newRow("check box pushes over") << u"鸡蛋"_s << u"2个"_s << false << true << true;                // 80+48
    // An empty amount also drops the gap of 16, leaving 24 + 20.
    QTest::newRow("no amount") << u"鸡蛋"_s << u""_s << false << false << false;                             // 44
  }
  void singleLine() {
    QFETCH(QString, name1);
    QFETCH(QString, amount1);
    QFETCH(bool, withButton);
    QFETCH(bool, isCheckBox);
    QFETCH(bool, single);
    QCOMPARE(recipe_utils::isSingleLineFood(name1, amount1, u"盐"_s, u"2g"_s, withButton, 200, {}, {}, isCheckBox,
                                            tenPerChar),
             single);
  }

  void measuring() {
    QFont font;
    font.setPixelSize(20);
    QCOMPARE(recipe_utils::boundingTextSize(u""_s, font), QSizeF(0, 0));
    const QSizeF one = recipe_utils::boundingTextSize(u"番茄"_s, font);
    QVERIFY(one.width() > 0 && one.height() > 0);
    const QSizeF two = recipe_utils::boundingTextSize(u"番茄\n番茄"_s, font);
    // The width is that of the widest line, so a repeated line adds height only.
    QCOMPARE(two.width(), one.width());
    QVERIFY(two.height() > one.height());
    QCOMPARE(recipe_utils::boundingTextSize(u"番茄"_s, font, 2.0).width(), one.width() * 2);
    // At most 29 lines are laid out.
    const QString many = QString(u"1\n"_s).repeated(40);
    // Forty repeats exceed the limit; 28 line breaks plus a last "1" make exactly 29 lines, so
    // both sizes must agree.
    QCOMPARE(recipe_utils::boundingTextSize(many, font),
             recipe_utils::boundingTextSize(QString(u"1\n"_s).repeated(28) + u"1"_s, font));
    QVERIFY(recipe_utils::digitLineHeight(font) > 0);
  }
};

QTEST_MAIN(TestRecipeLayout)
#include "tst_recipe_layout.moc"
