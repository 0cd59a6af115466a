#include "image_repair_rig.h"

#include "app/i18n/app_translation.h"
#include "data/info/image_uri_list.h"
#include "functionality/image/image_repair_text.h"
#include "data/info/table_rows.h"

#include <QDateTime>
#include <QSignalSpy>
#include <QTest>
#include <QTimeZone>

using namespace Qt::StringLiterals;
using namespace std::chrono_literals;

using namespace image_repair_test;


class TestImageRepair : public QObject {
  Q_OBJECT
  AppTranslation m_translation;

private Q_SLOTS:
  void initTestCase() { m_translation.install(u"zh_CN"_s); }

  // Where a picture sits: note time in local time, a plan day read as UTC, the kind alone.
  void locationTexts_data() {
    QTest::addColumn<int>("kind");
    QTest::addColumn<int>("index");
    QTest::addColumn<qint64>("recordMs");  // 0: none
    QTest::addColumn<qint64>("planDayMs");  // 0: none
    QTest::addColumn<QString>("meal");
    QTest::addColumn<QString>("expected");
    const qint64 noteAt = QDateTime(QDate(2023, 1, 2), QTime(3, 4), Qt::LocalTime).toMSecsSinceEpoch();
    const qint64 day = QDateTime(QDate(2024, 3, 5), QTime(0, 0), QTimeZone::utc()).toMSecsSinceEpoch();
    using K = BrokenImageReference::Kind;
    QTest::newRow("note time") << int(K::experience) << 1 << noteAt << qint64(0) << QString()
                               << u"2023-01-02 03:04 · 心得 · 第 2 张图片"_s;
    QTest::newRow("plan day and meal") << int(K::plan) << 1 << qint64(0) << day << u"早"_s
                                       << u"2024-03-05 · 早 · 计划 · 第 2 张图片"_s;
    QTest::newRow("plan day, no meal") << int(K::plan) << 0 << qint64(0) << day << QString()
                                       << u"2024-03-05 · 计划 · 第 1 张图片"_s;
    QTest::newRow("cover") << int(K::cover) << 0 << qint64(0) << qint64(0) << QString() << u"菜谱封面"_s;
    QTest::newRow("step") << int(K::step) << 2 << qint64(0) << qint64(0) << QString() << u"第 3 步图片"_s;
  }
  void locationTexts() {
    QFETCH(int, kind);
    QFETCH(int, index);
    QFETCH(qint64, recordMs);
    QFETCH(qint64, planDayMs);
    QFETCH(QString, meal);
    QFETCH(QString, expected);
    BrokenImageReference r;
    r.kind = BrokenImageReference::Kind(kind);
    r.index = index;
    if (recordMs) r.recordTime = MicroTime::fromMs(recordMs);
    if (planDayMs) r.planTimeUtc = planDayMs;
    if (!meal.isEmpty()) r.mealTimeName = meal;
    QCOMPARE(imageRepairLocation(r), expected);
  }

  void reasonTexts_data() {
    QTest::addColumn<QString>("code");
    QTest::addColumn<QString>("expected");
    QTest::newRow("missing") << u"image_file_missing"_s << u"找不到原来的图片了。"_s;
    QTest::newRow("empty") << u"image_file_empty"_s << u"图片没有保存完整。"_s;
    QTest::newRow("unreadable") << u"image_file_unreadable"_s << u"暂时无法打开，可以稍后再试。"_s;
    QTest::newRow("timeout") << u"image_processing_timeout"_s << u"暂时无法打开，可以稍后再试。"_s;
    QTest::newRow("too large") << u"image_file_too_large"_s << u"图片太大，暂时无法上传。"_s;
    QTest::newRow("dimensions") << u"image_dimensions_too_large"_s << u"图片太大，暂时无法上传。"_s;
    QTest::newRow("changed") << u"image_file_changed"_s << u"内容已经更新，请重新查看。"_s;
    QTest::newRow("decode") << u"image_decode_failed"_s << u"图片已损坏，无法打开。"_s;
    QTest::newRow("unknown") << u"something_new"_s << u"图片已损坏，无法打开。"_s;
  }
  void reasonTexts() {
    QFETCH(QString, code);
    QFETCH(QString, expected);
    QCOMPARE(imageRepairReason(code), expected);
  }

