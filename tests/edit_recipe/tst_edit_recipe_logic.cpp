// The recipe editor's logic over a real recipe holder with fake outside ports and a clock
// moved by hand: saving by marks, pictures at once, done in both modes, leaving other ways,
// the ingredient and step sections in both modes, dragging, records and the source address.

#include "card_world.h"
#include "fake_edit_recipe_ports.h"
#include "qml/program_capabilities.h"
#include "model_watch.h"
#include "run_task.h"
#include "data/info/record_stamps.h"
#include "view/services/page_ports.h"

#include "app_test_env.h"
#include "app/navigation/app_page.h"
#include "base/file/app_file_manager.h"
#include "functionality/image/image_cleanup.h"
#include "pager/edit_recipe/edit_recipe_rules.h"
#include "view/popup/edit_graphic_logic.h"
#include "view/widget/step/step_document.h"

#include <QClipboard>
#include <QGuiApplication>
#include <QSignalSpy>
#include <QTest>

using namespace Qt::StringLiterals;
using Field = RecipeFieldUpdateType;

namespace {

FoodInfo line(const QString& name, const std::optional<QString>& amount = std::nullopt) {
  return FoodInfo(false, name, amount);
}
FoodInfo heading(const QString& name) { return FoodInfo(true, name, std::nullopt); }

// One string for each line, to compare whole lists at once: a heading is "#食材", an ingredient
// "番茄|2个". An absent name or amount looks the same as an empty one, so a blank line is "|".
QStringList describe(const QList<FoodInfo>& foods) {
  QStringList out;
  for (const FoodInfo& f : foods)
    out << (f.isGroup ? QString(u"#"_s + f.name.value_or(QString()))
                      : QString(f.name.value_or(QString()) + u"|"_s + f.proportion.value_or(QString())));
  return out;
}
// A step is its text, a bar and its picture: "a|" has no picture, "|local_1" no text.
QStringList describe(const QList<StepInfo>& steps) {
  QStringList out;
  for (const StepInfo& s : steps) out << s.description.value_or(QString()) + u"|"_s + s.imageUri.value_or(QString());
  return out;
}

// An editor page's logic over the world's recipe holder, opened as create (no recipe) or edit.
struct Editor {
  // A reference, so the world has to outlive the editor; the tests declare it first.
  CardWorld& w;
  std::shared_ptr<FakeEditRecipePorts> ports = std::make_shared<FakeEditRecipePorts>();
  ProgramCapabilities caps;
  std::shared_ptr<FakeSaveClock::Shared> clock = std::make_shared<FakeSaveClock::Shared>();
  RecordStamps stamps;
  std::unique_ptr<EditRecipeLogic> logic = std::make_unique<EditRecipeLogic>();
  // Members are initialized in the order they are declared, so this has to stay below logic. The
  // models are then watched before the constructor body starts the page.
  const bool m_logicModelsWatched = ModelWatch::watchModelsOf(logic.get());
  std::unique_ptr<QSignalSpy> closed;
  std::unique_ptr<QSignalSpy> details;
  std::unique_ptr<QSignalSpy> focus;

  // Hands over ports, capabilities, clock, recipe holder and route arguments in that order, and
  // calls start() last, when nothing it may use is still to come. setup can change the ports'
  // answers before the logic sees them.
  explicit Editor(CardWorld& world, const std::optional<RecipeInfo>& edit = std::nullopt, bool analytics = true,
                  std::function<void(FakeEditRecipePorts&)> setup = {})
      : w(world) {
    if (setup) setup(*ports);
    logic->setPorts(ports);
    caps.handTo(logic.get());
    logic->setProperty("stamps", QVariant::fromValue(&stamps));
    logic->setClock(std::make_unique<FakeSaveClock>(clock));
    logic->setRecipes(&w.h->recipes);
    // 1 opens an existing recipe and 0 creates one. Without analytics the two texts for create are
    // empty. The recipe to edit is not part of these parameters and is inserted below.
    QVariantMap arguments = edit ? AppPage::editRecipeParameters(1)
                                 : AppPage::editRecipeParameters(0, analytics ? u"a-1"_s : QString(),
                                                                 analytics ? u"manual"_s : QString());
    if (edit) arguments.insert(u"recipeInfo"_s, QVariant::fromValue(*edit));
    logic->setRouteArguments(arguments);
    // The spies are connected before start(), so signals sent while the page opens are caught as
    // well.
    closed = std::make_unique<QSignalSpy>(logic.get(), &EditRecipeLogic::closeRequested);
    details = std::make_unique<QSignalSpy>(logic.get(), &EditRecipeLogic::openDetailsRequested);
    focus = std::make_unique<QSignalSpy>(logic.get(), &EditRecipeLogic::focusRequested);
    logic->start();
  }
  // The recipe as the editor holds it now, with changes that are not saved yet; stored() gives the
  // holder's side. Comparing the two shows whether a save has happened.
  RecipeInfo& recipe() { return const_cast<RecipeInfo&>(logic->state()->recipeInfo); }
  // The automatic syncs the session was asked for.
  [[nodiscard]] int syncs() const { return w.session->syncStarts; }
  // "recipe_capture_finished" as recorded: its outcome, method and failure category.
  [[nodiscard]] QList<QStringList> captures() const {
    QList<QStringList> out;
    for (const auto& event : caps.analytics->events)
      if (event.name == u"recipe_capture_finished"_s)
        out << QStringList{event.properties.value(u"outcome"_s).toString(), event.properties.value(u"method"_s).toString(),
                           event.properties.value(u"failure_category"_s).toString()};
    return out;
  }
  QString uid() { return recipe().uid; }
  std::optional<RecipeInfo> stored() { return w.h->recipes.getRecipe(uid(), true); }
  void advance(qint64 ms) { advanceClock(*clock, ms); }
  // Gives the task's answer: false when the full save failed and the page stays, true when the
  // press was carried through. complete() is for tests that look at the effects alone.
  bool done() {
    auto task = logic->doneOnClick(true);
    return runTask(std::move(task));
  }
  void complete() { runTask(logic->completeEditingTask()); }
  // Looks the key up by the present position. After a move or an insertion the same index gives
  // another key, so tests ask again instead of keeping one.
  QString foodKey(int i) { return recipe().foodList->at(i).key(); }
  QString stepKey(int i) { return recipe().stepList->at(i).key(); }
  // The key in the latest focus request; its second argument, whether the amount is meant, is read
  // from the spy where it matters.
  QString lastFocus() { return focus->isEmpty() ? QString() : focus->last().at(0).toString(); }
};

// Makes a recipe with one heading, two ingredients and the steps a to d, lets fill change it, and
// writes it to the database directly. load() must follow, since the row went past the holder. The
// result is the holder's own version, as the editor would be given it.
RecipeInfo storedRecipe(CardWorld& w, const std::function<void(RecipeInfo&)>& fill = {}) {
  RecipeInfo r = RecipeInfo::newRecipe();
  r.recipeName = u"番茄炒蛋"_s;
  r.foodList = QList<FoodInfo>{heading(u"食材"_s), line(u"番茄"_s, u"2个"_s), line(u"鸡蛋"_s, u"3个"_s)};
  r.stepList = QList<StepInfo>{StepInfo(std::nullopt, u"a"_s), StepInfo(std::nullopt, u"b"_s),
                               StepInfo(std::nullopt, u"c"_s), StepInfo(std::nullopt, u"d"_s)};
  if (fill) fill(r);
  w.db->recipeDao().addBean(r);
  w.h->recipes.load();
  return *w.h->recipes.getRecipe(r.uid, true);
}

}  // namespace

