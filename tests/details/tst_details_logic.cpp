// The recipe detail page's logic over a real recipe holder with fake outside ports: layout
// metrics, step picture placement, ingredient rows and servings, and the page's actions.

#include "card_world.h"
#include "fake_details_ports.h"
#include "model_watch.h"
#include "qml/program_capabilities.h"
#include "run_task.h"

#include "app_test_env.h"
#include "base/util/amount_scaler.h"
#include "base/util/text_util.h"
#include "app/navigation/app_page.h"
#include "pager/details/details_logic.h"

#include <QAbstractItemModelTester>
#include <QClipboard>
#include <QGuiApplication>
#include <QQmlEngine>
#include <QSignalSpy>
#include <QTest>

using namespace Qt::StringLiterals;

namespace {

// Ten units a character: widths that do not depend on the fonts installed.
DetailsFoodMeasure fixedMeasure() {
  // Only the measure callback is replaced, and the other members of the struct keep their
  // defaults. The font argument is ignored, so "AB" measures 20 in whatever font the layout asks
  // about, and the row expectations can be worked out by hand.
  DetailsFoodMeasure m;
  m.measure = [](const QString& text, const QFont&) { return double(text.size()) * 10; };
  return m;
}

// The default amount is one character, so line("A") measures 10 for the name and 10 for the amount
// under fixedMeasure. Pass an amount when a test depends on scaling or on what gets stored.
FoodInfo line(const QString& name, const QString& amount = u"1"_s) { return FoodInfo(false, name, amount); }
FoodInfo heading(const QString& name) { return FoodInfo(true, name, std::nullopt); }

// Turns rows into short text so that a whole layout compares in one go. A pair with nothing on its
// right reads "[A|]" while a full-width line reads "[A]", so the two kinds cannot be mistaken for
// each other.
QStringList describe(const QList<DetailsFoodRow>& rows) {
  QStringList out;
  for (const auto& r : rows) {
    switch (r.kind) {
      case DetailsFoodRow::Kind::heading: out << u"#"_s + r.name; break;
      case DetailsFoodRow::Kind::single: out << u"["_s + r.name + u"]"_s; break;
      case DetailsFoodRow::Kind::pair: out << u"["_s + r.name + u"|"_s + r.rightName + u"]"_s; break;
    }
  }
  return out;
}

// A page logic over the world's holder with fake ports and the program's capabilities (the
// kit over a window stand-in, the browser over a recording launcher), on a window of that size.
struct Page {
  // Shared with the logic, so a test can change answers and read counters while the page is
  // running. Members are destroyed in reverse order, which means the logic goes before the
  // capabilities and before this reference to the ports.
  std::shared_ptr<FakeDetailsPorts> ports = std::make_shared<FakeDetailsPorts>();
  ProgramCapabilities caps;
  std::unique_ptr<DetailsLogic> logic = std::make_unique<DetailsLogic>();
  // Default member initialisers run in declaration order, so this must stay below logic: it needs
  // the object to exist, and it starts watching the models before the constructor body hands the
  // logic any data.
  const bool m_logicModelsWatched = ModelWatch::watchModelsOf(logic.get());
  // Wires the logic up and sizes the window but loads nothing, so a test can still set picture
  // sizes, a navigator or a file recipe before it calls init(). Recipe-file pages pass an empty
  // uid and supply the recipe through setCookFileRecipe.
  Page(CardWorld& w, const QString& uid, double width = 1000, const QVariant& mode = u"normal"_s) {
    logic->setPorts(ports);
    caps.handTo(logic.get());
    logic->setFoodMeasure(fixedMeasure());
    logic->setRecipes(&w.h->recipes);
    logic->setShopping(&w.h->buyTodo);
    logic->setMode(mode);
    logic->setRecipeId(uid);
    resize(width);
  }
  // Width and height are two setters whose effect arrives later as one change. Without the event
  // processing here, a check made right after a resize would still see the layout of the previous
  // size.
  void resize(double width, double height = 800) {
    logic->setWindowWidth(width);
    logic->setWindowHeight(height);
    QCoreApplication::processEvents();  // the coalesced window change
  }
  // Blocks until the page's load has finished. It can be called again on the same page, and tests
  // use that to reload after changing the stored recipe or the file recipe.
  void init() { runTask(logic->initTask()); }
  QStringList stepLabels() const {
    QStringList out;
    for (const auto& r : logic->stepModel()->rows()) out << r.label;
    return out;
  }
  QStringList recordUids() const {
    QStringList out;
    for (const auto& r : logic->recordModel()->rows()) out << r.uid;
    return out;
  }
  QStringList snackTexts() const { return caps.snackTexts(); }
  // The index defaults to the first bar shown, so a test with several bars that checks the colour
  // without an index is checking the earliest one.
  [[nodiscard]] SnackBarColor snackColour(int i = 0) const { return caps.snackColour(i); }
  QStringList launched() const { return caps.launched(); }
};

// The fill callback runs after the default name is set, so it may overwrite or clear it. The
// recipe is written straight through the DAO, behind the holder's back, and the load() afterwards
// is what makes the holder see it. The returned copy carries the uid that the page is opened with.
RecipeInfo storeRecipe(CardWorld& w, const std::function<void(RecipeInfo&)>& fill) {
  RecipeInfo r = RecipeInfo::newRecipe();
  r.recipeName = u"番茄炒蛋"_s;
  fill(r);
  w.db->recipeDao().addBean(r);
  w.h->recipes.load();
  return r;
}

// The fake looks sizes up by the picture's source(), so the keys have to be built the same way.
// With a raw reference as key the lookup could miss, and the fake would throw as if the picture
// were unreadable.
QString pictureKey(const QString& reference) { return detailsPictureInfo(reference, false).source(); }

}  // namespace

