// The amount factor sheet, its pick of one line with the new-amount sheet, and the portion
// dialog: what each reads, refuses and hands back, and the openers over a fake dialog host.

#include "main_shell_fakes.h"
#include "qml_page_harness.h"
#include "run_task.h"

#include "view/kit/dialog_kit.h"
#include "view/popup/adjust_food_dialog.h"

#include <QTest>

using namespace Qt::StringLiterals;

namespace {
// The flag given first marks a section heading. A heading has no amount at all, while a line may
// hold one with or without a number, and the pick button tests depend on that difference.
FoodInfo heading(const QString& name) { return FoodInfo(true, name, std::nullopt); }
FoodInfo line(const QString& name, const QString& amount) { return FoodInfo(false, name, amount); }

// Flattens a sheet result into one comparable string, such as "val ×1.5". A result that holds no
// choice becomes "none", and a choice without text shows "-", so the data tables can state every
// outcome as plain text.
QString describe(const QVariant& result) {
  const auto info = adjust_food::fromResult(result);
  if (!info) return u"none"_s;
  // Indexed by the numeric value of the activity, so the order here must follow the enum. A new or
  // moved enumerator would print the wrong word or read past the end.
  const char* names[] = {"clear", "def", "val"};
  return QString::fromLatin1(names[int(info->activity)]) + u" "_s + info->peopleText.value_or(u"-"_s);
}

// Lets the detached pick steps run until the host holds `routes` routes.
bool waitForRoutes(const FakeDialogHost& host, qsizetype routes) {
  // Spins the event loop while waiting, which lets the queued steps run, and returns false after
  // 2000 ms. The exact match works both when sheets open and when they close.
  return QTest::qWaitFor([&] { return host.routes.size() == routes; }, 2000);
}
}  // namespace

// Qt Test runs each private slot, and a slot ending in _data first fills the table for its
// namesake, which then runs once per row. QFETCH looks columns up by name and type, so both must
// match the addColumn calls. The class has no fields: each test builds its own logic objects and
// shares nothing with the others.
class TestAdjustFoodDialogs : public QObject {
  Q_OBJECT
private Q_SLOTS:
  void factorSheetOpensWithTheCurrentFactor_data() {
    QTest::addColumn<QVariant>("factor");
    QTest::addColumn<bool>("multiply");
    QTest::addColumn<QString>("text");
    QTest::addColumn<int>("operation");
    QTest::addColumn<bool>("reset");
    QTest::newRow("none") << QVariant() << true << QString() << 0 << false;
    // Division keeps the factor as given: the field shows 2 with operation 1, not 0.5 with
    // operation 0.
    QTest::newRow("divides by 2") << QVariant(2.0) << false << u"2"_s << 1 << true;
    QTest::newRow("1.5") << QVariant(1.5) << true << u"1.5"_s << 0 << true;
    // The field shows one decimal, so 2.26 appears as 2.3.
    QTest::newRow("one decimal") << QVariant(2.26) << true << u"2.3"_s << 0 << true;
  }
  void factorSheetOpensWithTheCurrentFactor() {
    QFETCH(QVariant, factor);
    QFETCH(bool, multiply);
    // An invalid QVariant stands for no factor. Converting it directly would give 0, which is a
    // different input from an absent factor.
    const std::optional<double> given = factor.isValid() ? std::optional<double>(factor.toDouble()) : std::nullopt;
    AdJustFoodCoefficientLogic logic(given, multiply, {});
    QFETCH(QString, text);
    QCOMPARE(logic.text(), text);
    QFETCH(int, operation);
    QCOMPARE(logic.operation(), operation);
    QFETCH(bool, reset);
    QCOMPARE(logic.showReset(), reset);
  }