  void failureReasons_data() {
    QTest::addColumn<QByteArray>("content");  // "<none>": no file
    QTest::addColumn<QString>("reference");
    QTest::addColumn<bool>("outputUsable");
    QTest::addColumn<QString>("reason");  // empty: not broken
    const QByteArray png = CompressionFixtures::encode(12, 10, "png");
    QTest::newRow("usable") << png << u"local_a.png"_s << false << QString();
    QTest::newRow("missing") << QByteArray("<none>") << u"local_a.png"_s << false << u"image_file_missing"_s;
    QTest::newRow("empty") << QByteArray() << u"local_a.png"_s << false << u"image_file_empty"_s;
    QTest::newRow("not a picture") << QByteArray("plain text, no picture") << u"local_a.png"_s << false
                                   << u"unsupported_image_format"_s;
    QTest::newRow("header without pixels")
        << CompressionFixtures::pngHeaderOnly(12, 10) << u"local_a.png"_s << false << u"image_decode_failed"_s;
    QTest::newRow("name leaving the folder") << png << u"local_../a.png"_s << false << u"image_file_missing"_s;
    QTest::newRow("missing, output usable") << QByteArray("<none>") << u"local_a.png"_s << true << QString();
  }
  void failureReasons() {
    QFETCH(QByteArray, content);
    QFETCH(QString, reference);
    QFETCH(bool, outputUsable);
    QFETCH(QString, reason);
    Rig rig;
    if (content != "<none>") CompressionFixtures::write(rig.pictures + u"a.png"_s, content);
    if (outputUsable) rig.outputs.insert(reference, rig.picture(u"out.webp.png"_s));
    rig.add(rig.f.db->recipeDao(), recipe(u"r1"_s, reference));
    const auto broken = rig.scan();
    if (reason.isEmpty()) {
      QVERIFY(broken.isEmpty());
    } else {
      QCOMPARE(broken.size(), 1);
      QCOMPARE(broken[0].reason, reason);
      QCOMPARE(broken[0].kind, BrokenImageReference::Kind::cover);
      QCOMPARE(broken[0].imageSnapshot, reference);
    }
  }

  // Two rows using one missing file: two entries, one validation, progress up by one.
  void eachReferenceValidatedOnce() {
    Rig rig;
    RecipeInfo r = recipe(u"r1"_s, u"local_gone.png"_s);
    r.stepType = 0;
    r.stepList = QList<StepInfo>{StepInfo(std::nullopt, u"no picture"_s), StepInfo(u"local_gone.png"_s, u"two"_s),
                                 StepInfo(u"https://cdn.example/s.png"_s, u"three"_s)};
    rig.f.db->recipeDao().addBean(r, false);
    QList<int> progress;
    const auto broken = rig.scan(&progress);
    QCOMPARE(broken.size(), 2);
    QCOMPARE(rig.validations, 1);
    QCOMPARE(progress, (QList<int>{0, 1}));
    QCOMPARE(broken[1].kind, BrokenImageReference::Kind::step);
    QCOMPARE(broken[1].index, 1);  // steps without pictures count
    QCOMPARE(broken[1].title, u"r1 name"_s);
    QCOMPARE(broken[1].recipeId, u"r1"_s);
    QVERIFY(broken[1].imageSnapshot->contains(u"local_gone.png"_s));
  }