// Qt Test runs a slot ending in _data before the slot of the same name, then calls that slot once
// per row. Tests that need storage create the environment first, then the card world, then the
// page; locals are destroyed in reverse, so the page is gone before the holder it points to.
class TestDetailsLogic : public QObject {
  Q_OBJECT

private Q_SLOTS:
  void metrics_data() {
    QTest::addColumn<double>("width");
    QTest::addColumn<int>("sizeType");
    QTest::addColumn<double>("content");
    QTest::addColumn<double>("food");
    // A wide window loses 48 for the side bar, leaving 952, and the ingredient column takes 0.382
    // of that: 952 × 0.382 = 363.664.
    QTest::newRow("1000") << 1000.0 << 2 << 952.0 << 363.664;
    // 760 × 0.382 would be about 290, which is below the floor, so the column gets 360 - 36 = 324.
    // The middle class has no side bar, so the content keeps the full 760.
    QTest::newRow("760 middle, the floor 360 - 36") << 760.0 << 1 << 760.0 << 324.0;
    QTest::newRow("800 wide, the floor 360 - 54") << 800.0 << 2 << 752.0 << 306.0;
    // Both limits apply here. The content stops at 1452, which is 1500 - 48, and 0.382 of that
    // would be about 555, so the ingredient column is held at 500.
    QTest::newRow("1600, the cap") << 1600.0 << 2 << 1452.0 << 500.0;
    // With the next two rows this pins the class borders: 719 is the last narrow width, 720 the
    // first middle one and 799 the last middle one. On a narrow window the ingredients take the
    // full content width.
    QTest::newRow("719 narrow") << 719.0 << 0 << 719.0 << 719.0;
    QTest::newRow("720 middle") << 720.0 << 1 << 720.0 << 324.0;
    QTest::newRow("799 middle") << 799.0 << 1 << 799.0 << 324.0;
  }
  void metrics() {
    QFETCH(double, width);
    QFETCH(int, sizeType);
    QFETCH(double, content);
    QFETCH(double, food);
    const DetailsPageTheme theme(width, 900);
    QCOMPARE(int(theme.sizeType()), sizeType);
    QVERIFY(qFuzzyCompare(theme.contentWidth(DetailsPageType::normal), content));
    // The share is a product of floating point numbers, so it is compared within a small
    // tolerance, and a failure prints the actual width with six decimals.
    QVERIFY2(qAbs(theme.foodWidth(DetailsPageType::normal) - food) < 1e-9,
             qPrintable(QString::number(theme.foodWidth(DetailsPageType::normal), 'f', 6)));
    // The answer says whether the given size differs from the theme's own. The same size gives
    // false, which lets a caller skip a new layout; one unit more in width or in height gives
    // true.
    QVERIFY(!theme.update(width, 900));
    QVERIFY(theme.update(width + 1, 900));
    QVERIFY(theme.update(width, 901));
  }

  // A top inset of 10: 16 above a normal page's body from the middle class on, none on
  // narrow windows; a plan page gets it on the wide class only.
  void topInsetPerClassAndMode_data() {
    QTest::addColumn<double>("width");
    QTest::addColumn<int>("type");
    QTest::addColumn<double>("top");
    QTest::newRow("narrow normal") << 700.0 << int(DetailsPageType::normal) << 0.0;
    QTest::newRow("middle normal") << 760.0 << int(DetailsPageType::normal) << 16.0;
    QTest::newRow("wide normal") << 1000.0 << int(DetailsPageType::normal) << 16.0;
    QTest::newRow("narrow plan") << 700.0 << int(DetailsPageType::planCooking) << 0.0;
    QTest::newRow("middle plan") << 760.0 << int(DetailsPageType::planCooking) << 0.0;
    QTest::newRow("wide plan") << 1000.0 << int(DetailsPageType::planCooking) << 16.0;
    QTest::newRow("narrow file") << 700.0 << int(DetailsPageType::singleCookFile) << 0.0;
    QTest::newRow("middle file") << 760.0 << int(DetailsPageType::listCookFile) << 16.0;
  }
  void topInsetPerClassAndMode() {
    QFETCH(double, width);
    QFETCH(int, type);
    QFETCH(double, top);
    // The four insets are left, top, right and bottom, so only the top one is set. Expected values
    // are 16 or 0 and never 26: the inset of 10 is not added to the 16.
    const DetailsPageTheme theme(width, 900, {0, 10, 0, 0});
    QCOMPARE(theme.pagerPadding(static_cast<DetailsPageType>(type)).top, top);
  }

  void insetsShapeTheWideClass() {
    // Side bar: the right inset + 48; a plan page leaves room for its indicator column.
    const DetailsPageTheme theme(1000, 900, {30, 0, 20, 5});
    // The right inset of 20 plus 48 gives 68. A normal page then has 1000 - 68 - 30 = 902 left for
    // content, a plan page 1000 - 142 - 30 = 828, and a recipe-file page, which has no bar, 950.
    QCOMPARE(theme.slideLeftBarWidth(), 68.0);
    QCOMPARE(theme.contentWidth(DetailsPageType::normal), 1000.0 - 68 - 30);
    QCOMPARE(theme.contentWidth(DetailsPageType::planCooking), 1000.0 - (14 + 128) - 30);
    QCOMPARE(theme.contentWidth(DetailsPageType::singleCookFile), 1000.0 - 20 - 30);
    // The left inset is missing from the padding because the content width has already given it
    // up. The top is 16 although the top inset is 0 here.
    QCOMPARE(theme.pagerPadding(DetailsPageType::normal), (DetailsInsets{0, 16, 20, 5}));
    // Negative insets are clamped to zero, so they can never make the content wider than the
    // window.
    const DetailsPageTheme negative(700, 900, {-5, -5, -5, -5});
    QCOMPARE(negative.windowPadding(), (DetailsInsets{0, 0, 0, 0}));
  }

  void tags() {
    // A tag joins the page type's number, the index, the uid and the scope with dashes:
    // planCooking is 1, so index 2 and uid "u" give "1-2-u" before the scope. Without a scope the
    // tag ends at the uid, and an index of -1 puts two dashes in a row.
    QCOMPARE(DetailsLogic::tagOf(u"u"_s, DetailsPageType::planCooking, 2, u"plan-details-3"_s),
             u"tag_det_1-2-u-plan-details-3"_s);
    QCOMPARE(DetailsLogic::tagOf(u"u"_s, DetailsPageType::normal, -1), u"tag_det_0--1-u"_s);
    // A → B → A from links: three pages, three controllers with their own tags.
    DetailsLogic a1, b, a2;
    a1.setRecipeId(u"a"_s);
    b.setRecipeId(u"b"_s);
    a2.setRecipeId(u"a"_s);
    // None of the three pages was given a scope, yet the tag goes on after the uid with a part of
    // its own. That part keeps the two pages on recipe "a" apart.
    QVERIFY(a1.tag().startsWith(u"tag_det_0--1-a-"_s));
    QVERIFY(a1.tag() != a2.tag());
    QCOMPARE(QSet<QString>({a1.tag(), b.tag(), a2.tag()}).size(), 3);
    // A plan page is found by its own scope.
    DetailsLogic plan;
    QVERIFY(ModelWatch::watchModelsOf(&plan));
    plan.setMode(u"planCooking"_s);
    plan.setIndex(2);
    plan.setRecipeId(u"u"_s);
    // An explicit scope takes the place of the page's own one, so the tag is predictable and the
    // owner of the plan can work it out from the same four values.
    plan.setScope(u"plan-details-3"_s);
    QCOMPARE(plan.tag(), u"tag_det_1-2-u-plan-details-3"_s);
  }