  // What is typed, the operation and the default box, and what "确定" gives.
  void factorSheetConfirms_data() {
    QTest::addColumn<QString>("typed");
    QTest::addColumn<int>("operation");
    QTest::addColumn<bool>("isDefault");
    QTest::addColumn<QString>("field");
    QTest::addColumn<QString>("result");
    QTest::addColumn<QString>("error");
    QTest::newRow("full-width stop") << u"1。5"_s << 0 << false << u"1.5"_s << u"val ×1.5"_s << QString();
    // The full-width comma becomes an ASCII one but not a stop, so the text handed back is "×1,5"
    // with a decimal comma.
    QTest::newRow("full-width comma kept") << u"1，5"_s << 0 << false << u"1,5"_s << u"val ×1,5"_s << QString();
    QTest::newRow("default") << u"2"_s << 0 << true << u"2"_s << u"def ×2"_s << QString();
    QTest::newRow("divides") << u"3"_s << 1 << false << u"3"_s << u"val ÷3"_s << QString();
    QTest::newRow("six characters pass") << u"1.2345"_s << 0 << false << u"1.2345"_s << u"val ×1.2345"_s << QString();
    // A factor 0 with the default box would rewrite every amount to 0 for good.
    QTest::newRow("zero") << u"0"_s << 0 << true << u"0"_s << u"none"_s << u"数量必须大于0"_s;
    QTest::newRow("negative") << u"-2"_s << 0 << false << u"-2"_s << u"none"_s << u"数量必须大于0"_s;
    // QString's number parsing accepts "inf", so a successful parse alone is not enough. It is
    // reported as not a number, unlike 0 and -2, which fail for not being above 0.
    QTest::newRow("infinite") << u"inf"_s << 0 << false << u"inf"_s << u"none"_s << u"输入内容不是数字"_s;
    QTest::newRow("letters") << u"abc"_s << 0 << false << u"abc"_s << u"none"_s << u"输入内容不是数字"_s;
    QTest::newRow("empty") << QString() << 0 << false << QString() << u"none"_s << u"输入内容不是数字"_s;
  }
  void factorSheetConfirms() {
    QFETCH(QString, typed);
    AdJustFoodCoefficientLogic logic(std::nullopt, true, {});
    logic.setText(typed);
    QFETCH(int, operation);
    logic.setOperation(operation);
    QFETCH(bool, isDefault);
    logic.setIsDefault(isDefault);
    QFETCH(QString, field);
    // Checked before confirming, because the replacement of full-width characters already happens
    // in setText.
    QCOMPARE(logic.text(), field);
    QFETCH(QString, result);
    // Confirming comes before the error check, since it is the call that sets the error for
    // refused input.
    QCOMPARE(describe(logic.confirm()), result);
    QFETCH(QString, error);
    QCOMPARE(logic.errorText(), error);
    // Typing again clears the error.
    logic.setText(u"2"_s);
    QCOMPARE(logic.errorText(), QString());
  }

  void resetDropsTheFactor() {
    AdJustFoodCoefficientLogic logic(2.0, true, {});
    QCOMPARE(describe(logic.reset()), u"clear -"_s);
  }

  void pickButtonNeedsALineWithANumber_data() {
    QTest::addColumn<QList<FoodInfo>>("lines");
    QTest::addColumn<bool>("shown");
    QTest::newRow("nothing") << QList<FoodInfo>{} << false;
    // A numbered line alone is not enough: of these rows, only the one with both a heading and a
    // numbered line shows the button.
    QTest::newRow("one line with a number, no heading") << QList<FoodInfo>{line(u"盐"_s, u"5g"_s)} << false;
    QTest::newRow("no line with a number")
        << QList<FoodInfo>{heading(u"食材"_s), line(u"盐"_s, u"适量"_s), line(u"糖"_s, u"少许"_s)} << false;
    QTest::newRow("heading and a line with a number")
        << QList<FoodInfo>{heading(u"食材"_s), line(u"盐"_s, u"5g"_s), line(u"糖"_s, u"少许"_s)} << true;
  }
  void pickButtonNeedsALineWithANumber() {
    QFETCH(QList<FoodInfo>, lines);
    AdJustFoodCoefficientLogic logic(std::nullopt, true, lines);
    QFETCH(bool, shown);
    QCOMPARE(logic.showPick(), shown);
  }