  // Titles and recipe ids of notes and plan entries whose recipe rows may be gone.
  void titlesOfNotesAndPlans() {
    Rig rig;
    rig.add(rig.f.db->recipeDao(), recipe(u"r1"_s));
    rig.add(rig.f.db->experienceDao(), note(u"n1"_s, u"r1"_s, {u"https://x/a.png"_s, u"local_x.png"_s}));
    rig.add(rig.f.db->experienceDao(), note(u"n2"_s, u"deleted"_s, {u"local_x.png"_s}));
    rig.add(rig.f.db->planDao(), plan(u"p1"_s, u"deleted"_s, u"soup"_s, u"lunch"_s, {u"local_x.png"_s}));
    rig.add(rig.f.db->planDao(), plan(u"p2"_s, std::nullopt, std::nullopt, u"dinner"_s, {u"local_x.png"_s}));
    rig.add(rig.f.db->planDao(), plan(u"p3"_s, u"r1"_s, u"old"_s, u"lunch"_s, {u"local_x.png"_s}));
    QHash<QString, BrokenImageReference> byUid;
    for (const auto& b : rig.scan()) byUid.insert(b.uid, b);
    QCOMPARE(byUid.size(), 5);
    QCOMPARE(byUid[u"n1"_s].title, u"r1 name"_s);
    QCOMPARE(byUid[u"n1"_s].index, 1);
    QCOMPARE(byUid[u"n1"_s].recordTime, MicroTime::fromSeconds(2000));
    QCOMPARE(byUid[u"n2"_s].title, QString());
    QCOMPARE(byUid[u"n2"_s].recipeId, std::nullopt);
    QCOMPARE(byUid[u"p1"_s].title, u"soup"_s);
    QCOMPARE(byUid[u"p1"_s].recipeId, std::nullopt);
    QCOMPARE(byUid[u"p2"_s].title, u"dinner"_s);
    QCOMPARE(byUid[u"p3"_s].title, u"r1 name"_s);
    QCOMPARE(byUid[u"p3"_s].recipeId, u"r1"_s);
    QCOMPARE(byUid[u"p3"_s].planTimeUtc, 86400000);
    QCOMPARE(byUid[u"p3"_s].mealTimeName, u"lunch"_s);
  }

  // Three quick saves to plan rows within the debounce start one scan.
  void burstOfChangesStartsOneScan() {
    Rig rig;
    rig.controller->attach();
    QSignalSpy lists(rig.controller.get(), &ImageRepairController::brokenReferencesChanged);
    for (int i = 0; i < 3; ++i) {
      rig.add(rig.f.db->planDao(),
              plan(u"p"_s + QString::number(i), std::nullopt, std::nullopt, u"lunch"_s, {u"local_gone.png"_s}));
      QTest::qWait(100);  // the burst's changes come apart, each inside the 500 ms of quiet
    }
    QTRY_COMPARE_WITH_TIMEOUT(lists.size(), 1, 3000);
    QTest::qWait(700);  // nothing more may come: longer than the quiet time of a second scan
    QCOMPARE(lists.size(), 1);
    QCOMPARE(rig.controller->brokenCount(), 3);
    QCOMPARE(rig.reconciles, 1);
    // Writes of other tables and writes during a sync start nothing.
    rig.syncing = true;
    rig.add(rig.f.db->planDao(), plan(u"p9"_s, std::nullopt, std::nullopt, u"x"_s, {u"local_gone.png"_s}));
    QTest::qWait(700);  // nothing may come: longer than the quiet time of a scan
    QCOMPARE(lists.size(), 1);
  }

  // Editing a recipe while a scan runs makes that scan run once more; both callers get
  // the one final list.
  void changeDuringScanRunsItAgain() {
    Rig rig;
    rig.add(rig.f.db->recipeDao(), recipe(u"r1"_s, u"local_a.png"_s));
    bool hold = true;
    rig.beforeValidation = [&]() -> QCoro::Task<void> {
      while (hold) co_await QCoro::sleepFor(5ms);
    };
    QSignalSpy lists(rig.controller.get(), &ImageRepairController::brokenReferencesChanged);
    bool done = false;
    auto first = [&]() -> QCoro::Task<void> {
      auto refresh = rig.controller->refresh();
      co_await std::move(refresh);
      done = true;
    };
    runDetached(first());
    QTRY_COMPARE(rig.validations, 1);
    QVERIFY(rig.controller->isScanning());
    rig.add(rig.f.db->recipeDao(), recipe(u"r2"_s, u"local_b.png"_s));
    QCoreApplication::processEvents();  // the table batch (one queued call) arrives and marks the running scan
    hold = false;
    QTRY_VERIFY(done);
    QCOMPARE(lists.size(), 2);  // two passes of one scan
    QCOMPARE(rig.controller->brokenCount(), 2);
    QVERIFY(!rig.controller->isScanning());
    QTest::qWait(700);  // and no debounced scan after it
    QCOMPARE(lists.size(), 2);
  }