  void modeArguments_data() {
    QTest::addColumn<QVariant>("mode");
    QTest::addColumn<int>("type");
    QTest::newRow("name") << QVariant(u"singleCookFile"_s) << int(DetailsPageType::singleCookFile);
    QTest::newRow("ordinal") << QVariant(3) << int(DetailsPageType::listCookFile);
    // Digits passed as text count as an ordinal, so "1" means the same as the number 1. Text that
    // is neither a mode name nor an ordinal falls back to the normal page, as does an invalid
    // variant.
    QTest::newRow("ordinal as text") << QVariant(u"1"_s) << int(DetailsPageType::planCooking);
    QTest::newRow("unknown") << QVariant(u"other"_s) << int(DetailsPageType::normal);
    QTest::newRow("none") << QVariant() << int(DetailsPageType::normal);
  }
  void modeArguments() {
    QFETCH(QVariant, mode);
    QFETCH(int, type);
    QCOMPARE(int(DetailsLogic::pageTypeOf(mode)), type);
  }

  // Wide windows place a picture with text beside it when portrait or square, below when
  // landscape or unreadable (logged, the other steps unaffected); narrow
  // windows place every picture below and read only sizes not read yet.
  void stepPlacement() {
    AppTestEnv env;
    CardWorld w;
    // The six steps cover each way to a placement: landscape, portrait, square, unreadable, text
    // without a picture, and a picture without text. The last one uses the portrait file again, so
    // only the missing text can put it below.
    const RecipeInfo r = storeRecipe(w, [](RecipeInfo& x) {
      x.stepList = QList<StepInfo>{StepInfo(u"local_land.jpg"_s, u"横"_s), StepInfo(u"local_port.jpg"_s, u"竖"_s),
                                   StepInfo(u"local_square.jpg"_s, u"方"_s), StepInfo(u"local_gone.jpg"_s, u"无"_s),
                                   StepInfo(std::nullopt, u"text"_s), StepInfo(u"local_port.jpg"_s, std::nullopt)};
    });
    Page p(w, r.uid, 1000);
    p.ports->sizes = {{pictureKey(u"local_land.jpg"_s), QSize(400, 200)},
                      {pictureKey(u"local_port.jpg"_s), QSize(200, 400)},
                      {pictureKey(u"local_square.jpg"_s), QSize(300, 300)}};
    p.init();
    QCOMPARE(p.logic->stepPagerState(), 1);
    using T = ImageShowType;
    // 400×200 goes below; 200×400 and 300×300 go beside the text. The unreadable picture falls
    // back to below, and the two steps lacking a picture or a text stay below as well.
    QCOMPARE(p.logic->stepImageTypes(), (QList<T>{T::vSort, T::embed, T::embed, T::vSort, T::vSort, T::vSort}));
    QCOMPARE(p.caps.logger->errors.size(), 1);
    QVERIFY(p.caps.logger->errors.first().contains(u"local_gone.jpg"_s));
    QCOMPARE(p.logic->stepModel()->rows().at(1).placement, T::embed);

    // Narrow and back: below everywhere, then beside again from the sizes already read.
    const int reads = p.ports->sizeReads;
    p.resize(700);
    QCOMPARE(p.logic->stepImageTypes(), QList<T>(6, T::vSort));
    // 760 belongs to the middle class. Pictures stay below there too, so placement beside the text
    // starts with the wide class and not as soon as the window stops being narrow.
    p.resize(760);
    QCOMPARE(p.logic->stepImageTypes(), QList<T>(6, T::vSort));
    p.resize(1280);
    QCOMPARE(p.logic->stepImageTypes().at(1), T::embed);
    QCOMPARE(p.ports->sizeReads, reads + 1);  // only the unreadable one is tried again
  }

  // A new placement tells the view of the steps it moved alone: every step is a delegate with
  // its text and picture, and the others keep theirs untouched.
  void placementTouchesTheStepsItMoves() {
    AppTestEnv env;
    CardWorld w;
    const RecipeInfo r = storeRecipe(w, [](RecipeInfo& x) {
      x.stepList = QList<StepInfo>{StepInfo(u"local_land.jpg"_s, u"横"_s), StepInfo(u"local_port.jpg"_s, u"竖"_s),
                                   StepInfo(u"local_port.jpg"_s, u"竖"_s), StepInfo(std::nullopt, u"text"_s)};
    });
    Page p(w, r.uid, 1280);
    QAbstractItemModelTester steps(p.logic->stepModel(), QAbstractItemModelTester::FailureReportingMode::QtTest);
    p.ports->sizes = {{pictureKey(u"local_land.jpg"_s), QSize(400, 200)},
                      {pictureKey(u"local_port.jpg"_s), QSize(200, 400)}};
    p.init();
    QCOMPARE(p.logic->stepModel()->count(), 4);
    // Flattens each signal into its first and last row. One signal for rows 1 to 2 gives {1, 2},
    // while two separate ones would give {1, 1, 2, 2}, so the comparison also proves that
    // neighbouring changes are sent together.
    const auto runs = [](const QSignalSpy& spy) {
      QList<int> out;
      for (const auto& args : spy) out << args.at(0).toModelIndex().row() << args.at(1).toModelIndex().row();
      return out;
    };
    // The spies are created after init(), so the signals of the first load and placement are not
    // counted. Only the resize below can add to them.
    QSignalSpy stepChanges(p.logic->stepModel(), &QAbstractItemModel::dataChanged);
    QSignalSpy stepResets(p.logic->stepModel(), &QAbstractItemModel::modelReset);
    // Both portrait pictures, in rows 1 and 2, move from beside the text to below it. The
    // landscape picture and the step without a picture were below already, so rows 0 and 3 must
    // not be reported.
    p.resize(700);
    QCOMPARE(p.logic->stepModel()->rows().at(1).placement, ImageShowType::vSort);
    QCOMPARE(runs(stepChanges), (QList<int>{1, 2}));
    QCOMPARE(stepResets.size(), 0);
  }

