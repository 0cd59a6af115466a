// The record and remark editor's state and result rules, and the picture slot's pick and
// delete.

#include "run_task.h"
#include "test_env.h"
#include "view/popup/edit_graphic_logic.h"
#include "view/widget/image/details_image_logic.h"
#include "view/widget/image/details_image_slot.h"

#include <QSignalSpy>
#include <QTest>

using namespace Qt::StringLiterals;

namespace {

// Answers from the preset fields and records how it was asked, so a test can check both the
// outcome and whether the picker was used at all.
class FakePicker : public IStoredImagePicker {
public:
  QStringList multi;
  // None and the empty text both act as a cancelled pick in the slot test below.
  std::optional<QString> single;
  QList<int> askedLimits;
  int singleCalls = 0;
  QCoro::Task<QStringList> getMultiImage(int limit, ImageResType) override {
    askedLimits.append(limit);
    // Keeps to the limit it is given: with three names prepared and a limit of 2, the first two
    // come back.
    co_return multi.mid(0, limit);
  }
  QCoro::Task<std::optional<QString>> getSingleImage(ImageResType) override {
    ++singleCalls;
    std::optional<QString> reply = single;  // a copy: GCC 12 moves from a member named in co_return
    co_return reply;
  }
};

ExperienceInfo record(const QString& text, const QStringList& pictures) {
  ExperienceInfo e;
  e.uid = u"e1"_s;
  e.content = text;
  e.imageUris = pictures;
  return e;
}

}  // namespace

class TestEditor : public QObject {
  Q_OBJECT

private Q_SLOTS:
  void actionLabel_data() {
    QTest::addColumn<QString>("action");
    QTest::addColumn<bool>("deletesWhenEmpty");
    QTest::addColumn<QString>("text");
    QTest::addColumn<QStringList>("images");
    QTest::addColumn<QString>("label");
    // The button reads 删除 only when three things hold together: emptying deletes, there is no text
    // and there are no pictures. Each of the next rows breaks at least one of them.
    QTest::newRow("remark emptied") << u"更新"_s << true << QString() << QStringList() << u"删除"_s;
    QTest::newRow("remark with pictures left") << u"更新"_s << true << QString() << QStringList{u"p"_s} << u"更新"_s;
    QTest::newRow("record emptied is stored, not deleted")
        << u"更新"_s << false << QString() << QStringList() << u"更新"_s;
    QTest::newRow("new record") << u"添加"_s << false << QString() << QStringList() << u"添加"_s;
  }
  void actionLabel() {
    QFETCH(QString, action);
    QFETCH(bool, deletesWhenEmpty);
    QFETCH(QString, text);
    QFETCH(QStringList, images);
    QFETCH(QString, label);
    EditGraphicLogic logic;
    logic.setActionText(action);
    logic.setDeletesWhenEmpty(deletesWhenEmpty);
    logic.setText(text);
    logic.setImages(images);
    QCOMPARE(logic.buttonText(), label);
  }

  void pictureLimit() {
    EditGraphicLogic logic;
    QStringList seven;
    for (int i = 0; i < 7; ++i) seven.append(u"local_%1.jpg"_s.arg(i));
    logic.setImages(seven);
    // Nine pictures are the most, so seven leave room for two.
    QCOMPARE(logic.pickLimit(), 2);
    QVERIFY(logic.canAdd());
    // Three more would make ten; the last is dropped and the list stops at nine.
    logic.appendImages({u"a"_s, u"b"_s, u"c"_s});
    QCOMPARE(logic.images().size(), 9);
    QVERIFY(!logic.canAdd());
    QCOMPARE(logic.pickLimit(), 0);
  }

  // Adding asks the given picker for what is left of the nine and appends its names; with
  // no picker nothing is asked.
  void addImageThroughThePicker() {
    EditGraphicLogic logic;
    logic.setImages({u"a"_s, u"b"_s, u"c"_s, u"d"_s, u"e"_s, u"f"_s, u"g"_s});
    // No picker is set yet, so the call leaves the seven pictures as they are.
    logic.addImage();
    QCOMPARE(logic.images().size(), 7);
    FakePicker picker;
    picker.multi = {u"local_x"_s, u"local_y"_s, u"local_z"_s};
    logic.setPicker(&picker);
    logic.addImage();
    QTRY_COMPARE(logic.images().size(), 9);
    // One request, for 2 pictures. The third prepared name is therefore never handed over.
    QCOMPARE(picker.askedLimits, QList<int>({2}));
    QCOMPARE(logic.images().mid(7), QStringList({u"local_x"_s, u"local_y"_s}));
  }