  // Signing out while a scan runs: the old pass ends without touching the new state.
  void resetDuringScanKeepsTheNewStateClean() {
    Rig rig;
    rig.add(rig.f.db->recipeDao(), recipe(u"r1"_s, u"local_a.png"_s));
    bool hold = true;
    rig.beforeValidation = [&]() -> QCoro::Task<void> {
      while (hold) co_await QCoro::sleepFor(5ms);
    };
    bool done = false;
    auto first = [&]() -> QCoro::Task<void> {
      auto refresh = rig.controller->refresh(false);
      co_await std::move(refresh);
      done = true;
    };
    runDetached(first());
    QTRY_COMPARE(rig.validations, 1);
    const int version = rig.controller->sessionVersion();
    rig.user = 8;
    rig.controller->reset();
    QVERIFY(!rig.controller->isScanning());
    hold = false;
    QTRY_VERIFY(done);
    QTest::qWait(50);  // nothing may come: time for the dropped scan to publish wrongly
    QCOMPARE(rig.controller->brokenCount(), 0);
    QVERIFY(!rig.controller->isScanning());
    QVERIFY(!rig.controller->isScanFailed());
    QCOMPARE(rig.controller->sessionVersion(), version + 1);
  }

  // At exit the controller goes before the validator: a validation that ends afterwards
  // resumes into a scan whose session checks answer "changed" without reaching the freed
  // controller, and the waiting refresh ends. (Run under valgrind or a sanitizer to see the
  // read of the freed controller this guards against.)
  void validationEndingAfterTheControllerIsGone() {
    Rig rig;
    rig.add(rig.f.db->recipeDao(), recipe(u"r1"_s, u"local_a.png"_s));
    rig.add(rig.f.db->recipeDao(), recipe(u"r2"_s, u"local_b.png"_s));
    bool hold = true;
    rig.beforeValidation = [&]() -> QCoro::Task<void> {
      while (hold) co_await QCoro::sleepFor(5ms);
    };
    bool done = false;
    auto first = [&](ImageRepairController* controller) -> QCoro::Task<void> {
      auto refresh = controller->refresh(false);
      co_await std::move(refresh);
      done = true;
    };
    runDetached(first(rig.controller.get()));
    QTRY_COMPARE(rig.validations, 1);
    rig.controller.reset();
    hold = false;
    QTRY_VERIFY(done);
    QTest::qWait(50);  // nothing may come: time for a wrong second validation
    // The second picture was never validated: the scan stopped at its session check.
    QCOMPARE(rig.validations, 1);
  }

  // A failing scan sets the flag and keeps the previous list; the next good one clears it.
  void failedScanKeepsTheList() {
    Rig rig;
    rig.add(rig.f.db->recipeDao(), recipe(u"r1"_s, u"local_a.png"_s));
    runTask(rig.controller->refresh(false));
    QCOMPARE(rig.controller->brokenCount(), 1);
    rig.validatorFailure = u"database is locked"_s;
    rig.add(rig.f.db->recipeDao(), recipe(u"r2"_s, u"local_b.png"_s));
    runTask(rig.controller->refresh(false));
    QVERIFY(rig.controller->isScanFailed());
    QCOMPARE(rig.controller->brokenCount(), 1);
    rig.validatorFailure.reset();
    runTask(rig.controller->refresh(false));
    QVERIFY(!rig.controller->isScanFailed());
    QCOMPARE(rig.controller->brokenCount(), 2);
  }

  // A finished compression task rescans, unless a sync runs.
  void finishedTaskRescans() {
    Rig rig;
    rig.add(rig.f.db->recipeDao(), recipe(u"r1"_s, u"local_a.png"_s));
    rig.controller->attach();
    QSignalSpy lists(rig.controller.get(), &ImageRepairController::brokenReferencesChanged);
    Q_EMIT rig.manager.completedTask();
    QTRY_COMPARE(lists.size(), 1);
    rig.syncing = true;
    Q_EMIT rig.manager.completedTask();
    QTest::qWait(100);  // nothing may come: time for a scan wrongly started during the sync
    QCOMPARE(lists.size(), 1);
  }

  // --- removing a broken picture ---