namespace {
// The notebook refuses every write of a recipe row from now on.
void refuseRecipeWrites(CardWorld& w) {
  // ABORT makes the SQLite statement fail and undoes what it did. Insert and update are both
  // covered, so the save fails whichever it uses. A test that wants writes to work again must drop
  // both triggers by name.
  w.db->exec(u"CREATE TRIGGER refuse_insert BEFORE INSERT ON recipe BEGIN SELECT RAISE(ABORT, 'refused'); END"_s);
  w.db->exec(u"CREATE TRIGGER refuse_update BEFORE UPDATE ON recipe BEGIN SELECT RAISE(ABORT, 'refused'); END"_s);
}
}  // namespace

// A test builds its own environment, world and editor, in that order. They are destroyed in
// reverse, so an editor can still write to its recipe holder on the way out.
class TestEditRecipeLogic : public QObject {
  Q_OBJECT

private Q_SLOTS:
  // ---- saving ----

  void createStoresTheNewRecipeAtOnce() {
    AppTestEnv env;
    CardWorld w;
    Editor e(w);
    QVERIFY(e.logic->ready());
    QCOMPARE(e.logic->pagerType(), 0);
    // Nothing was typed and the clock has not moved, so the row can come from start() alone.
    QVERIFY(e.stored().has_value());
    // The default pair: one heading and one blank ingredient under it.
    QCOMPARE(describe(*e.recipe().foodList), (QStringList{u"#食材"_s, u"|"_s}));
  }

  void keystrokesInTheNameMakeOnePartialSave() {
    AppTestEnv env;
    CardWorld w;
    Editor e(w);
    QString typed;
    for (const QChar c : u"红烧牛肉面加个蛋吧"_s) {
      // The nine characters come 100 ms apart, and each one starts the 300 ms wait anew, so no
      // save happens inside the loop.
      typed += c;
      e.logic->setName(typed);
      e.advance(100);
      QVERIFY(!e.stored()->recipeName.has_value() || e.stored()->recipeName->isEmpty());
    }
    // The last character came at 800 ms and the clock stands at 900. Another 200 reach 1100, which
    // is 800 + 300, and the one save has the whole name.
    e.advance(200);
    QCOMPARE(e.stored()->recipeName, std::optional<QString>(typed));
    QVERIFY(!e.logic->scheduler().waiting());
  }

  void nameThenAmountMakeOneSaveOfBoth() {
    AppTestEnv env;
    CardWorld w;
    Editor e(w);
    QList<QList<Field>> seen;
    e.logic->setName(u"汤"_s);
    e.advance(100);
    e.logic->setFoodAmount(e.foodKey(1), u"5 g"_s);
    // Two edits of different fields share one timer. The fields are listed in the order they were
    // first marked.
    QCOMPARE(e.logic->scheduler().pending(), (QList<Field>{Field::recipeName, Field::foodList}));
    // The amount was set at 100 ms and moved the save to 400, which this reaches exactly.
    e.advance(300);
    const RecipeInfo stored = *e.stored();
    QCOMPARE(stored.recipeName, std::optional<QString>(u"汤"_s));
    QCOMPARE(stored.foodList->at(1).proportion, std::optional<QString>(u"5 g"_s));
  }

  // A picture is written at once; the marks already waiting keep waiting.
  void aCoverPickSavesAtOnceAndLeavesTheTimer() {
    AppTestEnv env;
    CardWorld w;
    Editor e(w);
    e.logic->setName(u"汤"_s);
    e.logic->coverEdited(u"local_cover.jpg"_s);
    QCOMPARE(e.stored()->coverUri, std::optional<QString>(u"local_cover.jpg"_s));
    // The picture's save must write the cover alone. The typed name is still unsaved, as absent or
    // empty, until its own timer runs out.
    QVERIFY(!e.stored()->recipeName.has_value() || e.stored()->recipeName->isEmpty());
    QVERIFY(e.logic->scheduler().waiting());
    QCOMPARE(e.logic->scheduler().pending(), (QList<Field>{Field::recipeName}));
    QCOMPARE(e.ports->holds.value(u"local_cover.jpg"_s), 1);
    // An invalid variant removes the cover. That is saved at once too, and the hold on the old
    // picture is given back.
    e.logic->coverEdited(QVariant());
    QVERIFY(!e.stored()->coverUri.has_value() || e.stored()->coverUri->isEmpty());
    QVERIFY(!e.ports->holds.contains(u"local_cover.jpg"_s));
  }