  void newAmountGivesTheFactor_data() {
    QTest::addColumn<QString>("written");
    QTest::addColumn<QString>("typed");
    QTest::addColumn<QString>("factor");
    // 300 / 200 = 1.5, written with two decimals as ×1.50, while the whole factor 3 in the next
    // row has none.
    QTest::newRow("200 g to 300") << u"200g"_s << u"300"_s << u"×1.50"_s;
    // Nothing can be divided by a written amount of 0, so the new amount itself becomes the
    // factor.
    QTest::newRow("count 0 to 3") << u"0个"_s << u"3"_s << u"×3"_s;
    QTest::newRow("a third") << u"3个"_s << u"1"_s << u"×0.33"_s;
    QTest::newRow("decimal comma") << u"2个"_s << u"1,5"_s << u"×0.75"_s;
    QTest::newRow("no number written") << u"适量"_s << u"3"_s << u"none"_s;
    QTest::newRow("letters") << u"200g"_s << u"abc"_s << u"none"_s;
    QTest::newRow("new amount 0") << u"200g"_s << u"0"_s << u"none"_s;
    QTest::newRow("new amount below 0") << u"200g"_s << u"-1"_s << u"none"_s;
  }
  void newAmountGivesTheFactor() {
    QFETCH(QString, written);
    AdjustFoodPopupLogic logic(line(u"面粉"_s, written));
    QFETCH(QString, typed);
    logic.setText(typed);
    const QVariant given = logic.done();
    QFETCH(QString, factor);
    // Validity is tested first, because an invalid QVariant converts to 0 and would be formatted
    // as if it were a factor.
    QCOMPARE(given.isValid() ? adjust_food::pickFactorText(given.toDouble()) : u"none"_s, factor);
  }

  void newAmountErrorWhileTyping() {
    AdjustFoodPopupLogic logic(line(u"面粉"_s, u"200g"_s));
    // The unit is what follows the number in the written amount, so "200g" gives "g".
    QCOMPARE(logic.unit(), u"g"_s);
    logic.setText(u"x"_s);
    QCOMPARE(logic.errorText(), u"只支持数字"_s);
    logic.setText(u"3"_s);
    QCOMPARE(logic.errorText(), QString());
    logic.setText(u"0"_s);
    // Zero gets the same message as letters here, whereas the factor sheet has a separate one for
    // it.
    QCOMPARE(logic.errorText(), u"只支持数字"_s);
    logic.setText(QString());
    // An emptied field shows no error while typing, though confirming an empty factor sheet is
    // refused.
    QCOMPARE(logic.errorText(), QString());
  }

  void portionDialogReads_data() {
    QTest::addColumn<QString>("typed");
    QTest::addColumn<QVariant>("portions");
    QTest::addColumn<QString>("error");
    QTest::newRow("decimal comma") << u"1,5"_s << QVariant(1.5) << QString();
    QTest::newRow("six characters") << u"1.2500"_s << QVariant(1.25) << QString();
    // Unlike the factor sheet, a full-width comma is not replaced.
    QTest::newRow("full-width comma") << u"1，5"_s << QVariant() << u"输入内容不是数字"_s;
    QTest::newRow("zero") << u"0"_s << QVariant() << u"数量必须大于0"_s;
    QTest::newRow("negative") << u"-1"_s << QVariant() << u"数量必须大于0"_s;
    QTest::newRow("not finite") << u"nan"_s << QVariant() << u"输入内容不是数字"_s;
  }
  void portionDialogReads() {
    AdJustPlanWeightLogic logic;
    QFETCH(QString, typed);
    logic.setText(typed);
    QFETCH(QVariant, portions);
    // Refused input gives an invalid QVariant, so the rows with an error compare against an empty
    // one.
    QCOMPARE(logic.confirm(), portions);
    QFETCH(QString, error);
    QCOMPARE(logic.errorText(), error);
  }