  // What a removal leaves in each kind of row: only the broken entry goes, the order of the
  // others stays, the row takes a new usn; a list left empty is stored as NULL.
  void repairRemovesOnlyTheBrokenEntry() {
    Rig rig;
    const QString a = u"local_a.png"_s, c = u"local_c.png"_s;
    rig.picture(u"a.png"_s);
    rig.picture(u"c.png"_s);
    RecipeInfo r = recipe(u"r1"_s, u"local_cover.png"_s);
    r.stepType = 0;
    r.stepList = QList<StepInfo>{StepInfo(a, u"one"_s), StepInfo(u"local_gone.png"_s, u"two"_s), StepInfo(c, u"three"_s)};
    rig.add(rig.f.db->recipeDao(), r);
    rig.add(rig.f.db->planDao(), plan(u"p1"_s, std::nullopt, u"soup"_s, u"早"_s, {a, u"local_gone2.png"_s, c}));
    rig.add(rig.f.db->experienceDao(), note(u"n1"_s, u"r1"_s, {u"local_gone3.png"_s}));
    QCOMPARE(rig.scan().size(), 4);  // cover, step 2, plan picture 2, the note's only picture
    // One at a time, as the page does: each removal gives its row a new usn, so the next
    // reference of that row needs a fresh scan.
    for (int left = 4; left > 0; --left) {
      const QList<BrokenImageReference> broken = rig.scan();
      QCOMPARE(broken.size(), left);
      runTask(rig.controller->service()->repair(broken[0]));
    }

    const RecipeTableData recipeRow = *rig.f.db->recipeDao().table().selectByKey(u"r1"_s);
    QCOMPARE(recipeRow.coverUri, std::nullopt);
    QCOMPARE(recipeRow.usn, 5);
    const QList<StepInfo> steps = StepInfo::jsonToStepList(recipeRow.stepText);
    QCOMPARE(steps.size(), 3);
    QCOMPARE(steps[0].imageUri, a);
    QCOMPARE(steps[1].imageUri, std::nullopt);
    QCOMPARE(steps[1].description, u"two"_s);
    QCOMPARE(steps[2].imageUri, c);
    const PlanTableData planRow = *rig.f.db->planDao().table().selectByKey(u"p1"_s);
    QCOMPARE(ImageUriList::split(planRow.image), (QStringList{a, c}));
    QCOMPARE(planRow.usn, 5);
    QVERIFY(planRow.updateTime > MicroTime::fromSeconds(1000));
    const ExperienceTableData noteRow = *rig.f.db->experienceDao().table().selectByKey(u"n1"_s);
    QCOMPARE(noteRow.imageUris, std::nullopt);
    QCOMPARE(noteRow.usn, 5);
    QVERIFY(rig.scan().isEmpty());
  }

  // Anything that moved since the scan stops the removal with ImageRepairChanged and
  // nothing is written.
  void repairRefusesWhatChanged_data() {
    QTest::addColumn<QString>("change");
    for (const char* c : {"usn", "update time", "snapshot", "file readable again", "sync before", "sync inside",
                          "session", "row gone"})
      QTest::newRow(c) << QString::fromLatin1(c);
  }
  void repairRefusesWhatChanged() {
    QFETCH(QString, change);
    Rig rig;
    rig.picture(u"c.png"_s);
    rig.add(rig.f.db->planDao(),
            plan(u"p1"_s, std::nullopt, u"soup"_s, u"早"_s, {u"local_gone.png"_s, u"local_c.png"_s}));
    const QList<BrokenImageReference> broken = rig.scan();
    QCOMPARE(broken.size(), 1);
    BrokenImageReference reference = broken[0];
    auto& table = rig.f.db->planDao().table();
    PlanTableData row = *table.selectByKey(u"p1"_s);
    if (change == u"usn") {
      row.usn = 2;
      table.replace(row, u"p1"_s);
    } else if (change == u"update time") {
      row.updateTime = MicroTime::fromSeconds(1001);
      table.replace(row, u"p1"_s);
    } else if (change == u"snapshot") {
      row.image = ImageUriList::join(QStringList{u"local_gone.png"_s});
      table.replace(row, u"p1"_s);
    } else if (change == u"file readable again") {
      rig.picture(u"gone.png"_s);
    } else if (change == u"sync before") {
      rig.syncing = true;
    } else if (change == u"sync inside") {
      rig.duringWrite = [&rig] { rig.syncing = true; };
    } else if (change == u"session") {
      rig.user = 8;
    } else if (change == u"row gone") {
      table.remove(TableAccess<PlanTableData>::keyIs(), {u"p1"_s});
    }
    const std::optional<PlanTableData> before = table.selectByKey(u"p1"_s);
    bool changed = false;
    try {
      runTask(rig.controller->service()->repair(reference));
    } catch (const ImageRepairChanged&) {
      changed = true;
    }
    QVERIFY(changed);
    QCOMPARE(table.selectByKey(u"p1"_s), before);
    QVERIFY(!rig.f.db->inTransaction());
  }

