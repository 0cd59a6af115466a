// The condition editor's logic and its term pages over a test notebook: the new rule and its
// automatic name, the count check, the search rules, the pickers, the combination and the
// term order.
#include "model_watch.h"
#include "plan_condition_world.h"
#include "qml_page_harness.h"
#include "data/info/record_stamps.h"

#include "pager/plan_condition/create_condition_logic.h"

#include <QTest>

using namespace Qt::StringLiterals;
using plan_condition_test::addRule;

namespace {

// Builds the editor in the order it needs: the holders are loaded first, then handed to the logic,
// and the uid is set before start(). With an empty uid start() creates and stores a new rule.
// Records a test adds through the DAOs before this point are loaded here; later ones need another
// load.
struct Editor {
  CardWorld& world;
  RecordStamps stamps;
  CreateConditionLogic logic;
  // Declared after logic, so it is initialised once logic exists but before the constructor body
  // runs, ahead of the setters and start().
  const bool m_logicModelsWatched = ModelWatch::watchModelsOf(&logic);
  explicit Editor(CardWorld& w, const QString& uid = {}) : world(w) {
    world.h->loadAll();
    logic.setPlanConditions(&world.h->planConditions);
    logic.setProperty("stamps", QVariant::fromValue(&stamps));
    logic.setMealTimes(&world.h->mealTimes);
    logic.setTags(&world.h->tags);
    logic.setConditionUid(uid);
    logic.start();
  }
  // Reads the database on each call, so it checks what was saved and not what the logic holds in
  // memory. The result is dereferenced unchecked: the rule must exist.
  [[nodiscard]] PlanConditionInfo stored() const { return *world.db->planConditionDao().queryBean(logic.uid()); }
  [[nodiscard]] QStringList previewNames() {
    QStringList out;
    for (const auto& r : logic.preview()->rows()) out << r.name;
    // Sorting keeps the comparisons independent of the preview's own order.
    std::sort(out.begin(), out.end());
    return out;
  }
  [[nodiscard]] QStringList choices(const QVariantList& list, const QString& key) const {
    QStringList out;
    for (const auto& v : list) out << v.toMap().value(key).toString();
    return out;
  }
};

}  // namespace

// Each test builds its own harness and world, so none depends on what another stored. The harness
// is declared first and is therefore destroyed last.
class TestCreateCondition : public QObject {
  Q_OBJECT
private Q_SLOTS:
  void newRuleIsStoredAndAutoNamed() {
    QmlPageHarness harness;
    CardWorld world;
    world.h->mealTimes.addDefMealTime();
    // The three rules take the order keys 1000000, 2000000 and 3000000, so the new one is number 4
    // with key 4000000.
    for (int i = 0; i < 3; ++i) addRule(world, u"早"_s, 1, {}, QString::number((i + 1) * 1000000));
    Editor e(world);
    QCOMPARE(e.logic.name(), u"自动化条件4"_s);
    QCOMPARE(e.stored().isOpen, 0);
    QCOMPARE(e.stored().index, u"4000000"_s);
    QCOMPARE(world.h->planConditions.planConditionInfoList().size(), 4);
    e.logic.setMealTime(u"中"_s);
    QCOMPARE(e.logic.setCount(u"2"_s), QString());
    // Nobody has typed a name, so it is rebuilt from the meal time and the count after each
    // change. The empty string returned by setCount means the count was accepted.
    QCOMPARE(e.logic.name(), u"中 | 2"_s);
    QCOMPARE(e.stored().name, std::optional<QString>(u"中 | 2"_s));
    QCOMPARE(e.stored().count, 2);
  }

  void newRuleNameInTheUsersLanguage_data() {
    QTest::addColumn<QString>("base");
    QTest::addColumn<QString>("name");
    // The Chinese and Japanese names take the number directly; the English and German ones need a
    // space before it.
    QTest::newRow("Chinese") << u"自动化条件"_s << u"自动化条件2"_s;
    QTest::newRow("English") << u"Automation rules"_s << u"Automation rules 2"_s;
    QTest::newRow("German") << u"Automatisierungsregeln"_s << u"Automatisierungsregeln 2"_s;
    QTest::newRow("Japanese") << u"自動化ルール"_s << u"自動化ルール2"_s;
  }
  void newRuleNameInTheUsersLanguage() {
    QFETCH(QString, base);
    QFETCH(QString, name);
    QCOMPARE(CreateConditionLogic::numberedName(base, 2), name);
  }

  void namingFollowsTheUser() {
    QmlPageHarness harness;
    CardWorld world;
    Editor e(world);
    // The unchanged name accepted: still automatic, so it becomes the count.
    QCOMPARE(e.logic.rename(e.logic.name()), QString());
    // Without a meal time the automatic name is the count alone, which starts at 1.
    QCOMPARE(e.logic.name(), u"1"_s);
    QCOMPARE(e.logic.rename(u"Weekday lunches"_s), QString());
    // A name the user typed ends the automatic naming, so the new count leaves it as it is.
    QCOMPARE(e.logic.setCount(u"3"_s), QString());
    QCOMPARE(e.logic.name(), u"Weekday lunches"_s);
    // A refused name returns the message and leaves the stored name untouched.
    QCOMPARE(e.logic.rename(QString()), u"内容为空"_s);
    QCOMPARE(e.stored().name, std::optional<QString>(u"Weekday lunches"_s));
  }