  void aStepPictureSavesTheStepListAtOnce() {
    AppTestEnv env;
    CardWorld w;
    Editor e(w, storedRecipe(w));
    e.logic->stepPictureEdited(e.stepKey(1), u"local_s.jpg"_s);
    QCOMPARE(e.stored()->stepList->at(1).imageUri, std::optional<QString>(u"local_s.jpg"_s));
    // No text was edited before, so after the immediate save no mark is left to wait for.
    QVERIFY(!e.logic->scheduler().waiting());
  }

  // Done within 300 ms of the last keystroke: the full save writes it; no partial save follows.
  void doneWritesPendingEditsWithTheFullSaveOnly() {
    AppTestEnv env;
    CardWorld w;
    Editor e(w);
    e.logic->setName(u"汤"_s);
    // Leaves the save 200 ms away, so the name is still pending when done is pressed.
    e.advance(100);
    e.complete();
    QCOMPARE(e.stored()->recipeName, std::optional<QString>(u"汤"_s));
    QVERIFY(!e.logic->scheduler().waiting());
    // The full save has to clear the marks as well as stop the timer, or the same fields would be
    // written again later.
    QVERIFY(e.logic->scheduler().pending().isEmpty());
    QCOMPARE(e.details->size(), 1);
    QCOMPARE(e.details->first().at(0).toString(), e.uid());
    QCOMPARE(e.syncs(), 1);
    QCOMPARE(e.captures().size(), 1);
    QCOMPARE(e.captures().first().at(0), u"success"_s);
    QCOMPARE(e.captures().first().at(1), u"manual"_s);
  }

  void doneTwiceRunsOnce() {
    AppTestEnv env;
    CardWorld w;
    Editor e(w);
    e.logic->setName(u"汤"_s);
    e.complete();
    // The page has already left with the first press; the second must not open the details, ask
    // for a sync or end the capture again.
    e.complete();
    QCOMPARE(e.details->size(), 1);
    QCOMPARE(e.syncs(), 1);
    QCOMPARE(e.captures().size(), 1);
  }

  // A new recipe with nothing but the default pair is deleted on done; any content keeps it.
  void doneOnANewRecipe_data() {
    QTest::addColumn<QString>("content");
    QTest::addColumn<bool>("kept");
    QTest::newRow("only the default pair") << u""_s << false;
    // Clearing the text brings the default pair back, so a recipe that was touched and emptied
    // counts as untouched.
    QTest::newRow("an emptied text list") << u"text"_s << false;
    QTest::newRow("one tag") << u"tag"_s << true;
    QTest::newRow("one record") << u"record"_s << true;
    QTest::newRow("an amount") << u"amount"_s << true;
  }
  void doneOnANewRecipe() {
    QFETCH(QString, content);
    QFETCH(bool, kept);
    AppTestEnv env;
    CardWorld w;
    Editor e(w);
    if (content == u"tag"_s) {
      e.ports->tagAnswer = {w.addTag(u"汤"_s)};
      runTask(e.logic->selectTagsTask());
    } else if (content == u"record"_s) {
      e.ports->newRecordAnswer = ExperienceInfo::newData(e.uid(), u"好吃"_s, std::nullopt);
      runTask(e.logic->addNoteTask());
    } else if (content == u"amount"_s) {
      e.logic->setFoodAmount(e.foodKey(1), u"1"_s);
    } else if (content == u"text"_s) {
      e.logic->setFoodText(u"x"_s);
      e.logic->setFoodText(u""_s);
    }
    // Counted from here, so that a sync asked for while the content was being added is not taken
    // for the one done asks for.
    const int syncsBefore = e.syncs();
    QVERIFY(e.done());
    QCOMPARE(e.stored().has_value(), kept);
    QCOMPARE(e.captures().size(), 1);
    QCOMPARE(e.captures().first().at(0), kept ? u"success"_s : u"cancel"_s);
    QCOMPARE(e.syncs() - syncsBefore, kept ? 1 : 0);
    // A kept recipe goes on to its details page, while a deleted one has nothing to show and the
    // page just closes.
    QCOMPARE(kept ? e.details->size() : e.closed->size(), 1);
  }

  // A failed full save keeps the page; a second press that works leaves; one capture end.
  void aFailedFullSaveKeepsThePage() {
    AppTestEnv env;
    CardWorld w;
    Editor e(w);
    // Refused after the editor has opened, because a new recipe is inserted on opening and that
    // write has to succeed.
    refuseRecipeWrites(w);
    e.logic->setName(u"粥"_s);
    QVERIFY(!e.done());
    // Waits with the event loop running, since the bar need not be up the moment the task returns.
    QTRY_COMPARE(e.caps.failureBars(), 1);
    QCOMPARE(e.caps.logger->errors.size(), 1);
    QCOMPARE(e.details->size(), 0);
    QCOMPARE(e.closed->size(), 0);
    QCOMPARE(e.captures().size(), 1);
    QCOMPARE(e.captures().first().at(0), u"failure"_s);
    QCOMPARE(e.captures().first().at(2), u"storage"_s);
    QCOMPARE(e.syncs(), 0);
    w.db->exec(u"DROP TRIGGER refuse_insert"_s);
    w.db->exec(u"DROP TRIGGER refuse_update"_s);
    e.logic->setName(u"汤"_s);
    e.complete();
    QCOMPARE(e.details->size(), 1);
    // The capture ended with the failure. The later success must not add a second end, so the
    // count stays at one.
    QCOMPARE(e.captures().size(), 1);
    QCOMPARE(e.stored()->recipeName, std::optional<QString>(u"汤"_s));
  }