  // The opener hands back what the sheet closed with; any other close gives none.
  void openersCompleteWithTheSheetsResult() {
    QmlPageHarness env;
    FakeDialogHost host;
    // The kit is given the host's address, so the host is declared first and destroyed after it.
    DialogKit kit(nullptr);
    kit.setHost(&host);
    {
      auto shown = showAdJustFoodCoefficient(&kit, std::nullopt, true, {});
      // The route is there before the task is run to its end, so the opener shows the sheet at
      // once and the test can close it first.
      QCOMPARE(host.routes.size(), 1);
      host.back(adjust_food::toResult({AdjustFoodActivity::def, u"×2"_s}));
      const auto result = runTask(std::move(shown));
      QVERIFY(result);
      QCOMPARE(int(result->activity), int(AdjustFoodActivity::def));
      QCOMPARE(result->peopleText, std::optional<QString>(u"×2"_s));
    }
    {
      auto shown = showAdJustFoodCoefficient(&kit, 2.0, true, {});
      host.back();
      QVERIFY(!runTask(std::move(shown)));
    }
    {
      auto shown = showAdJustPlanWeight(&kit);
      host.back(1.5);
      QCOMPARE(runTask(std::move(shown)), std::optional<double>(1.5));
    }
    {
      auto shown = showAdJustPlanWeight(&kit);
      host.back();
      // Closing without a value gives an empty optional, which stays distinct from a portion count
      // of 0.
      QCOMPARE(runTask(std::move(shown)), std::optional<double>());
    }
  }

  // "🥕": a line's new amount closes the pick sheet and the factor sheet with ×factor; a
  // new-amount sheet left without a number leaves the pick sheet open for another line.
  void pickClosesBothSheets() {
    QmlPageHarness env;
    FakeDialogHost host;
    DialogKit kit(nullptr);
    kit.setHost(&host);
    const QList<FoodInfo> lines{heading(u"食材"_s), line(u"面粉"_s, u"200g"_s), line(u"盐"_s, u"适量"_s)};
    auto shown = showAdJustFoodCoefficient(&kit, std::nullopt, true, lines);
    // The sheet's logic is reachable only through the properties of the pushed route. The cast
    // gives null if a key is missing or holds another type, hence the check before use.
    auto* logic = qobject_cast<AdJustFoodCoefficientLogic*>(qvariant_cast<QObject*>(
        host.routes.constLast().route.properties.value(u"childProperties"_s).toMap().value(u"logic"_s)));
    QVERIFY(logic);
    // Two of the three given entries are offered, so positions in the pick list need not match
    // those in the original list.
    QCOMPARE(logic->pickLines().size(), 2);
    logic->openPick();
    QVERIFY(waitForRoutes(host, 2));
    logic->pickLine(1);
    QVERIFY(waitForRoutes(host, 3));
    host.back();  // the new-amount sheet left without a number
    // Only the new-amount sheet has gone. Waiting for this count before picking again keeps the
    // second attempt from overlapping the first.
    QVERIFY(waitForRoutes(host, 2));
    logic->pickLine(1);
    QVERIFY(waitForRoutes(host, 3));
    host.back(1.5);
    // One value unwinds all three routes: the new-amount sheet returns 1.5, then the pick sheet
    // and the factor sheet close without another call from the test.
    QVERIFY(waitForRoutes(host, 0));
    // The picked factor arrives as a plain value, not as the default, with the two-decimal text.
    // Wrapping it with toResult again lets describe read it.
    QCOMPARE(describe(adjust_food::toResult(*runTask(std::move(shown)))), u"val ×1.50"_s);
  }
};

// Generates the main function that runs the slots. The moc include after it is needed because a
// class with Q_OBJECT is defined in a .cpp.
QTEST_MAIN(TestAdjustFoodDialogs)
#include "tst_adjust_food_dialogs.moc"