  // A narrow page places every picture below without reading a size: a picture that cannot be
  // read shows its error state in the same box, so nothing on the page waits on a size.
  void narrowPageReadsNoPictureSizes() {
    AppTestEnv env;
    CardWorld w;
    const RecipeInfo r = storeRecipe(w, [](RecipeInfo& x) {
      x.stepList = QList<StepInfo>{StepInfo(u"local_land.jpg"_s, u"横"_s), StepInfo(u"local_gone.jpg"_s, std::nullopt),
                                   StepInfo(std::nullopt, u"text"_s)};
    });
    Page p(w, r.uid, 700);
    p.ports->sizes = {{pictureKey(u"local_land.jpg"_s), QSize(400, 200)}};
    p.init();
    QCOMPARE(p.logic->stepPagerState(), 1);
    QCOMPARE(p.logic->stepImageTypes(), QList<ImageShowType>(3, ImageShowType::vSort));
    QCOMPARE(p.ports->sizeReads, 0);
    // The second picture has no size in the fake, so a single attempt to read it would have left
    // an error in the log. The empty log backs up the read counter.
    QVERIFY(p.caps.logger->errors.isEmpty());
    p.resize(710);
    QCOMPARE(p.ports->sizeReads, 0);
  }

  // Two placement runs: the earlier one ending last is dropped.
  void staleStepPlacementIsDropped() {
    AppTestEnv env;
    CardWorld w;
    const RecipeInfo r =
        storeRecipe(w, [](RecipeInfo& x) { x.stepList = QList<StepInfo>{StepInfo(u"local_a.jpg"_s, u"a"_s)}; });
    Page p(w, r.uid, 1000);
    // The fake tests this flag when a read starts but looks the size up only after release(). The
    // first run therefore stays parked, and what it finds later is decided by the sizes set at
    // that time.
    p.ports->holdSizes = true;
    p.init();  // its placement waits for the size
    // init() returns while the placement is still waiting, so loading the recipe does not depend
    // on the pictures. State 0 means that the steps are not placed yet.
    QCOMPARE(p.logic->stepPagerState(), 0);
    p.ports->holdSizes = false;
    p.ports->sizes = {{pictureKey(u"local_a.jpg"_s), QSize(400, 200)}};
    runTask(p.logic->loadStepImageTypeTask());
    QCOMPARE(p.logic->stepImageTypes(), QList<ImageShowType>{ImageShowType::vSort});
    // The first run now reads a portrait size, but it is no longer the latest.
    p.ports->sizes = {{pictureKey(u"local_a.jpg"_s), QSize(200, 400)}};
    // The parked run resumes and reads 200×400, which would put the picture beside its text at
    // this width. Its result has to be thrown away, so the landscape placement of the newer run
    // stands.
    p.ports->release();
    QCoreApplication::processEvents();
    QCOMPARE(p.logic->stepImageTypes(), QList<ImageShowType>{ImageShowType::vSort});
    QCOMPARE(p.logic->stepPagerState(), 1);
  }

  void foodRows_data() {
    QTest::addColumn<QList<FoodInfo>>("lines");
    QTest::addColumn<bool>("single");
    QTest::addColumn<QStringList>("rows");
    const QString longName = u"CCCCCCCCCCCCCCCCCC"_s;  // 18 wide: more than half of 400 with its amount
    QTest::newRow("pairs around a long line")
        << QList<FoodInfo>{line(u"A"_s), line(u"B"_s), line(longName), line(u"D"_s), line(u"E"_s)} << false
        << QStringList{u"[A|B]"_s, u"["_s + longName + u"]"_s, u"[D|E]"_s};
    QTest::newRow("one column") << QList<FoodInfo>{line(u"A"_s), line(u"B"_s)} << true
                                << QStringList{u"[A]"_s, u"[B]"_s};
    QTest::newRow("empties dropped, headings included")
        << QList<FoodInfo>{heading(u""_s), line(u"A"_s), FoodInfo(false, u""_s, u""_s), line(u"B"_s)} << false
        << QStringList{u"[A|B]"_s};
    // A heading closes the row that is being filled. "A" waits for a partner, the second heading
    // arrives, and the row is sent out as a pair with an empty right side, so "B" can never slip
    // in beside it from another group.
    QTest::newRow("a heading after a line leaves it alone")
        << QList<FoodInfo>{heading(u"主料"_s), line(u"A"_s), heading(u"辅料"_s), line(u"B"_s), line(u"C"_s)} << false
        << QStringList{u"#主料"_s, u"[A|]"_s, u"#辅料"_s, u"[B|C]"_s};
    QTest::newRow("a last line that does not fit alone")
        << QList<FoodInfo>{line(longName + longName)} << false << QStringList{u"["_s + longName + longName + u"]"_s};
  }
  void foodRows() {
    QFETCH(QList<FoodInfo>, lines);
    QFETCH(bool, single);
    QFETCH(QStringList, rows);
    // The second argument is the servings text; none is given, so the amounts stay as written. The
    // available width is 400, and a line too wide for its half gets a full row of its own.
    const auto built = details_rows::buildFoodRows(lines, std::nullopt, single, 400, fixedMeasure());
    QCOMPARE(describe(built), rows);
    // Exactly one row carries the first flag, even when empty lines ahead of it were dropped. The
    // flag therefore belongs to the first row built and not to the first line of the recipe.
    QVERIFY(built.first().first);
    for (qsizetype i = 1; i < built.size(); ++i) QVERIFY(!built.at(i).first);
  }

  void servingsScaleTheShownAmounts_data() {
    QTest::addColumn<QString>("people");
    QTest::addColumn<bool>("scaled");
    QTest::addColumn<bool>("button");
    QTest::addColumn<QString>("menuFirst");
    QTest::newRow("×2") << u"×2"_s << true << true << u"×2"_s;
    QTest::newRow("÷2") << u"÷2"_s << true << true << u"÷2"_s;
    // The text is still shown as the first menu entry, but it is not a factor: the amounts stay as
    // written and the servings button is hidden.
    QTest::newRow("2人 is not a number") << u"2人"_s << false << false << u"2人"_s;
    QTest::newRow("none") << QString() << false << false << u"调整用量"_s;
  }
  void servingsScaleTheShownAmounts() {
    QFETCH(QString, people);
    QFETCH(bool, scaled);
    QFETCH(bool, button);
    QFETCH(QString, menuFirst);
    AppTestEnv env;
    CardWorld w;
    const std::optional<QString> text = people.isEmpty() ? std::nullopt : std::optional(people);
    const RecipeInfo r = storeRecipe(w, [&](RecipeInfo& x) {
      x.people = text;
      x.foodList = QList<FoodInfo>{heading(u"食材"_s), line(u"糖"_s, u"1/2 cup"_s)};
    });
    Page p(w, r.uid, 700);
    p.init();
    const auto rows = p.logic->foodModel()->rows();
    QCOMPARE(rows.size(), 2);
    const QString shown = rows.at(1).amount;
    if (scaled) {
      // The expected value below comes from the same scaler the page relies on, so on its own it
      // would also pass if the scaler returned its input unchanged. This check rules that out.
      QVERIFY2(shown != u"1/2 cup"_s, qPrintable(shown));
      QCOMPARE(shown, AmountScaler::proportionReplaceAllMapped(u"1/2 cup"_s, people.startsWith(u'×'), 2));
    } else {
      QCOMPARE(shown, u"1/2 cup"_s);
    }
    QCOMPARE(p.logic->showServingsButton(), button);
    QCOMPARE(p.logic->foodMenu().value(0), menuFirst);
    QCOMPARE(p.logic->foodMenu().value(1), u"加入采购"_s);
    // Viewing never changes what is stored.
    QCOMPARE(w.h->recipes.getRecipe(r.uid)->foodList->at(1).proportion, u"1/2 cup"_s);
  }