  void aFailedPartialSaveShowsTheBar() {
    AppTestEnv env;
    CardWorld w;
    Editor e(w);
    refuseRecipeWrites(w);
    e.logic->setName(u"粥"_s);
    // Lets the timer run out, so the failure comes from the partial save without any press of
    // done.
    e.advance(300);
    QTRY_COMPARE(e.caps.failureBars(), 1);
    QCOMPARE(e.caps.logger->errors.size(), 1);
  }

  void editModeHandsBackTheRecipe() {
    AppTestEnv env;
    CardWorld w;
    Editor e(w, storedRecipe(w));
    QCOMPARE(e.logic->pagerType(), 1);
    e.logic->setDescription(u"家常"_s);
    e.complete();
    // Edit mode returns to the page that opened it and hands the recipe over in the close signal,
    // where create mode opens the details.
    QCOMPARE(e.closed->size(), 1);
    const RecipeInfo back = e.closed->first().at(0).value<RecipeInfo>();
    QCOMPARE(back.recipeDescription, std::optional<QString>(u"家常"_s));
    QCOMPARE(e.stored()->recipeDescription, std::optional<QString>(u"家常"_s));
    // Edit mode carries no capture.
    QVERIFY(e.captures().isEmpty());
  }

  // No recipe holder: the insertion fails, is logged and the page closes.
  void aFailedInsertionClosesAndLogs() {
    AppTestEnv env;
    CardWorld w;
    auto ports = std::make_shared<FakeEditRecipePorts>();
    ProgramCapabilities caps;
    EditRecipeLogic logic;
    QVERIFY(ModelWatch::watchModelsOf(&logic));
    logic.setPorts(ports);
    caps.handTo(&logic);
    logic.setRouteArguments(AppPage::editRecipeParameters(0));
    QSignalSpy closed(&logic, &EditRecipeLogic::closeRequested);
    logic.start();
    QCOMPARE(closed.size(), 1);
    QCOMPARE(caps.logger->errors.size(), 1);
    // The close request alone is not enough: a page whose recipe could not be inserted must not
    // count as ready either.
    QVERIFY(!logic.ready());
  }

  void anUnknownPageTypeCloses_data() {
    QTest::addColumn<QVariantMap>("arguments");
    QTest::newRow("type 2") << QVariantMap{{u"PagerTyp"_s, u"2"_s}};
    QTest::newRow("no type") << QVariantMap{};
    // The type is valid but the recipe argument is absent, so there is nothing to edit.
    QTest::newRow("edit without a recipe") << QVariantMap{{u"PagerTyp"_s, u"1"_s}};
  }
  void anUnknownPageTypeCloses() {
    QFETCH(QVariantMap, arguments);
    AppTestEnv env;
    CardWorld w;
    EditRecipeLogic logic;
    QVERIFY(ModelWatch::watchModelsOf(&logic));
    logic.setPorts(std::make_shared<FakeEditRecipePorts>());
    logic.setRecipes(&w.h->recipes);
    logic.setRouteArguments(arguments);
    QSignalSpy closed(&logic, &EditRecipeLogic::closeRequested);
    logic.start();
    QCOMPARE(closed.size(), 1);
    // A refused page must not leave a new recipe behind in the holder.
    QVERIFY(w.h->recipes.showRecipeList().isEmpty());
  }

  // Leaving other than by done: pending marks are written at once; an empty new recipe goes.
  void leavingOtherwiseWritesPendingMarks() {
    AppTestEnv env;
    CardWorld w;
    QString uid;
    {
      Editor e(w);
      uid = e.uid();
      e.logic->setName(u"汤"_s);
      // Called while the editor still exists, with the clock standing still. The name must be in
      // the holder right after, without waiting for the timer.
      e.logic->pageClosing();
      QCOMPARE(w.h->recipes.getRecipe(uid)->recipeName, std::optional<QString>(u"汤"_s));
      QVERIFY(e.captures().isEmpty());
    }
    // The editor is gone by now, and its end must not remove a recipe that has a name.
    QVERIFY(w.h->recipes.getRecipe(uid).has_value());
    {
      // No edit and no pageClosing() here: destroying the logic has to be enough to remove the
      // empty recipe.
      Editor e(w);
      uid = e.uid();
    }  // destroyed with the page
    QVERIFY(!w.h->recipes.getRecipe(uid).has_value());
  }

  // The session's holder goes (a sign-out): what is pending reaches it first.
  void aHolderThatGoesGetsThePendingMarks() {
    AppTestEnv env;
    CardWorld w;
    Editor e(w, storedRecipe(w));
    e.logic->setName(u"新名字"_s);
    // The marks have to be written before the old holder is let go, as afterwards there is nowhere
    // to save them.
    e.logic->setRecipes(nullptr);
    QCOMPARE(w.h->recipes.getRecipe(e.uid())->recipeName, std::optional<QString>(u"新名字"_s));
  }

  // ---- dragging ----

