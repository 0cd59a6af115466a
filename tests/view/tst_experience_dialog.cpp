// The four ways into the record and remark editor, over the session's holders on an
// in-memory database and a scripted editor page.

#include "holder_fixture.h"
#include "base/util/date_util.h"
#include "run_task.h"
#include "view/popup/experience_dialog.h"
#include "data/info/record_stamps.h"

#include <QTest>

using namespace Qt::StringLiterals;
using namespace experience_dialog;

namespace {

// Answers the editor with a prepared result and keeps what it was opened with.
struct ScriptedEditor {
  std::optional<GraphicInfo> answer;
  QList<EditorRequest> opened;
  QStringList snacks;
  int syncs = 0;
  RecordStamps stamps;

  Ports services() {
    return {[this](EditorRequest request) -> QCoro::Task<std::optional<GraphicInfo>> {
              opened.append(request);
              // A copy: GCC 12 moves from a member named in co_return.
              std::optional<GraphicInfo> reply = answer;
              co_return reply;
            },
            [this](const QString& text) { snacks.append(text); }, [this] { ++syncs; },
            [this] { return &stamps; }};
  }
};

qint64 today() { return date_util::utcToday().toMSecsSinceEpoch(); }

}  // namespace

class TestExperienceDialog : public QObject {
  Q_OBJECT

private Q_SLOTS:
  void newRecord() {
    HolderFixture f;
    ScriptedEditor editor;
    editor.answer = GraphicInfo{u"tasty"_s, {u"local_a.jpg"_s, u"local_b.jpg"_s}};
    const auto record = runTask(showNewExperienceDialog(editor.services(), u"r1"_s));
    QVERIFY(record);
    QCOMPARE(record->recipeId, u"r1"_s);
    QCOMPARE(record->content, u"tasty"_s);
    QCOMPARE(record->imageUris, QStringList({u"local_a.jpg"_s, u"local_b.jpg"_s}));
    QCOMPARE(editor.opened.first().title, u"添加记录"_s);
    QCOMPARE(editor.opened.first().actionText, u"添加"_s);
    QVERIFY(!f.db->experienceDao().queryBean(record->uid));  // the caller stores it

    editor.answer.reset();
    QVERIFY(!runTask(showNewExperienceDialog(editor.services(), u"r1"_s)));
  }

  // Without the stamps nothing the editor gave could be stored: it does not open at all,
  // rather than taking text the user then loses.
  void noStampsNoEditor() {
    HolderFixture f;
    const ExperienceInfo stored = f.h->recipes.addExpFromData(ExperienceInfo::newData(u"r1"_s, u"note"_s, {}));
    ScriptedEditor editor;
    editor.answer = GraphicInfo{u"tasty"_s, {}};
    Ports services = editor.services();
    services.stamps = [] { return static_cast<RecordStamps*>(nullptr); };
    QVERIFY(!runTask(showNewExperienceDialog(services, u"r1"_s)));
    QVERIFY(!runTask(showUpdateExperienceDialog(services, f.h->recipes, stored)));
    QVERIFY(editor.opened.isEmpty());
    QCOMPARE(f.h->recipes.getExp(stored.uid)->content, u"note"_s);
  }

