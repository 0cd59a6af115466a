// The record text limits: where each bound lies and what a uid may hold.
#include "data/info/record_limits.h"
#include "data/info/recipe_info.h"
#include "data/info/tag_info.h"

#include <QTest>

using namespace Qt::StringLiterals;

// Data-driven checks of the record text limits, tried on both sides of each bound. The uid table
// runs single strings through uidRefusal, while recipeBounds builds a whole recipe with one field
// filled to a chosen length and passes it to refusal and check. The lengths come from the
// RecordLimits constants, so a changed limit moves the tests with it; what stays fixed is that the
// limit itself is accepted and one more is refused.
class TestRecordLimits : public QObject {
  Q_OBJECT

private Q_SLOTS:
  void uids_data() {
    QTest::addColumn<QString>("uid");
    QTest::addColumn<bool>("accepted");
    QTest::newRow("uuid") << u"0190aaaa-0000-7000-8000-000000000001"_s << true;
    QTest::newRow("server number") << u"10001"_s << true;
    QTest::newRow("longest") << QString(RecordLimits::kMaxUid, u'a') << true;
    QTest::newRow("too long") << QString(RecordLimits::kMaxUid + 1, u'a') << false;
    QTest::newRow("empty") << QString() << false;
    // The NUL goes in between the two letters, giving three characters, so the uid does not end or
    // begin with it.
    QTest::newRow("NUL") << u"ab"_s.insert(1, QChar(0)) << false;
    QTest::newRow("line feed") << u"a\nb"_s << false;
    QTest::newRow("DEL") << u"a\x7f"_s << false;
    QTest::newRow("C1 control") << u"a\u0085"_s << false;
    // U+2028 is a separator and U+202E in the next row a format character, so a test for control
    // characters alone would let both through.
    QTest::newRow("line separator") << u"a\u2028"_s << false;
    QTest::newRow("bidi override") << u"a\u202e"_s << false;
  }
  void uids() {
    QFETCH(QString, uid);
    QFETCH(bool, accepted);
    QCOMPARE(!RecordLimits::uidRefusal(uid).has_value(), accepted);
  }

  // Each bound takes its own length and refuses one more.
  void recipeBounds_data() {
    QTest::addColumn<int>("field");
    QTest::addColumn<int>("limit");
    // The first number selects the case in the switch of recipeBounds, so a new row needs a
    // matching case there.
    QTest::newRow("name") << 0 << int(RecordLimits::kMaxName);
    QTest::newRow("description") << 1 << int(RecordLimits::kMaxDescription);
    QTest::newRow("step") << 2 << int(RecordLimits::kMaxStepText);
    QTest::newRow("ingredient amount") << 3 << int(RecordLimits::kMaxIngredientText);
    QTest::newRow("tag") << 4 << int(RecordLimits::kMaxTagName);
    QTest::newRow("origin address") << 5 << int(RecordLimits::kMaxAddress);
    QTest::newRow("servings") << 6 << int(RecordLimits::kMaxShortText);
  }
  void recipeBounds() {
    QFETCH(int, field);
    QFETCH(int, limit);
    const auto with = [field](qsizetype size) {
      RecipeInfo r(MicroTime::fromSeconds(1), u"r"_s, MicroTime::fromSeconds(1), 1);
      // This character is one UTF-16 unit but three bytes in UTF-8, so a limit counted in bytes
      // would already refuse the first recipe.
      const QString text(size, u'汤');
      switch (field) {
      case 0: r.recipeName = text; break;
      case 1: r.recipeDescription = text; break;
      // The long text sits in the second step, so a check that looked at the first step alone
      // would miss it.
      case 2: r.stepList = QList<StepInfo>{StepInfo(std::nullopt, u"a"_s), StepInfo(std::nullopt, text)}; break;
      case 3: r.foodList = QList<FoodInfo>{FoodInfo(false, u"盐"_s, text)}; break;
      case 4: {
        TagInfo tag;
        tag.uid = u"t"_s;
        tag.tagName = text;
        r.tagList = QList<TagInfo>{tag};
        break;
      }
      case 5: r.originUri = text; break;
      case 6: r.people = text; break;
      }
      return r;
    };
    QVERIFY(!RecordLimits::refusal(with(limit)));
    const auto why = RecordLimits::refusal(with(limit + 1));
    QVERIFY(why);
    QVERIFY2(why->contains(QString::number(limit + 1)), qPrintable(*why));
    QVERIFY_THROWS_EXCEPTION(RecordLimitError, RecordLimits::check(with(limit + 1)));
  }

  void manySteps() {
    RecipeInfo r(MicroTime::fromSeconds(1), u"r"_s, MicroTime::fromSeconds(1), 1);
    // Every step holds a single letter, so only the number of steps can cause the refusal.
    r.stepList = QList<StepInfo>(RecordLimits::kMaxSteps + 1, StepInfo(std::nullopt, u"a"_s));
    QVERIFY(RecordLimits::refusal(r));
  }
};

QTEST_MAIN(TestRecordLimits)
#include "tst_record_limits.moc"