  void stepLabels() {
    AppTestEnv env;
    CardWorld w;
    const RecipeInfo r = storeRecipe(w, [](RecipeInfo& x) {
      x.stepList = QList<StepInfo>{StepInfo(std::nullopt, u"切"_s), StepInfo(u"local_p.jpg"_s, std::nullopt),
                                   StepInfo(std::nullopt, u"炒"_s)};
    });
    Page p(w, r.uid, 700);
    p.init();
    // A step without text gets an empty label and uses up no number, so the step after the picture
    // is 2 and not 3.
    QCOMPARE(p.stepLabels(), (QStringList{u"1. "_s, u""_s, u"2. "_s}));
  }

  void fieldsTagLineAndOrigins() {
    AppTestEnv env;
    CardWorld w;
    RecipeInfo r = RecipeInfo::newRecipe();
    r.recipeName = u"汤"_s;
    TagInfo a, b;
    a.tagName = u"A"_s;
    b.tagName = u"B"_s;
    r.tagList = QList<TagInfo>{a, b};
    r.originUri = u"https://example.org/a"_s;
    r.origin = u"https://example.org/a"_s;
    Page p(w, QString(), 700, u"listCookFile"_s);
    // The recipe travels inside a QVariant by value, so later edits to r do not reach the page.
    // Each change below is followed by another setCookFileRecipe and init() for that reason.
    p.logic->setCookFileRecipe(QVariant::fromValue(r));
    p.init();
    QCOMPARE(p.logic->pagerState(), 1);
    QCOMPARE(p.logic->tagLine(), u"A·B"_s);
    QCOMPARE(p.logic->originButtons(), QStringList{u"https://example.org/a"_s});  // the same source once
    r.origin = u"https://example.org/b"_s;
    p.logic->setCookFileRecipe(QVariant::fromValue(r));
    p.init();
    QCOMPARE(p.logic->originButtons(), (QStringList{u"https://example.org/a"_s, u"https://example.org/b"_s}));
    r.origin = u"菜谱书"_s;  // not a web address: no button for it
    r.originUri.reset();
    r.recipeName.reset();
    r.tagList.reset();
    p.logic->setCookFileRecipe(QVariant::fromValue(r));
    p.init();
    QVERIFY(p.logic->originButtons().isEmpty());
    // With neither a name nor tags left there is nothing to put in the title block, so the page
    // drops it.
    QVERIFY(!p.logic->hasTitleBlock());
  }

  void missingRecipeIsTheErrorState() {
    AppTestEnv env;
    CardWorld w;
    Page p(w, u"gone"_s, 700);
    p.init();
    // A uid that is not in storage must still let init() finish. State 2 is the error state, as
    // opposed to 1 for a loaded recipe.
    QCOMPARE(p.logic->pagerState(), 2);
  }

  void otherRecipeNamesAreEachShownNameOnce() {
    AppTestEnv env;
    CardWorld w;
    w.addRecipe(u"饺子"_s);
    w.addRecipe(u"饺子"_s);
    w.addRecipe(QString());
    const RecipeInfo r = storeRecipe(w, [](RecipeInfo&) {});
    Page p(w, r.uid, 700);
    p.init();
    // The two equal names collapse into one, the unnamed recipe appears under its placeholder
    // name, and the page's own recipe is left out. The list is sorted because the order is not
    // part of what is checked.
    QStringList names = p.logic->otherRecipeNames();
    names.sort();
    QCOMPARE(names, (QStringList{u"未命名"_s, u"饺子"_s}));
  }

  // Star twice: stored each time, the menu entry follows, ok snack bars.
  void starTwice() {
    AppTestEnv env;
    CardWorld w;
    const RecipeInfo r = storeRecipe(w, [](RecipeInfo&) {});
    Page p(w, r.uid, 700);
    p.init();
    QCOMPARE(p.logic->moreMenu().at(1).toMap().value(u"label"_s).toString(), u"加入星标"_s);
    p.logic->todoOnClick();
    // The recipe is fetched from the holder again after each press, because r is a copy made
    // before the page opened and would not show the change.
    QVERIFY(w.h->recipes.getRecipe(r.uid)->todoTime.has_value());
    QCOMPARE(p.logic->moreMenu().at(1).toMap().value(u"label"_s).toString(), u"移除星标"_s);
    p.logic->todoOnClick();
    QVERIFY(!w.h->recipes.getRecipe(r.uid)->todoTime.has_value());
    QCOMPARE(p.snackTexts(), (QStringList{u"添加成功"_s, u"移除成功"_s}));
    QCOMPARE(p.snackColour(), SnackBarColor::ok);
  }

  void menuOrder() {
    AppTestEnv env;
    CardWorld w;
    // A recipe that is already starred offers removal in the second entry. The delete entry comes
    // last and is flagged, so the menu can draw it differently without comparing labels.
    const RecipeInfo r = storeRecipe(w, [](RecipeInfo& x) { x.todoTime = MicroTime::now(); });
    Page p(w, r.uid, 700);
    p.init();
    QStringList labels;
    for (const QVariant& entry : p.logic->moreMenu()) labels << entry.toMap().value(u"label"_s).toString();
    QCOMPARE(labels, (QStringList{u"添加记录"_s, u"移除星标"_s, u"分享菜谱"_s, u"复制菜谱"_s, u"删除菜谱"_s}));
    QVERIFY(p.logic->moreMenu().last().toMap().value(u"isDelete"_s).toBool());
  }