  void dragRules_data() {
    // f1 stands for the line at index 1 and s0 for the step at index 0; key() turns them into real
    // keys. The last two columns are both lists after the move.
    QTest::addColumn<QString>("dragged");
    QTest::addColumn<QString>("other");
    QTest::addColumn<bool>("answer");
    QTest::addColumn<QStringList>("foods");
    QTest::addColumn<QStringList>("steps");
    const QStringList foods{u"#食材"_s, u"a|"_s, u"b|"_s, u"c|"_s};
    const QStringList steps{u"1|"_s, u"2|"_s, u"3|"_s};
    // The dragged line takes the place of the one it is dropped on: index 1 onto index 3 turns a,
    // b, c into b, c, a.
    QTest::newRow("line down") << u"f1"_s << u"f3"_s << true << QStringList{u"#食材"_s, u"b|"_s, u"c|"_s, u"a|"_s} << steps;
    QTest::newRow("line up") << u"f3"_s << u"f1"_s << true << QStringList{u"#食材"_s, u"c|"_s, u"a|"_s, u"b|"_s} << steps;
    // The first line is fixed. It can be neither moved nor displaced, so both directions are
    // refused and nothing changes.
    QTest::newRow("onto the first line") << u"f2"_s << u"f0"_s << false << foods << steps;
    QTest::newRow("the first line") << u"f0"_s << u"f2"_s << false << foods << steps;
    QTest::newRow("step onto a line") << u"s0"_s << u"f1"_s << false << foods << steps;
    QTest::newRow("line onto a step") << u"f1"_s << u"s0"_s << false << foods << steps;
    // Steps have no fixed first place, so one can be dropped on index 0.
    QTest::newRow("step to the first place") << u"s2"_s << u"s0"_s << true << foods << QStringList{u"3|"_s, u"1|"_s, u"2|"_s};
    QTest::newRow("first step down") << u"s0"_s << u"s1"_s << true << foods << QStringList{u"2|"_s, u"1|"_s, u"3|"_s};
    // A dragged key that belongs to neither list is answered with true, though nothing moves.
    QTest::newRow("something else") << u"header"_s << u"f1"_s << true << foods << steps;
  }
  void dragRules() {
    QFETCH(QString, dragged);
    QFETCH(QString, other);
    QFETCH(bool, answer);
    QFETCH(QStringList, foods);
    QFETCH(QStringList, steps);
    QList<FoodInfo> f{heading(u"食材"_s), line(u"a"_s), line(u"b"_s), line(u"c"_s)};
    QList<StepInfo> s{StepInfo(std::nullopt, u"1"_s), StepInfo(std::nullopt, u"2"_s), StepInfo(std::nullopt, u"3"_s)};
    const auto key = [&](const QString& name) {
      if (name.startsWith(u'f')) return f.at(name.mid(1).toInt()).key();
      if (name.startsWith(u's')) return s.at(name.mid(1).toInt()).key();
      // Other names pass through as they are, which gives the last row a key no list knows.
      return name;
    };
    const QString a = key(dragged), b = key(other);
    QCOMPARE(edit_recipe_rules::dragMove(a, b, f, s), answer);
    QCOMPARE(describe(f), foods);
    QCOMPARE(describe(s), steps);
  }

  void aDragMarksItsList() {
    AppTestEnv env;
    CardWorld w;
    Editor e(w, storedRecipe(w));
    QVERIFY(e.logic->dragMove(e.foodKey(2), e.foodKey(1)));
    // A drag marks its list and waits for the timer like typing does, so two drags in both lists
    // end in one wait.
    QCOMPARE(e.logic->scheduler().pending(), (QList<Field>{Field::foodList}));
    QVERIFY(e.logic->dragMove(e.stepKey(3), e.stepKey(0)));
    QCOMPARE(e.logic->scheduler().pending(), (QList<Field>{Field::foodList, Field::stepList}));
    e.advance(300);
    QCOMPARE(describe(*e.stored()->foodList), (QStringList{u"#食材"_s, u"鸡蛋|3个"_s, u"番茄|2个"_s}));
    QCOMPARE(describe(*e.stored()->stepList), (QStringList{u"d|"_s, u"a|"_s, u"b|"_s, u"c|"_s}));
    // The rows follow the list, by key.
    QCOMPARE(e.logic->foodModel()->rows().at(1).key, e.foodKey(1));
    QCOMPARE(e.logic->foodModel()->rows().at(1).name, u"鸡蛋"_s);
  }

  // ---- ingredients ----

  // Enter: name → its amount; amount → a new line below; a heading → the next line, or a
  // new line when it is the last.
  void enterFlow_data() {
    QTest::addColumn<int>("line");
    QTest::addColumn<bool>("amount");
    QTest::addColumn<int>("focusLine");
    QTest::addColumn<bool>("focusAmount");
    QTest::addColumn<int>("count");
    // Lines: #食材, a, #b, c, #d
    QTest::newRow("name to amount") << 1 << false << 1 << true << 5;
    // The new line takes index 2 and pushes the heading #b down, so five lines become six.
    QTest::newRow("amount to a new line") << 1 << true << 2 << false << 6;
    QTest::newRow("heading to the next line") << 2 << false << 3 << false << 5;
    QTest::newRow("first heading to the next line") << 0 << false << 1 << false << 5;
    // No line follows the heading at index 4, so one is added at 5; the other headings just pass
    // the focus on.
    QTest::newRow("last heading adds a line") << 4 << false << 5 << false << 6;
  }
  void enterFlow() {
    QFETCH(int, line);
    QFETCH(bool, amount);
    QFETCH(int, focusLine);
    QFETCH(bool, focusAmount);
    QFETCH(int, count);
    AppTestEnv env;
    CardWorld w;
    Editor e(w, storedRecipe(w, [](RecipeInfo& r) {
      // The local int named line hides the helper of the same name, so the helper is called with
      // its global scope.
      r.foodList = QList<FoodInfo>{heading(u"食材"_s), ::line(u"a"_s), heading(u"b"_s), ::line(u"c"_s), heading(u"d"_s)};
    }));
    e.logic->foodEnter(e.foodKey(line), amount);
    QCOMPARE(e.recipe().foodList->size(), count);
    QCOMPARE(e.focus->size(), 1);
    // The key is looked up after the call, so focusLine is an index into the list with the new
    // line in it.
    QCOMPARE(e.focus->first().at(0).toString(), e.foodKey(focusLine));
    QCOMPARE(e.focus->first().at(1).toBool(), focusAmount);
    // The rows that end with six lines are those that add one, and what is added must be an
    // ingredient, not a heading.
    if (count == 6) QVERIFY(!e.recipe().foodList->at(focusLine).isGroup);
  }