  // The slot's logic picks through its picker: the pick is written and told; without a
  // picker a tap does nothing.
  void detailsImagePicksThroughThePicker() {
    DetailsImageLogic logic;
    QSignalSpy edited(&logic, &DetailsImageLogic::referenceEdited);
    logic.pick();
    QCOMPARE(edited.size(), 0);
    FakePicker picker;
    picker.single = u"local_cover"_s;
    logic.setPicker(&picker);
    logic.pick();
    QTRY_COMPARE(edited.size(), 1);
    QCOMPARE(edited.at(0).at(0).toString(), u"local_cover"_s);
    QCOMPARE(logic.reference().toString(), u"local_cover"_s);
    QCOMPARE(picker.singleCalls, 1);
    // The state follows the new reference without being set by the test.
    QCOMPARE(logic.state(), int(DetailsImageState::CoverEditYes));
  }

  // The arming line is top inset + 100; exactly on it nothing changes.
  void dragToDelete() {
    EditGraphicLogic logic;
    logic.setImages({u"a"_s, u"b"_s, u"c"_s});
    logic.dragStart();
    QVERIFY(logic.dragging());
    // With an inset of 20 the line lies at 120. Above it, at 119, the drag arms; below it, at 121,
    // it disarms. On 120 the previous state is kept, so a finger resting on the line does not make
    // it flicker.
    logic.dragMove(150, 20);
    QVERIFY(!logic.armed());
    logic.dragMove(119, 20);
    QVERIFY(logic.armed());
    logic.dragMove(120, 20);  // exactly L: stays armed
    QVERIFY(logic.armed());
    logic.dragMove(121, 20);
    QVERIFY(!logic.armed());
    logic.dragMove(120, 20);  // exactly L: stays disarmed
    QVERIFY(!logic.armed());
    // Dropped while disarmed: the result is false and the picture at index 1 stays.
    QVERIFY(!logic.dragEnd(1));
    QCOMPARE(logic.images().size(), 3);

    logic.dragStart();
    logic.dragMove(10, 20);
    // Dropped while armed: index 1, the b, is removed. The drag also ends and disarms, so the next
    // one starts fresh.
    QVERIFY(logic.dragEnd(1));
    QCOMPARE(logic.images(), QStringList({u"a"_s, u"c"_s}));
    QVERIFY(!logic.dragging());
    QVERIFY(!logic.armed());
  }

  void grid() {
    QCOMPARE(EditGraphicLogic::gridWidth(1000), 400.0);
    QCOMPARE(EditGraphicLogic::gridWidth(342), 300.0);
    // Takes the page width, as gridWidth does, not the grid's. For 342 the grid is 300 wide, and
    // three cells of 96 fill 288 of it.
    QCOMPARE(EditGraphicLogic::cellSize(342), 96.0);
  }

  void recordUpdate() {
    // A fixed time passed in, so the stored update time can be compared exactly.
    const MicroTime kAt = MicroTime::fromSeconds(1709800000);
    TestEnv env;
    const ExperienceInfo stored = record(u"note"_s, {u"a"_s, u"b"_s});
    // Same text and same pictures in the same order give no result, which tells the caller that
    // there is nothing to store.
    QVERIFY(!experience_dialog::updatedExperience(stored, {u"note"_s, {u"a"_s, u"b"_s}}, kAt));
    // Swapping two pictures is a change.
    const auto swapped = experience_dialog::updatedExperience(stored, {u"note"_s, {u"b"_s, u"a"_s}}, kAt);
    QVERIFY(swapped);
    QCOMPARE(swapped->imageUris, QStringList({u"b"_s, u"a"_s}));
    QCOMPARE(swapped->updateTime, kAt);
    // An emptied record is stored empty, never deleted.
    const auto emptied = experience_dialog::updatedExperience(stored, {QString(), {}}, kAt);
    QVERIFY(emptied);
    QCOMPARE(emptied->content, QString());
    // A record without text compares equal to an empty text.
    QVERIFY(!experience_dialog::updatedExperience(ExperienceInfo(), {QString(), {}}, kAt));
  }