  // A reference whose index no longer names it (the list was rewritten with the same text
  // elsewhere) is refused too.
  void changeListChecksTheEntry_data() {
    QTest::addColumn<QStringList>("list");
    QTest::addColumn<int>("index");
    QTest::addColumn<QStringList>("expected");  // {"<changed>"}: refused
    const QStringList refused{u"<changed>"_s};
    QTest::newRow("middle") << QStringList{u"a"_s, u"x"_s, u"b"_s} << 1 << QStringList{u"a"_s, u"b"_s};
    QTest::newRow("last one") << QStringList{u"x"_s} << 0 << QStringList{};
    QTest::newRow("other entry there") << QStringList{u"x"_s, u"a"_s} << 1 << refused;
    QTest::newRow("past the end") << QStringList{u"x"_s} << 1 << refused;
    QTest::newRow("no list") << QStringList{} << 0 << refused;
  }
  void changeListChecksTheEntry() {
    QFETCH(QStringList, list);
    QFETCH(int, index);
    QFETCH(QStringList, expected);
    BrokenImageReference reference;
    reference.path = u"x"_s;
    reference.index = index;
    QStringList got;
    try {
      got = ImageRepairService::changeList(list.isEmpty() ? std::nullopt : std::optional<QStringList>(list), reference);
    } catch (const ImageRepairChanged&) {
      got = {u"<changed>"_s};
    }
    QCOMPARE(got, expected);
  }

  // The question after a manual sync: only with broken pictures and a current session, one
  // at a time, and the page opens only on yes while the session is still the same.
  void promptAfterManualSync() {
    Rig rig;
    int asked = 0, opened = 0, lastCount = 0;
    bool answer = true;
    bool hold = false;
    ImageRepairController::PromptUi ui;
    ui.ask = [&](int count) -> QCoro::Task<bool> {
      ++asked;
      lastCount = count;
      while (hold) co_await QCoro::sleepFor(5ms);
      co_return answer;
    };
    ui.openPage = [&]() -> QCoro::Task<void> {
      ++opened;
      co_return;
    };
    rig.controller->setPromptUi(ui);
    runTask(rig.controller->showImageRepairAfterManualSync());
    QCOMPARE(asked, 0);  // no broken picture
    rig.add(rig.f.db->recipeDao(), recipe(u"r1"_s, u"local_a.png"_s));
    runTask(rig.controller->refresh(false));
    runTask(rig.controller->showImageRepairAfterManualSync());
    QCOMPARE(asked, 1);
    QCOMPARE(lastCount, 1);
    QCOMPARE(opened, 1);
    answer = false;
    runTask(rig.controller->showImageRepairAfterManualSync());
    QCOMPARE(opened, 1);
    // A second question while one is open is not asked.
    hold = true;
    bool first = false;
    auto firstQuestion = [&]() -> QCoro::Task<void> {
      auto shown = rig.controller->showImageRepairAfterManualSync();
      co_await std::move(shown);
      first = true;
    };
    runDetached(firstQuestion());
    QTRY_COMPARE(asked, 3);
    bool second = false;
    auto secondQuestion = [&]() -> QCoro::Task<void> {
      auto shown = rig.controller->showImageRepairAfterManualSync();
      co_await std::move(shown);
      second = true;
    };
    runDetached(secondQuestion());
    QTRY_VERIFY(second);  // ends at once, asking nothing
    QCOMPARE(asked, 3);
    // Yes after the session changed opens nothing.
    answer = true;
    rig.user = 8;
    hold = false;
    QTRY_VERIFY(first);
    QCOMPARE(opened, 1);
  }

  void withoutUserNothingAttaches() {
    Rig rig;
    rig.user.reset();
    runTask(rig.controller->refresh());
    QVERIFY(!rig.controller->service());
    QCOMPARE(rig.reconciles, 0);
  }
};

QTEST_GUILESS_MAIN(TestImageRepair)
#include "tst_image_repair.moc"