  void countCheck_data() {
    QTest::addColumn<QString>("text");
    QTest::addColumn<QString>("problem");
    QTest::newRow("a whole number") << u"4"_s << QString();
    QTest::newRow("empty") << QString() << u"内容为空"_s;
    QTest::newRow("not a number") << u"two"_s << u"请输入一个整数"_s;
    QTest::newRow("a fraction") << u"1.5"_s << u"请输入一个整数"_s;
    QTest::newRow("zero") << u"0"_s << u"数量必须大于0"_s;
    QTest::newRow("negative") << u"-3"_s << u"数量必须大于0"_s;
    // 4294967296 is 2^32, which would become 0 if cut to 32 bits. It must be reported as not a
    // usable whole number, not as a zero count.
    QTest::newRow("beyond 32 bits") << u"4294967296"_s << u"请输入一个整数"_s;
  }
  void countCheck() {
    QFETCH(QString, text);
    QFETCH(QString, problem);
    QCOMPARE(plan_condition::countProblem(text), problem);
  }

  void searchRules_data() {
    QTest::addColumn<int>("type");
    QTest::addColumn<QString>("text");
    QTest::addColumn<QString>("stored");
    QTest::newRow("all with no text adds nothing") << 0 << QString() << QString();
    // The type number is not the stored prefix: type 0 is stored as 01, type 1 as 03 and type 2 as
    // 02. Only type 0 is dropped when the text is empty.
    QTest::newRow("name with no text adds 03") << 1 << QString() << u"03"_s;
    QTest::newRow("ingredients") << 2 << u"番茄"_s << u"02番茄"_s;
    QTest::newRow("all with text") << 0 << u"鸡蛋 番茄"_s << u"01鸡蛋 番茄"_s;
  }
  void searchRules() {
    QFETCH(int, type);
    QFETCH(QString, text);
    QFETCH(QString, stored);
    QmlPageHarness harness;
    CardWorld world;
    Editor e(world);
    e.logic.addSearchTerm(type, text);
    const PlanConditionInfo rule = e.stored();
    // An empty expected code means that no term may be stored.
    QCOMPARE(rule.expression.isEmpty(), stored.isEmpty());
    if (!stored.isEmpty()) {
      // In a term, i tells the kind: 1 is a search, with its code in s, while 0 holds a tag uid
      // and 2 the uid of another rule.
      QCOMPARE(rule.expression.first().i, 1);
      QCOMPARE(rule.expression.first().s, stored);
    }
  }

  void storedSearchCodesOpenWithTheirType_data() {
    QTest::addColumn<QString>("code");
    QTest::addColumn<int>("type");
    QTest::newRow("02 is ingredients") << u"02番茄"_s << 2;
    QTest::newRow("03 is name") << u"03汤"_s << 1;
    QTest::newRow("01 is all") << u"01汤"_s << 0;
    // A code without a known prefix falls back to type 0.
    QTest::newRow("anything else is all") << u"9"_s << 0;
  }
  void storedSearchCodesOpenWithTheirType() {
    QFETCH(QString, code);
    QFETCH(int, type);
    QCOMPARE(ConditionTermRecipesLogic::searchTypeOf(code), type);
  }

  // The preview searches the text as one word, as the rule matches it.
  void searchPreviewIsOneWord() {
    QmlPageHarness harness;
    CardWorld world;
    world.addRecipe(u"番茄炒蛋"_s);
    world.addRecipe(u"鸡蛋羹"_s);
    world.h->loadAll();
    ConditionTermRecipesLogic logic;
    logic.setPlanConditions(&world.h->planConditions);
    logic.setSearchType(1);
    // Split into words, this text would find both recipes; as one word it occurs in neither name,
    // so the count is 0.
    logic.setValue(u"番茄 鸡蛋"_s);
    QCOMPARE(logic.matches()->count(), 0);
    logic.setValue(u"鸡蛋"_s);
    QCOMPARE(logic.matches()->count(), 1);
    // No text: nothing searched, the matches stay.
    logic.setValue(QString());
    QCOMPARE(logic.matches()->count(), 1);
  }