  void remarkUpdate() {
    const MicroTime kAt = MicroTime::fromSeconds(1709800000);
    TestEnv env;
    PlanInfo plan;
    plan.note = u"n"_s;
    plan.image = QStringList{u"a"_s};
    // Text and pictures both empty means remove, both unchanged means nothing. With the text gone
    // but the picture kept, the remark is updated instead.
    QCOMPARE(experience_dialog::remarkOutcome(plan, {QString(), {}}), experience_dialog::RemarkOutcome::remove);
    QCOMPARE(experience_dialog::remarkOutcome(plan, {u"n"_s, {u"a"_s}}), experience_dialog::RemarkOutcome::nothing);
    QCOMPARE(experience_dialog::remarkOutcome(plan, {QString(), {u"a"_s}}), experience_dialog::RemarkOutcome::update);
    // Changes the plan in place, both its note and its update time.
    experience_dialog::applyRemark(plan, {QString(), {u"a"_s}}, kAt);
    QCOMPARE(plan.note, QString());
    QCOMPARE(plan.updateTime, kAt);
  }

  void slotStates() {
    using S = DetailsImageState;
    // For the cover, the reference decides: none and empty text both count as no picture. The step
    // rows keep the same reference, and there the editing flag decides.
    QCOMPARE(DetailsImageSlot::stateOf(ImageLocation::cover, true, u""_s), S::CoverEditNo);
    QCOMPARE(DetailsImageSlot::stateOf(ImageLocation::cover, true, std::nullopt), S::CoverEditNo);
    QCOMPARE(DetailsImageSlot::stateOf(ImageLocation::cover, true, u"local_a"_s), S::CoverEditYes);
    QCOMPARE(DetailsImageSlot::stateOf(ImageLocation::step, true, u"local_a"_s), S::StepEditYes);
    QCOMPARE(DetailsImageSlot::stateOf(ImageLocation::step, false, u"local_a"_s), S::StepEditNo);
  }

  void slotPickAndDelete() {
    // Stands for the record's field, which the slot reads and writes through the two functions. It
    // is captured by reference, as is the counter, so both are declared before the slot to outlive
    // it.
    std::optional<QString> cover = u"local_old"_s;
    int changes = 0;
    auto picker = std::make_shared<FakePicker>();
    DetailsImageSlot slot(
        ImageLocation::cover, true, [&] { return cover; }, [&](std::optional<QString> v) { cover = std::move(v); },
        [&]() -> QCoro::Task<void> {
          ++changes;
          co_return;
        },
        picker.get());
    QCOMPARE(slot.height(), 250.0);

    // Cancelled pick: untouched, no callback.
    runTask(slot.pick());
    QCOMPARE(cover, std::optional<QString>(u"local_old"_s));
    QCOMPARE(changes, 0);
    // An empty name is treated like a cancelled pick: the old cover is not overwritten and the
    // callback does not run.
    picker->single = QString();
    runTask(slot.pick());
    QCOMPARE(changes, 0);

    picker->single = u"local_new"_s;
    runTask(slot.pick());
    QCOMPARE(cover, std::optional<QString>(u"local_new"_s));
    QCOMPARE(changes, 1);

    runTask(slot.remove());
    QCOMPARE(cover, std::nullopt);  // none, not the empty text
    // Deleting reports a change just as picking does, so the count goes from 1 to 2.
    QCOMPARE(changes, 2);
    QCOMPARE(slot.state(), DetailsImageState::CoverEditNo);
  }

  void stepSlotWithoutRecord() {
    int changes = 0;
    auto picker = std::make_shared<FakePicker>();
    picker->single = u"local_x"_s;
    // Not editable and without a picture. The setter only counts writes, and the change callback
    // is null, so a pick must stop before reaching either.
    DetailsImageSlot slot(
        ImageLocation::step, false, [] { return std::optional<QString>(); }, [&](std::optional<QString>) { ++changes; },
        nullptr, picker.get());
    QCOMPARE(slot.height(), 0.0);
    runTask(slot.pick());
    // The tap ends before the picker is asked, even though it has a picture ready.
    QCOMPARE(picker->singleCalls, 0);
    QCOMPARE(changes, 0);
  }
};

// Runs with a QCoreApplication only, so what is tested here must work without a window.
QTEST_GUILESS_MAIN(TestEditor)
#include "tst_editor.moc"