  void aGroupUnderLineThreeIsFourthAndFocused() {
    AppTestEnv env;
    CardWorld w;
    Editor e(w, storedRecipe(w, [](RecipeInfo& r) {
      r.foodList = QList<FoodInfo>{heading(u"食材"_s), line(u"a"_s), line(u"b"_s), line(u"c"_s)};
    }));
    e.logic->foodFocused(e.foodKey(2));
    QCOMPARE(e.logic->addFoodIndex(), 2);
    // true asks for a heading. It goes right below the given line, so index 2 puts it at index 3,
    // and c moves to 4.
    e.logic->insertFood(e.foodKey(2), true);
    QCOMPARE(describe(*e.recipe().foodList), (QStringList{u"#食材"_s, u"a|"_s, u"b|"_s, u"#"_s, u"c|"_s}));
    QVERIFY(e.recipe().foodList->at(3).isGroup);
    QCOMPARE(e.lastFocus(), e.foodKey(3));
    QCOMPARE(e.logic->foodModel()->rows().size(), 5);
    QCOMPARE(e.logic->foodModel()->rows().at(3).isGroup, true);
  }

  void theFirstLineStays() {
    AppTestEnv env;
    CardWorld w;
    Editor e(w, storedRecipe(w));
    // Removing the first line is ignored without an error, and the list keeps its three lines.
    e.logic->removeFood(e.foodKey(0));
    QCOMPARE(e.recipe().foodList->size(), 3);
    e.logic->removeFood(e.foodKey(2));
    QCOMPARE(describe(*e.recipe().foodList), (QStringList{u"#食材"_s, u"番茄|2个"_s}));
    e.complete();
    QCOMPARE(describe(*e.stored()->foodList), (QStringList{u"#食材"_s, u"番茄|2个"_s}));
  }

  void textModeBothWays() {
    AppTestEnv env;
    CardWorld w;
    Editor e(w, storedRecipe(w, [](RecipeInfo& r) {
      r.foodList = QList<FoodInfo>{heading(u"Spices"_s), line(u"Salt"_s, u"5 g"_s), line(u"Sugar"_s)};
    }));
    e.logic->toggleFoodMode();
    QVERIFY(e.logic->foodTextMode());
    QVERIFY(e.ports->foodMode);
    // In text form a heading starts with "#", name and amount are joined by " * ", and a line
    // without an amount is the name alone. Each line ends with a line break, the last one too.
    QCOMPARE(e.logic->foodText(), u"#Spices\nSalt * 5 g\nSugar\n"_s);
    // Showing the text (a caret placed in it) converts nothing and marks nothing.
    e.logic->setFoodText(e.logic->foodText());
    QVERIFY(e.logic->scheduler().pending().isEmpty());
    // "Eggs*2" is read the same without blanks. The text is not rewritten while it is being
    // edited; the blanks appear when it is built again from the list below.
    e.logic->setFoodText(u"#Spices\nSalt * 5 g\nSugar\nEggs*2\n#Greens\n"_s);
    QCOMPARE(describe(*e.recipe().foodList),
             (QStringList{u"#Spices"_s, u"Salt|5 g"_s, u"Sugar|"_s, u"Eggs|2"_s, u"#Greens"_s}));
    QCOMPARE(e.logic->scheduler().pending(), (QList<Field>{Field::foodList}));
    e.logic->toggleFoodMode();
    QVERIFY(!e.logic->foodTextMode());
    QCOMPARE(e.logic->foodModel()->rows().size(), 5);
    // Back to text: the same text, no blanks added.
    e.logic->toggleFoodMode();
    QCOMPARE(e.logic->foodText(), u"#Spices\nSalt * 5 g\nSugar\nEggs * 2\n#Greens\n"_s);
  }

  void aClearedTextGivesTheDefaultPair() {
    AppTestEnv env;
    CardWorld w;
    Editor e(w, storedRecipe(w));
    e.logic->toggleFoodMode();
    // Blanks and line breaks alone count as no text, and the list falls back to what a new recipe
    // starts with.
    e.logic->setFoodText(u"  \n"_s);
    QCOMPARE(describe(*e.recipe().foodList), (QStringList{u"#食材"_s, u"|"_s}));
  }

  void absentListsAreFilled() {
    AppTestEnv env;
    CardWorld w;
    RecipeInfo r = storedRecipe(w);
    // Just the copy given to the editor loses its lists; the stored recipe keeps them.
    r.foodList.reset();
    r.stepList.reset();
    Editor e(w, r);
    QVERIFY(e.recipe().foodList.has_value());
    QVERIFY(e.recipe().stepList.has_value());
    e.logic->addStep({});
    QCOMPARE(e.recipe().stepList->size(), 1);
    e.logic->insertFood({}, false);
    // One line after one insertion: an absent list is filled with an empty one, not with the
    // default pair. An empty key adds at the end.
    QCOMPARE(e.recipe().foodList->size(), 1);
  }

  void theTipGoesWithTheGuide() {
    AppTestEnv env;
    CardWorld w;
    Editor e(w);
    // The fake's tip is on from the start, but the page must show it in text mode alone.
    QVERIFY(!e.logic->showFoodTextTip());
    e.logic->toggleFoodMode();
    QVERIFY(e.logic->showFoodTextTip());
    // Opening the guide also clears the tip in the ports, so it is gone although text mode is
    // still on.
    e.logic->toTextDoc();
    QVERIFY(!e.logic->showFoodTextTip());
    QCOMPARE(e.ports->guides, 1);
  }

  // ---- steps ----

  void addUnderTheSecondOfFour() {
    AppTestEnv env;
    CardWorld w;
    Editor e(w, storedRecipe(w));
    e.logic->stepFocused(e.stepKey(1), true);
    QCOMPARE(e.logic->focusedStep(), e.stepKey(1));
    e.logic->addStep(e.stepKey(1));
    QCOMPARE(describe(*e.recipe().stepList), (QStringList{u"a|"_s, u"b|"_s, u"|"_s, u"c|"_s, u"d|"_s}));
    // The key at index 2 is that of the new step, since c has moved on. Both the focus request and
    // the remembered step must follow to it.
    QCOMPARE(e.lastFocus(), e.stepKey(2));
    QCOMPARE(e.logic->focusedStep(), e.stepKey(2));
  }