  void pickersLeaveOutWhatWouldRepeatOrLoop() {
    QmlPageHarness harness;
    CardWorld world;
    // Set before the editor is built, so that advanced() is already true when it is checked.
    world.settings.advancedAutomation = true;
    const auto other = addRule(world, u"早"_s, 1, {u"a"_s}, u"1000000"_s);
    const auto nested = addRule(world, u"早"_s, 1, {u"b"_s}, u"2000000"_s);
    Editor e(world);
    QVERIFY(e.logic.advanced());
    // A rule that holds the edited one (through another) would make a cycle.
    auto outer = addRule(world, u"早"_s, 1, {}, u"3000000"_s);
    auto middle = addRule(world, u"早"_s, 1, {}, u"4000000"_s);
    // The chain is outer, then middle, then the edited rule. Adding either of the first two to the
    // edited rule would close a loop.
    middle.expression = {{2, e.logic.uid(), {}}};
    outer.expression = {{2, middle.uid, {}}};
    world.db->planConditionDao().updateBean(middle);
    world.db->planConditionDao().updateBean(outer);
    // The two updates went to the database only, so the holder must load again before the choices
    // can see the chain.
    world.h->planConditions.load();
    e.logic.addConditionTerm(nested.uid);
    const QStringList offered = e.choices(e.logic.conditionChoices(), u"uid"_s);
    // Of the four other rules only one is left: nested is already a term, and outer and middle
    // lead back to the edited rule.
    QCOMPARE(offered, QStringList{other.uid});
    const QString firstTag = e.choices(e.logic.tagChoices(), u"uid"_s).first();
    e.logic.addTagTerm(firstTag);
    QVERIFY(!e.choices(e.logic.tagChoices(), u"uid"_s).contains(firstTag));
  }

  void combinationChangesThePreview() {
    QmlPageHarness harness;
    CardWorld world;
    const TagInfo t1 = world.addTag(u"t1"_s);
    const TagInfo t2 = world.addTag(u"t2"_s);
    const RecipeInfo a = world.addRecipe(u"a"_s);
    const RecipeInfo b = world.addRecipe(u"b"_s);
    const RecipeInfo c = world.addRecipe(u"c"_s);
    // Recipe a has t1, b has both tags and c has t2. Any-term matching therefore gives a, b and c,
    // and all-terms matching gives b alone.
    for (const auto& [recipe, tag] : {std::pair{a.uid, t1.uid}, {b.uid, t1.uid}, {b.uid, t2.uid}, {c.uid, t2.uid}}) {
      RecipeTagLinkInfo link = RecipeTagLinkInfo::newData(recipe, tag);
      world.db->recipeTagLinkTableDao().addBean(link);
    }
    Editor e(world);
    QVERIFY(!e.logic.showMatchMode());
    e.logic.addTagTerm(t1.uid);
    e.logic.addTagTerm(t2.uid);
    QCOMPARE(e.previewNames(), (QStringList{u"a"_s, u"b"_s, u"c"_s}));
    e.logic.setCombine(1);
    QCOMPARE(e.previewNames(), QStringList{u"b"_s});
    QCOMPARE(e.stored().combineType, 1);
    // An all-terms rule shows the button, so a user can switch back.
    QVERIFY(e.logic.showMatchMode());
    // Only t2 is left, so its recipes b and c match. With a single term the combination makes no
    // difference.
    e.logic.removeTerm(0);
    QCOMPARE(e.previewNames(), (QStringList{u"b"_s, u"c"_s}));
  }

  void thirdTermDraggedToTheTop() {
    QmlPageHarness harness;
    CardWorld world;
    Editor e(world);
    for (const QString& text : {u"x"_s, u"y"_s, u"z"_s}) e.logic.addSearchTerm(1, text);
    e.logic.moveTerm(2, 0);
    QStringList order;
    for (const auto& t : e.stored().expression) order << t.s;
    // The term is moved, not swapped: x, y, z becomes z, x, y, where a swap would give z, y, x.
    QCOMPARE(order, (QStringList{u"03z"_s, u"03x"_s, u"03y"_s}));
  }

  // A parent tag's term lists the recipes of its children too: one in both twice.
  void parentTagListsChildRecipesToo() {
    QmlPageHarness harness;
    CardWorld world;
    const TagInfo parent = world.addTag(u"p"_s);
    TagInfo child = TagInfo::newData(u"c"_s, u"1"_s, 1, parent.uid);
    world.db->tagDao().addBean(child);
    const RecipeInfo a = world.addRecipe(u"a"_s);
    for (const QString& tag : {parent.uid, child.uid}) {
      RecipeTagLinkInfo link = RecipeTagLinkInfo::newData(a.uid, tag);
      world.db->recipeTagLinkTableDao().addBean(link);
    }
    world.h->loadAll();
    ConditionTermRecipesLogic logic;
    // Kind and value are set before the holder here, the reverse of the search test, so the
    // matches must also appear when the holder arrives last.
    logic.setKind(0);
    logic.setValue(parent.uid);
    logic.setPlanConditions(&world.h->planConditions);
    // The single recipe is linked to both tags and counts once for each, which makes 2.
    QCOMPARE(logic.matches()->count(), 2);
    // A tag uid that no longer exists clears the matches, unlike an empty search text, which keeps
    // them.
    logic.setValue(u"deleted"_s);
    QCOMPARE(logic.matches()->count(), 0);
  }
};

QTEST_MAIN(TestCreateCondition)
#include "tst_create_condition.moc"