  void deleteCancelledOrConfirmed() {
    AppTestEnv env;
    CardWorld w;
    const RecipeInfo r = storeRecipe(w, [](RecipeInfo&) {});
    Page p(w, r.uid, 700);
    p.init();
    QSignalSpy closed(p.logic.get(), &DetailsLogic::closeRequested);
    // The fake answers false until told otherwise, so this first run is the cancelled one: nothing
    // is deleted and the page stays open. After the true answer the recipe is gone and the page
    // asks once to be closed.
    runTask(p.logic->delTask());
    QCOMPARE(closed.size(), 0);
    QVERIFY(w.h->recipes.getRecipe(r.uid));
    p.ports->deleteAnswer = true;
    runTask(p.logic->delTask());
    QCOMPARE(closed.size(), 1);
    QVERIFY(!w.h->recipes.getRecipe(r.uid));
  }

  // The editor's return reloads from storage, also when nothing changed.
  void editorReturnReloads() {
    AppTestEnv env;
    CardWorld w;
    RecipeInfo r = storeRecipe(w, [](RecipeInfo&) {});
    Page p(w, r.uid, 700);
    p.init();
    // The fake calls this from inside openEditor, before that task ends, so the new name is
    // already stored when editTask goes on and reloads. The write covers the name field alone.
    p.ports->onEditor = [&] {
      r.recipeName = u"新名字"_s;
      w.h->recipes.updateRecipeFields(r, {RecipeFieldUpdateType::recipeName});
    };
    runTask(p.logic->editTask());
    QCOMPARE(p.ports->editorOpens, 1);
    QCOMPARE(p.logic->name(), u"新名字"_s);
    p.ports->onEditor = {};
    runTask(p.logic->editTask());
    QCOMPARE(p.logic->name(), u"新名字"_s);
    QCOMPARE(p.logic->pagerState(), 1);
  }

  void records() {
    AppTestEnv env;
    CardWorld w;
    const RecipeInfo r = storeRecipe(w, [](RecipeInfo&) {});
    // The fixed time lies in the past, so the record added later is the newer one and belongs
    // above it. Seeding through the holder starts no sync, which is why the first count below is
    // 1.
    ExperienceInfo old = ExperienceInfo::newData(r.uid, u"旧"_s, std::nullopt, MicroTime::fromSeconds(1709597220));
    w.h->recipes.addExpFromData(old);
    Page p(w, r.uid, 700);
    p.init();
    QCOMPARE(p.recordUids(), QStringList{old.uid});
    QCOMPARE(p.logic->recordModel()->rows().first().time,
             ExperienceInfo::timeText(MicroTime::fromSeconds(1709597220)));

    // A new one goes first and is stored, then a sync is asked for.
    p.ports->newRecordAnswer = ExperienceInfo::newData(r.uid, u"新"_s, QStringList{u"local_x.jpg"_s});
    runTask(p.logic->addNoteTask());
    QCOMPARE(p.recordUids().size(), 2);
    QCOMPARE(p.logic->recordModel()->rows().first().text, u"新"_s);
    QCOMPARE(p.logic->recordModel()->rows().first().references, QStringList{u"local_x.jpg"_s});
    QCOMPARE(w.session->syncStarts, 1);
    QCOMPARE(w.h->recipes.getRecipe(r.uid, true)->expList->size(), 2);

    // Delete: gone from the page before storage is touched.
    QSignalSpy rows(p.logic->recordModel(), &QAbstractItemModel::rowsRemoved);
    bool storedWhenShown = false;
    // The handler runs while the row is being removed from the model and asks storage at that very
    // moment. Finding the record still there proves the order: the view changes first, then
    // storage.
    connect(p.logic->recordModel(), &QAbstractItemModel::rowsRemoved, this,
            [&] { storedWhenShown = w.h->recipes.getExp(old.uid).has_value(); });
    p.logic->deleteRecord(old.uid);
    QCOMPARE(rows.size(), 1);
    QVERIFY(storedWhenShown);
    QVERIFY(!p.recordUids().contains(old.uid));
    QVERIFY(!w.h->recipes.getExp(old.uid));
    QCOMPARE(w.session->syncStarts, 2);
  }

  void recordTimeText() {
    // Built from a local date and time, so the result is the same in any time zone. Month and day
    // have no leading zero, hour and minute have two digits, and two spaces separate the date from
    // the time.
    const QDateTime local(QDate(2024, 3, 5), QTime(8, 7));
    QCOMPARE(ExperienceInfo::timeText(MicroTime::fromDateTime(local)), u"2024.3.5  08:07"_s);
  }

  void origins_data() {
    QTest::addColumn<QString>("address");
    QTest::addColumn<QStringList>("opened");
    QTest::addColumn<QString>("snack");
    QTest::newRow("empty") << QString() << QStringList{} << u"网址为空，请先填写网址"_s;
    // Spaces are not treated as empty: they pass the check for a missing address and then fail as
    // something that cannot be opened, so the message differs from the row above.
    QTest::newRow("only spaces") << u"   "_s << QStringList{} << u"当前网址不能打开"_s;
    QTest::newRow("web address") << u"https://e.example/r"_s << QStringList{u"https://e.example/r"_s} << QString();
    QTest::newRow("not a web address") << u"file:///etc/passwd"_s << QStringList{} << u"当前网址不能打开"_s;
  }
  void origins() {
    QFETCH(QString, address);
    QFETCH(QStringList, opened);
    QFETCH(QString, snack);
    AppTestEnv env;
    CardWorld w;
    const RecipeInfo r = storeRecipe(w, [](RecipeInfo&) {});
    Page p(w, r.uid, 700);
    p.init();
    p.logic->openWebOnClick(address);
    QCOMPARE(p.launched(), opened);
    // A web address that opens shows no bar at all. The colour is looked up only when a bar is
    // expected, since otherwise there would be no first bar to ask about.
    QCOMPARE(p.snackTexts(), snack.isEmpty() ? QStringList{} : QStringList{snack});
    if (!snack.isEmpty()) QCOMPARE(p.snackColour(), SnackBarColor::error);
  }