  void threePicturesAfterTheSecond_data() {
    QTest::addColumn<int>("anchor");
    // -1 is turned into an empty key, which means the end of the list.
    QTest::addColumn<QStringList>("steps");
    QTest::newRow("after the second") << 1 << QStringList{u"a|"_s, u"b|"_s, u"|local_1"_s, u"|local_2"_s, u"|local_3"_s, u"c|"_s, u"d|"_s};
    QTest::newRow("at the end") << -1 << QStringList{u"a|"_s, u"b|"_s, u"c|"_s, u"d|"_s, u"|local_1"_s, u"|local_2"_s, u"|local_3"_s};
  }
  void threePicturesAfterTheSecond() {
    QFETCH(int, anchor);
    QFETCH(QStringList, steps);
    AppTestEnv env;
    CardWorld w;
    Editor e(w, storedRecipe(w));
    e.ports->picturesAnswer = {u"local_1"_s, u"local_2"_s, u"local_3"_s};
    // Each picture becomes a step of its own without text, in the order picked. Placing them all
    // directly after the anchor would turn the order round.
    runTask(e.logic->addPictureStepsTask(anchor < 0 ? QString() : e.stepKey(anchor)));
    QCOMPARE(describe(*e.recipe().stepList), steps);
    QCOMPARE(e.caps.host.everPushed.size(), 1);  // the loading dialog, closed again
    QVERIFY(e.caps.host.routes.isEmpty());
    // Unlike a picture put into an existing step, new picture steps wait for the timer.
    QCOMPARE(e.logic->scheduler().pending(), (QList<Field>{Field::stepList}));
    QCOMPARE(e.ports->holds.size(), 3);
  }

  void aCancelledPickClosesTheDialog() {
    AppTestEnv env;
    CardWorld w;
    Editor e(w, storedRecipe(w));
    // The fake's list of pictures is left empty, which stands for a cancelled pick.
    runTask(e.logic->addPictureStepsTask(e.stepKey(1)));
    QCOMPARE(e.caps.host.everPushed.size(), 1);  // the loading dialog, closed again
    QVERIFY(e.caps.host.routes.isEmpty());
    QCOMPARE(e.recipe().stepList->size(), 4);
    QVERIFY(e.logic->scheduler().pending().isEmpty());
  }

  void allStepsRemovedStoresAnEmptyList() {
    AppTestEnv env;
    CardWorld w;
    Editor e(w, storedRecipe(w));
    while (!e.recipe().stepList->isEmpty()) e.logic->removeStep(e.stepKey(0));
    // Steps have no counterpart to the fixed first ingredient, so the list can become empty.
    QCOMPARE(e.logic->stepModel()->rows().size(), 0);
    e.complete();
    // Stored as a list with no steps, which is not the same as no list: both checks are needed.
    QVERIFY(e.stored()->stepList.has_value());
    QVERIFY(e.stored()->stepList->isEmpty());
  }

  // The document's steps replace the recipe's only when they differ.
  void documentStepsReplaceOnlyWhenChanged() {
    AppTestEnv env;
    CardWorld w;
    Editor e(w, storedRecipe(w));
    e.logic->toggleStepMode();
    QVERIFY(e.ports->stepMode);
    // Steps turned into a document and back must compare equal, or opening the document would
    // already mark the recipe as changed.
    const QList<StepInfo> same = step_document::documentToStep(step_document::stepToDocument(*e.recipe().stepList));
    e.logic->applyDocumentSteps(same);
    QVERIFY(e.logic->scheduler().pending().isEmpty());
    // "---" on a line of its own inside a step's text splits it.
    StepDocument document = step_document::stepToDocument(*e.recipe().stepList);
    // The text before the separator becomes a step "x" in front of the four old ones, which makes
    // five.
    document.prepend(StepDocumentOp::run(u"x\n---\n"_s));
    e.logic->applyDocumentSteps(step_document::documentToStep(step_document::merged(document)));
    QCOMPARE(e.recipe().stepList->first().description, std::optional<QString>(u"x"_s));
    QCOMPARE(e.recipe().stepList->size(), 5);
    e.advance(300);
    QCOMPARE(e.stored()->stepList->size(), 5);
  }

  void theDocumentPictureIsLoggedByName() {
    AppTestEnv env;
    CardWorld w;
    Editor e(w);
    QSignalSpy picked(e.logic.get(), &EditRecipeLogic::documentPicturePicked);
    runTask(e.logic->pickDocumentPictureTask());
    // No answer was set, so this pick is cancelled and must send no signal.
    QCOMPARE(picked.size(), 0);
    e.ports->pictureAnswer = u"local_p.jpg"_s;
    runTask(e.logic->pickDocumentPictureTask());
    QCOMPARE(picked.size(), 1);
    QCOMPARE(picked.first().at(0).toString(), u"local_p.jpg"_s);
    // A single entry for two picks: the cancelled one is not logged.
    QCOMPARE(e.caps.logger->infos, QStringList{u"onImagePickCallback=local_p.jpg"_s});
  }

  // ---- records ----