  void updateRecord() {
    HolderFixture f;
    const ExperienceInfo stored = f.h->recipes.addExpFromData(
        ExperienceInfo::newData(u"r1"_s, u"note"_s, QStringList{u"local_a.jpg"_s, u"local_b.jpg"_s}));
    ScriptedEditor editor;

    // Unchanged through the action button: nothing stored, no sync.
    editor.answer = GraphicInfo{u"note"_s, {u"local_a.jpg"_s, u"local_b.jpg"_s}};
    QVERIFY(!runTask(showUpdateExperienceDialog(editor.services(), f.h->recipes, stored)));
    QCOMPARE(editor.syncs, 0);
    QCOMPARE(editor.opened.first().info.imageList, QStringList({u"local_a.jpg"_s, u"local_b.jpg"_s}));
    QVERIFY(!editor.opened.first().deletesWhenEmpty);

    // Swapped pictures count; an emptied record is stored, never deleted.
    editor.answer = GraphicInfo{QString(), {u"local_b.jpg"_s, u"local_a.jpg"_s}};
    const auto changed = runTask(showUpdateExperienceDialog(editor.services(), f.h->recipes, stored));
    QVERIFY(changed);
    QCOMPARE(editor.syncs, 1);
    const auto reread = f.db->experienceDao().queryBean(stored.uid);
    QVERIFY(reread);
    QCOMPARE(reread->imageUris, QStringList({u"local_b.jpg"_s, u"local_a.jpg"_s}));
    QCOMPARE(reread->content.value_or(u"x"_s), QString());

    // Left by back.
    editor.answer.reset();
    QVERIFY(!runTask(showUpdateExperienceDialog(editor.services(), f.h->recipes, stored)));
    QCOMPARE(editor.syncs, 1);
  }

  void missingRecord() {
    HolderFixture f;
    ScriptedEditor editor;
    editor.answer = GraphicInfo{u"x"_s, {}};
    ExperienceInfo gone;
    gone.uid = u"gone"_s;
    QVERIFY(!runTask(showUpdateExperienceDialog(editor.services(), f.h->recipes, gone)));
    QVERIFY(editor.opened.isEmpty());
    QCOMPARE(editor.snacks, QStringList({u"没找到记录，请从新打开菜谱后重试"_s}));
  }

  void remarks() {
    HolderFixture f;
    f.h->loadAll();
    const qint64 day = today();
    ScriptedEditor editor;
    editor.answer = GraphicInfo{u"buy milk"_s, {u"local_1.jpg"_s}};
    runTask(showAddPlanRemarkDialog(editor.services(), &f.h->plans, day));
    PlanInfo note;
    for (const PlanInfo& p : f.h->plans.getPlanList(day))
      if (p.type == PlanInfo::kTypeNote) note = p;
    QCOMPARE(note.note, u"buy milk"_s);

    // Unchanged: nothing happens; changed: stored.
    runTask(showUpdatePlanRemarkDialog(editor.services(), &f.h->plans, note));
    QVERIFY(editor.opened.last().deletesWhenEmpty);
    editor.answer = GraphicInfo{QString(), {u"local_1.jpg"_s}};
    runTask(showUpdatePlanRemarkDialog(editor.services(), &f.h->plans, note));
    // The held note shows the change at once, as the plan views draw it.
    int held = 0;
    for (const PlanInfo& p : f.h->plans.getPlanList(day))
      if (p.uid == note.uid) {
        ++held;
        QCOMPARE(p.note.value_or(QString()), QString());
        QCOMPARE(p.image, QStringList({u"local_1.jpg"_s}));
      }
    QCOMPARE(held, 1);
    const auto kept = f.db->planDao().queryBean(note.uid);
    QVERIFY(kept);  // pictures left: stored with an empty text, not deleted
    QCOMPARE(kept->note.value_or(QString()), QString());
    QCOMPARE(kept->image, QStringList({u"local_1.jpg"_s}));

    // Emptied of text and pictures: deleted.
    editor.answer = GraphicInfo{QString(), {}};
    runTask(showUpdatePlanRemarkDialog(editor.services(), &f.h->plans, note));
    QVERIFY(!f.db->planDao().queryBean(note.uid));

    // Gone by now: the snack bar, no editor.
    const qsizetype openedBefore = editor.opened.size();
    runTask(showUpdatePlanRemarkDialog(editor.services(), &f.h->plans, note));
    QCOMPARE(editor.opened.size(), openedBefore);
    QCOMPARE(editor.snacks, QStringList({u"没找到备注，请从重启APP后重试"_s}));
    QCOMPARE(editor.syncs, 0);  // remarks start no sync
  }
};

QTEST_GUILESS_MAIN(TestExperienceDialog)
#include "tst_experience_dialog.moc"