  // Pictures open the gallery with the references; a recipe file's pictures do not.
  void picturesOpenTheGalleryExceptInFileModes() {
    AppTestEnv env;
    CardWorld w;
    const RecipeInfo r = storeRecipe(w, [](RecipeInfo& x) {
      x.coverUri = u"local_cover.jpg"_s;
      x.stepList = QList<StepInfo>{StepInfo(u"local_s.jpg"_s, u"a"_s)};
    });
    Navigator navigator;
    FakeStackHost stack;
    navigator.attach(&stack);
    Page p(w, r.uid, 700);
    p.logic->setNavigator(&navigator);
    p.init();
    p.logic->imageOnclick();
    p.logic->openImageListPager(1, {u"local_a.jpg"_s, u"local_b.jpg"_s});
    p.logic->openStepPicture(0);
    QCOMPARE(stack.pushed.size(), 3);
    QCOMPARE(stack.pushed.at(0).first, AppPage::modulePage(u"pager/gallery/GalleryPager.qml"_s));
    QCOMPARE(stack.pushed.at(0).second.value(u"images"_s).toStringList(), QStringList{u"local_cover.jpg"_s});
    QCOMPARE(stack.pushed.at(1).second.value(u"index"_s).toInt(), 1);
    QCOMPARE(stack.pushed.at(2).second.value(u"images"_s).toStringList(), QStringList{u"local_s.jpg"_s});

    Page file(w, QString(), 700, u"singleCookFile"_s);
    file.logic->setNavigator(&navigator);
    // The file page gets the same recipe and the same navigator, so it has a cover and a step
    // picture it could open. The push count staying at 3 is then down to the mode alone.
    file.logic->setCookFileRecipe(QVariant::fromValue(*w.h->recipes.getRecipe(r.uid, true)));
    file.init();
    file.logic->imageOnclick();
    file.logic->openStepPicture(0);
    file.logic->openImageListPager(0, {u"local_a.jpg"_s});
    QCOMPARE(stack.pushed.size(), 3);
    QVERIFY(!file.logic->showServingsButton());
    QVERIFY(file.logic->foodMenu().isEmpty());
    QVERIFY(file.logic->recordModel()->rows().isEmpty());
  }

  // "设为默认用量": the amounts take the factor and are stored with no servings text, once.
  void defaultServingsAreStored() {
    AppTestEnv env;
    CardWorld w;
    const RecipeInfo r = storeRecipe(w, [](RecipeInfo& x) {
      x.people = u"×3"_s;
      x.foodList = QList<FoodInfo>{heading(u"食材"_s), line(u"糖"_s, u"2 勺"_s)};
    });
    Page p(w, r.uid, 700);
    p.init();
    p.ports->servingsAnswer = JustRecipeFoodInfo{AdjustFoodActivity::def, u"×2"_s};
    runTask(p.logic->changeServingsTask());
    // The dialog is asked with the factor in use, 3 from "×3", and not with the amounts as shown.
    QCOMPARE(p.ports->servingsAskedFactor, std::optional<double>(3));
    // The new factor applies to the stored "2 勺", not to the amount already tripled for display.
    // Otherwise the two factors would pile up to ×6.
    const QString scaled = AmountScaler::proportionReplaceAllMapped(u"2 勺"_s, true, 2);
    QCOMPARE(p.logic->foodModel()->rows().at(1).amount, scaled);
    const auto stored = w.h->recipes.getRecipe(r.uid);
    QCOMPARE(stored->foodList->at(1).proportion, scaled);
    QVERIFY(isEmptyText(stored->people));
    // A reload shows the stored amounts unscaled again (no servings text any more).
    p.init();
    QCOMPARE(p.logic->foodModel()->rows().at(1).amount, scaled);

    // A plain choice stores only the servings text; a cleared one removes it.
    p.ports->servingsAnswer = JustRecipeFoodInfo{AdjustFoodActivity::val, u"÷2"_s};
    // From here on the stored amounts must not move: "÷2" is kept as text and applied when shown,
    // and clearing removes that text. An empty answer, as from a dismissed dialog, stores nothing.
    runTask(p.logic->changeServingsTask());
    QCOMPARE(w.h->recipes.getRecipe(r.uid)->people, u"÷2"_s);
    QCOMPARE(w.h->recipes.getRecipe(r.uid)->foodList->at(1).proportion, scaled);
    p.ports->servingsAnswer = JustRecipeFoodInfo{AdjustFoodActivity::clear, std::nullopt};
    runTask(p.logic->changeServingsTask());
    QVERIFY(isEmptyText(w.h->recipes.getRecipe(r.uid)->people));
    p.ports->servingsAnswer.reset();
    runTask(p.logic->changeServingsTask());
    QVERIFY(isEmptyText(w.h->recipes.getRecipe(r.uid)->people));
  }

  // The recipe-file save: one run at a time; a failure closes the page and says why the recipe
  // was not stored; skipped pictures are counted in a bar that outlives the page.
  void cookFileSave() {
    AppTestEnv env;
    CardWorld w;
    RecipeInfo r = RecipeInfo::newRecipe();
    r.recipeName = u"文件里的菜"_s;
    Page p(w, QString(), 700, u"singleCookFile"_s);
    p.logic->setCookFileRecipe(QVariant::fromValue(r));
    p.init();
    QVERIFY(p.logic->showSaveButton());
    QSignalSpy closed(p.logic.get(), &DetailsLogic::closeRequested);
    // The save parks inside the fake, so the test can look at the page in mid-save. The second
    // press has to be turned away while saving() is true, which the count of one save confirms.
    p.ports->holdSave = true;
    p.logic->saveCookFile();
    QVERIFY(p.logic->saving());
    p.logic->saveCookFile();  // a second press while saving
    // Set before release() because the fake reads the number only after its wait. The release in
    // turn must come after the save has started, since a signal sent with nobody waiting is lost.
    p.ports->saveSkipped = 2;
    p.ports->release();
    QTRY_COMPARE(closed.size(), 1);
    QCOMPARE(p.ports->saves, 1);
    QVERIFY(!p.caps.host.everPushed.isEmpty());  // the loading dialog, closed again
    QVERIFY(p.caps.host.routes.isEmpty());
    // Shown after the page has gone.
    p.logic.reset();
    QTRY_COMPARE(p.snackTexts(), QStringList{u"已保存菜谱，跳过 2 张无法读取的图片"_s});

    // Every picture readable: no bar.
    Page clean(w, QString(), 700, u"singleCookFile"_s);
    clean.logic->setCookFileRecipe(QVariant::fromValue(r));
    clean.init();
    runTask(clean.logic->saveCookFileTask());
    QCOMPARE(clean.ports->saves, 1);
    QTest::qWait(700);  // longer than a delayed snack bar's wait: none comes
    QVERIFY(clean.snackTexts().isEmpty());

    Page failing(w, QString(), 700, u"singleCookFile"_s);
    failing.logic->setCookFileRecipe(QVariant::fromValue(r));
    failing.init();
    QSignalSpy failedClosed(failing.logic.get(), &DetailsLogic::closeRequested);
    // The fake throws this text. The log gets the technical reason, while the reader sees a
    // general storage message; the page closes just as it does after a success.
    failing.ports->saveError = u"disk full"_s;
    runTask(failing.logic->saveCookFileTask());
    QCOMPARE(failedClosed.size(), 1);
    QTRY_COMPARE(failing.snackTexts(), QStringList{u"无法保存：存储出错"_s});
    QCOMPARE(failing.caps.logger->errors, QStringList{u"cook file save failed|disk full"_s});

    // No save button and no save from the file's list.
    Page listed(w, QString(), 700, u"listCookFile"_s);
    listed.logic->setCookFileRecipe(QVariant::fromValue(r));
    listed.init();
    QVERIFY(!listed.logic->showSaveButton());
    // The task can be started here although the button is hidden, so the mode is checked inside
    // the save as well and the port is never reached.
    runTask(listed.logic->saveCookFileTask());
    QCOMPARE(listed.ports->saves, 0);
  }