  void records() {
    AppTestEnv env;
    CardWorld w;
    RecipeInfo r = storedRecipe(w);
    const ExperienceInfo first = w.h->recipes.addExpFromData(ExperienceInfo::newData(r.uid, u"一"_s, std::nullopt));
    const ExperienceInfo second = w.h->recipes.addExpFromData(ExperienceInfo::newData(r.uid, QString(), std::nullopt));
    // r was copied before the records were added, so they are put into it by hand.
    r.expList = QList<ExperienceInfo>{first, second};
    Editor e(w, r);
    // Reads the rows in the order they are shown, which the checks on position below depend on.
    const auto uids = [&] {
      QStringList out;
      for (const auto& row : e.logic->recordModel()->rows()) out << row.uid;
      return out;
    };
    QCOMPARE(uids(), (QStringList{first.uid, second.uid}));
    // A long press on a record without text: nothing.
    QGuiApplication::clipboard()->setText(u"before"_s);
    e.logic->copyExperience(second.uid);
    QCOMPARE(QGuiApplication::clipboard()->text(), u"before"_s);
    QVERIFY(e.caps.snackTexts().isEmpty());
    e.logic->copyExperience(first.uid);
    QCOMPARE(QGuiApplication::clipboard()->text(), u"一"_s);
    QCOMPARE(e.caps.snackTexts(), QStringList{u"复制成功"_s});
    // Edited in its dialog: to the top.
    ExperienceInfo changed = second;
    changed.content = u"二"_s;
    e.ports->updateRecordAnswer = changed;
    runTask(e.logic->openExperienceTask(second.uid));
    QCOMPARE(uids(), (QStringList{second.uid, first.uid}));
    // Removed at once, with a sync request.
    e.logic->delExperience(first.uid);
    QCOMPARE(uids(), QStringList{second.uid});
    // The count covers the whole test, so copying and editing a record asked for no sync here.
    QCOMPARE(e.syncs(), 1);
    // Gone from the holder without any wait for the save timer.
    QVERIFY(!w.h->recipes.getExp(first.uid).has_value());
  }

  // ---- source address ----

  void openingTheSource_data() {
    QTest::addColumn<QString>("origin");
    QTest::addColumn<QString>("opened");
    // The address is cut out of the text around it and ends before the full-width comma.
    QTest::newRow("inside a text") << u"看这里 https://a.b/c，更多"_s << u"https://a.b/c"_s;
    QTest::newRow("plain") << u"http://a.b/c"_s << u"http://a.b/c"_s;
    // Other schemes than http and https are not opened. They end like an absent address, with one
    // message in the error colour.
    QTest::newRow("file") << u"file://a/b"_s << QString();
    QTest::newRow("script") << u"javascript:x"_s << QString();
    QTest::newRow("none") << u""_s << QString();
  }
  void openingTheSource() {
    QFETCH(QString, origin);
    QFETCH(QString, opened);
    AppTestEnv env;
    CardWorld w;
    Editor e(w);
    e.logic->setOriginUri(origin);
    e.logic->openOrigin();
    QCOMPARE(e.caps.launched(), opened.isEmpty() ? QStringList() : QStringList{opened});
    QCOMPARE(e.caps.snackTexts().size(), opened.isEmpty() ? 1 : 0);
    if (opened.isEmpty()) QCOMPARE(e.caps.snackColour(), SnackBarColor::error);
  }

  // ---- picture holds ----

  void theEditorHoldsWhatItShows() {
    AppTestEnv env;
    CardWorld w;
    auto ports = std::make_shared<FakeEditRecipePorts>();
    {
      Editor e(w, storedRecipe(w, [](RecipeInfo& r) {
        r.coverUri = u"local_c.jpg"_s;
        (*r.stepList)[0].imageUri = u"local_s.jpg"_s;
      }));
      // Keeps the editor's ports alive past the editor, so the holds can be checked after it is
      // destroyed.
      ports = e.ports;
      // Opening the page holds the cover and the picture of the first step.
      QCOMPARE(ports->holds.keys().size(), 2);
      e.logic->removeStep(e.stepKey(0));
      QCOMPARE(ports->holds.keys(), QStringList{u"local_c.jpg"_s});
    }
    // Removing the step gave back its picture; the end of the editor has to give back the cover.
    QVERIFY(ports->holds.isEmpty());
  }

  // Through the program's own ports and the record editor: the clean-up sees the holds.
  void thePictureCleanUpSeesTheHolds() {
    AppTestEnv env;
    CardWorld w;
    // The holds are kept under local file names, not under the references in the recipe, so both
    // are converted for comparison.
    const QString cover = PathExtension::localFileName(u"local_hold_cover.jpg"_s);
    const QString record = PathExtension::localFileName(u"local_hold_record.jpg"_s);
    {
      RecipeInfo r = storedRecipe(w, [](RecipeInfo& r) { r.coverUri = u"local_hold_cover.jpg"_s; });
      // The window's own ports: the picture holds are the program's.
      const PagePorts pagePorts;
      // Declared after the ports, so it is destroyed before them and the pointer it was given
      // stays valid throughout.
      EditRecipeLogic logic;
      QVERIFY(ModelWatch::watchModelsOf(&logic));
      logic.setProperty("pagePorts", QVariant::fromValue(const_cast<PagePorts*>(&pagePorts)));
      logic.setRecipes(&w.h->recipes);
      QVariantMap arguments = AppPage::editRecipeParameters(1);
      arguments.insert(u"recipeInfo"_s, QVariant::fromValue(r));
      logic.setRouteArguments(arguments);
      logic.start();
      QVERIFY(EditorImageHolds::names().contains(cover));
      {
        EditGraphicLogic graphic;
        graphic.setImages({u"local_hold_record.jpg"_s});
        QVERIFY(EditorImageHolds::names().contains(record));
        graphic.setImages({});
        QVERIFY(!EditorImageHolds::names().contains(record));
        // Held once more, so that the end of the record editor has something to release.
        graphic.setImages({u"local_hold_record.jpg"_s});
      }
      QVERIFY(!EditorImageHolds::names().contains(record));
    }
    // Checked outside the block, once the logic is destroyed; the clean-up is then free to take
    // the cover.
    QVERIFY(!EditorImageHolds::names().contains(cover));
  }
};

// Needs a GUI application, because the records test uses the clipboard.
QTEST_MAIN(TestEditRecipeLogic)
#include "tst_edit_recipe_logic.moc"
