// The editor's delayed save on a clock moved by hand: bursts of marks become one write of
// every field they touched, 300 ms after the last mark.

#include "fake_edit_recipe_ports.h"

#include <QTest>

using Field = RecipeFieldUpdateType;

namespace {

struct Scheduled {
  std::shared_ptr<FakeSaveClock::Shared> clock = std::make_shared<FakeSaveClock::Shared>();
  QList<QList<Field>> saves;
  EditSaveScheduler scheduler{std::make_unique<FakeSaveClock>(clock), [this](QList<Field> f) { saves << f; }};
  void advance(qint64 ms) { advanceClock(*clock, ms); }
};

}  // namespace

class TestEditSaveScheduler : public QObject {
  Q_OBJECT

private Q_SLOTS:
  void tenKeystrokesMakeOneSave() {
    Scheduled s;
    for (int i = 0; i < 10; ++i) {
      s.scheduler.mark(Field::recipeName);
      s.advance(299);
    }
    QVERIFY(s.saves.isEmpty());
    s.advance(1);
    QCOMPARE(s.saves, (QList<QList<Field>>{{Field::recipeName}}));
    s.advance(10000);
    QCOMPARE(s.saves.size(), 1);
  }

  void aBurstCarriesEveryFieldOnceInOrder() {
    Scheduled s;
    s.scheduler.mark(Field::recipeName);
    s.advance(200);
    s.scheduler.mark(Field::foodList);
    s.advance(200);
    s.scheduler.mark(Field::recipeName);
    s.advance(300);
    QCOMPARE(s.saves, (QList<QList<Field>>{{Field::recipeName, Field::foodList}}));
  }

  // A mark made after a save has gone starts a save of its own.
  void aLaterMarkMakesANewSave() {
    Scheduled s;
    s.scheduler.mark(Field::stepList);
    s.advance(300);
    s.scheduler.mark(Field::originUri);
    s.advance(300);
    QCOMPARE(s.saves, (QList<QList<Field>>{{Field::stepList}, {Field::originUri}}));
  }

  void clearDropsAndFlushWrites() {
    Scheduled s;
    s.scheduler.mark(Field::recipeName);
    s.scheduler.clear();
    s.advance(1000);
    QVERIFY(s.saves.isEmpty());
    QVERIFY(!s.scheduler.waiting());

    s.scheduler.mark(Field::recipeDescription);
    s.scheduler.flush();
    QCOMPARE(s.saves, (QList<QList<Field>>{{Field::recipeDescription}}));
    QVERIFY(!s.scheduler.waiting());
    s.advance(1000);
    QCOMPARE(s.saves.size(), 1);
    // Nothing pending: a flush writes nothing.
    s.scheduler.flush();
    QCOMPARE(s.saves.size(), 1);
  }
};

QTEST_MAIN(TestEditSaveScheduler)
#include "tst_edit_save_scheduler.moc"