  void shareAndCopy() {
    AppTestEnv env;
    CardWorld w;
    const RecipeInfo r = storeRecipe(w, [](RecipeInfo&) {});
    Page p(w, r.uid, 700);
    p.init();
    p.ports->shareFails = true;
    runTask(p.logic->shareTask(2));  // Markdown failures are logged, not passed on
    QCOMPARE(p.caps.logger->errors, QStringList{u"share markdown failed|share failed"_s});
    // For kind 0 the failure reaches the caller, unlike kind 2 above, where it ends in the log.
    // Code that starts this share has to be ready for the exception.
    QVERIFY_THROWS_EXCEPTION(std::runtime_error, runTask(p.logic->shareTask(0)));
    const int before = int(w.h->recipes.showRecipeList().size());
    p.logic->copyRecipe();
    QCOMPARE(int(w.h->recipes.showRecipeList().size()), before + 1);
    QCOMPARE(p.logic->name(), u"番茄炒蛋"_s);  // the page keeps its recipe
    // An open dialog is closed before the snack bar shows.
    FakeDialogHost::Route dialog;
    dialog.kitRoute = true;
    p.caps.host.push(dialog);
    p.logic->copyRecipe();
    QCOMPARE(p.snackTexts().last(), u"复制完成，可在首页查看"_s);
    QVERIFY(p.caps.host.routes.isEmpty());

    // An origin's address goes to the clipboard.
    p.logic->copyOrigin(u"https://e.example/r"_s);
    QCOMPARE(QGuiApplication::clipboard()->text(), u"https://e.example/r"_s);
    QCOMPARE(p.snackTexts().last(), u"已复制到粘贴板"_s);
  }

  // The ingredient menu's "加入采购" puts the recipe on the shopping list and offers "查看";
  // add to plan opens its stand-in with the recipe.
  void shoppingAndPlan() {
    AppTestEnv env;
    CardWorld w;
    const RecipeInfo r = storeRecipe(w, [](RecipeInfo& x) {
      x.foodList = QList<FoodInfo>{heading(u"食材"_s), line(u"糖"_s, u"2 勺"_s)};
    });
    Navigator navigator;
    FakeStackHost stack;
    navigator.attach(&stack);
    Page p(w, r.uid, 700);
    p.logic->setNavigator(&navigator);
    // The snack bar's action runs in the script engine of the page's context.
    QQmlEngine engine;
    // Without a context the logic has no script engine to build the bar's action with. The test
    // creates its page object in C++, so the link that QML would normally provide is made by hand.
    QQmlEngine::setContextForObject(p.logic.get(), engine.rootContext());
    p.init();
    const qsizetype before = w.h->buyTodo.buyTodoInfoList().size();
    // Entry 1 is the shopping entry, the same position that the servings test checks by its label.
    // The bar comes after a delay, hence the polling comparison below.
    p.logic->runFoodMenu(1);
    QVERIFY(w.h->buyTodo.buyTodoInfoList().size() > before);
    QTRY_COMPARE(p.snackTexts(), QStringList{u"添加成功"_s});  // over the page: a moment later
    QCOMPARE(p.caps.host.snacks.first().value(u"actionText"_s).toString(), u"查看"_s);
    // "加入计划" opens the session's add-to-plan pop-up on the recipe.
    struct FakePlanPop : PlanPopPorts {
      QStringList adds;
      void openAdd(const QString& name, const QString& recipeId) override { adds << name + u"|"_s + recipeId; }
      void openModify(const PlanInfo&, bool) override {}
      void openAddInput() override {}
      void openMoveMultiple(const QString&, MoveChosen) override {}
    } planPop;
    p.logic->setPlanPop(&planPop);
    p.logic->addPlanOnClick();
    QCOMPARE(planPop.adds, QStringList{w.h->recipes.getRecipe(r.uid)->recipeNameShow() + u"|"_s + r.uid});
    QVERIFY(stack.pushed.isEmpty());
    // The pop-up is a local declared after the page, so it is destroyed first. Taking it back here
    // keeps the logic from holding a pointer to a dead object.
    p.logic->setPlanPop(nullptr);
  }

  void screenAwakeHoldAndSurfaceEvent() {
    AppTestEnv env;
    CardWorld w;
    const RecipeInfo r = storeRecipe(w, [](RecipeInfo&) {});
    // Declared outside the block so that it outlives the page: the release happens while the page
    // is being destroyed, and the function that counts it writes into this object.
    auto ports = std::make_shared<FakeDetailsPorts>();
    {
      Page p(w, r.uid, 700);
      const auto& analytics = p.caps.analytics;
      p.ports = ports;
      p.logic->setPorts(ports);
      p.init();
      // Loading twice and reporting the first frame twice must still give one hold and one event.
      // A second hold would need a second release, and a second event would count one visit twice.
      p.init();
      p.logic->firstFrameShown();
      p.logic->firstFrameShown();
      QCOMPARE(ports->awakeHolds, 1);
      QCOMPARE(analytics->names(), QStringList{u"product_surface_viewed"_s});
      QCOMPARE(analytics->events.first().properties.value(u"surface"_s).toString(), u"recipe_details"_s);
      QCOMPARE(ports->awakeReleases, 0);
    }
    QCOMPARE(ports->awakeReleases, 1);
  }
};

// Supplies the main function with an application object, which the clipboard and the event
// processing in these tests need. The moc include that follows is required because the test class
// is declared in a source file and not in a header.
QTEST_MAIN(TestDetailsLogic)
#include "tst_details_logic.moc"
