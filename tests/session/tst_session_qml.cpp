// The session as QML sees it, through the program's own wiring: typed holders that follow a
// sign-in, a sign-out and another user's sign-in, with nothing of the first user's session
// left in reach.

#include "app/app.h"
#include "app/navigation/app_page.h"
#include "app/session/app_session_parts.h"
#include "app/ui/session.h"
#include "controller/session_holders.h"
#include "pager/edit_recipe/edit_recipe_logic.h"
#include "controller/user_controller.h"
#include "base/util/date_util.h"
#include "pager/mark_plan/search_select_inventory_logic.h"
#include "data/info/recipe_info.h"
#include "local_user.h"
#include "no_auth_fixture.h"
#include "qml_page_harness.h"
#include "run_task.h"

#include <QPointer>
#include <QSignalSpy>
#include <QTest>

using namespace Qt::StringLiterals;

class TestSessionQml : public QObject {
  Q_OBJECT

  std::unique_ptr<QmlPageHarness> m_harness;
  std::shared_ptr<App> m_app;
  std::shared_ptr<AppSessionParts> m_parts;

  void signIn(qint64 id) { QVERIFY(signInLocally(*m_parts, id)); }

private Q_SLOTS:
  void init() {
    m_harness = std::make_unique<QmlPageHarness>();
    m_app = App::instance();
    m_parts = startProgramSession(m_harness->env());
    QVERIFY(m_parts);  // the composition root's own
  }
  void cleanup() {
    m_parts.reset();
    m_app.reset();
    m_harness.reset();
  }

  void propertiesFollowTheSignedInSession() {
    auto page = m_harness->loadText("import QtQuick\nimport Savorlark\nQtObject {\n"
                                    "  property RecipeController recipes: Session.recipes\n"
                                    "  property TagController tags: Session.tags\n"
                                    "  property PlanController plans: Session.plans\n"
                                    "  property PlanConditionController planConditions: Session.planConditions\n"
                                    "  property MealTimeController mealTimes: Session.mealTimes\n"
                                    "  property BuyTodoController shopping: Session.shopping\n"
                                    "  property InventoryController pantry: Session.pantry\n"
                                    "  property TagDialogLogic tagDialogs: Session.tagDialogs\n"
                                    "  property UserController user: Session.user\n"
                                    "}\n");
    QVERIFY2(page, qPrintable(m_harness->problems().join(u'\n')));
    const auto held = [&](const char* name) { return page->property(name).value<QObject*>(); };
    QVERIFY(!held("recipes"));  // nobody signed in yet

    signIn(7);
    SessionHolders* first = m_parts->holders();
    QCOMPARE(held("recipes"), &first->recipes);
    QCOMPARE(held("tags"), &first->tags);
    QCOMPARE(held("plans"), &first->plans);
    QCOMPARE(held("planConditions"), &first->planConditions);
    QCOMPARE(held("mealTimes"), &first->mealTimes);
    QCOMPARE(held("shopping"), &first->buyTodo);
    QCOMPARE(held("pantry"), &first->inventory);
    QCOMPARE(held("tagDialogs"), &first->tagDialogs);
    QCOMPARE(held("user"), UserController::instance().get());
    QPointer<QObject> firstRecipes = &first->recipes;
    QPointer<QObject> firstSet = first;

    // A sign-out lets go of every holder of the session, in QML too.
    runTask(UserController::instance()->logout());
    QVERIFY(firstSet.isNull());
    QVERIFY(firstRecipes.isNull());
    for (const char* name : {"recipes", "tags", "plans", "planConditions", "mealTimes", "shopping", "pantry",
                             "tagDialogs"})
      QVERIFY2(!held(name), name);

    // Another user's session: other objects, over that user's database.
    signIn(9);
    QVERIFY(held("recipes"));
    QCOMPARE(held("recipes"), &m_parts->holders()->recipes);
    QCOMPARE(held("pantry"), &m_parts->holders()->inventory);
    SL_VERIFY_NO_QML_PROBLEMS(*m_harness);
  }

  // A user switch without a sign-out between: the first user's holders go before the second
  // user's database opens, and QML never reads a destroyed one.
  void userSwitchReplacesTheHolders() {
    auto page = m_harness->loadText("import QtQuick\nimport Savorlark\nQtObject {\n"
                                    "  property Session session: Session\n"
                                    "  property RecipeController recipes: Session.recipes\n"
                                    "  property int shown: recipes ? recipes.recipeModel.count : -1\n"
                                    "}\n");
    QVERIFY2(page, qPrintable(m_harness->problems().join(u'\n')));
    signIn(7);
    QPointer<QObject> first = page->property("recipes").value<QObject*>();
    QVERIFY(first);
    auto* session = page->property("session").value<Session*>();
    QVERIFY(session);
    QSignalSpy changed(session, &Session::changed);
    signIn(9);
    QVERIFY(first.isNull());
    QVERIFY(!changed.isEmpty());
    QCOMPARE(page->property("recipes").value<QObject*>(), &m_parts->holders()->recipes);
    QCOMPARE(page->property("shown").toInt(), 0);
    SL_VERIFY_NO_QML_PROBLEMS(*m_harness);
  }

  // The plan holder's edits reach the plan tab's pantry filter through the session: an added
  // plan is remembered while a pick is the filter, a rename follows it, a deletion drops it;
  // the next user's edits reach that user's filter, not a stale one.
  void planEditsReachThePantryFilter() {
    auto page = m_harness->loadText("import QtQuick\nimport Savorlark\nQtObject {\n"
                                    "  property Session session: Session\n"
                                    "}\n");
    QVERIFY2(page, qPrintable(m_harness->problems().join(u'\n')));
    auto* session = page->property("session").value<Session*>();
    QVERIFY(session);
    const auto usedNames = [session] {
      QStringList out;
      if (SearchSelectInventoryLogic* filter = session->selectInventory())
        for (const CacheInventoryUseInfo& use : filter->planUses()) out << use.name.value_or(QString());
      return out;
    };
    for (const qint64 user : {7, 9}) {
      signIn(user);
      SessionHolders* holders = m_parts->holders();
      InventoryInfo kale = InventoryInfo::create(u"1"_s);
      kale.name = u"Kale"_s;
      kale.weight = 1;
      holders->inventory.addInventory(std::make_shared<InventoryInfo>(kale));
      session->selectInventory()->reload({kale.uid}, SearchSelectInventoryType::select);
      const qint64 day = date_util::utcToday().toMSecsSinceEpoch();
      holders->plans.addPlanRecipe(day, u"中"_s, u"Kale salad"_s, std::nullopt, std::nullopt, std::nullopt);
      QCOMPARE(usedNames(), QStringList{u"Kale salad"_s});
      const auto entry = [&]() -> PlanInfo* {
        for (PlanInfo& head : holders->plans.getPlanList(day))
          if (head.recipeList)
            for (PlanInfo& e : *head.recipeList)
                if (e.recipeName == u"Kale salad"_s || e.recipeName == u"Kale soup"_s) return &e;
        return nullptr;
      };
      QVERIFY(entry());
      holders->plans.renamePlanRecipe(*entry(), u"Kale soup"_s);
      QCOMPARE(usedNames(), QStringList{u"Kale soup"_s});
      QVERIFY(entry());
      holders->plans.delPlan(*entry());
      QVERIFY(usedNames().isEmpty());
      runTask(UserController::instance()->logout());
    }
    SL_VERIFY_NO_QML_PROBLEMS(*m_harness);
  }

  // An open editor with an unsaved name when the user signs out: the binding to the
  // session's holder lets go, and the name is stored before the holder goes.
  void signOutWritesTheEditorsPendingChanges() {
    auto page = m_harness->loadText("import QtQuick\nimport Savorlark\n"
                                    "EditRecipeLogic { recipes: Session.recipes; pagePorts: PagePorts }\n");
    QVERIFY2(page, qPrintable(m_harness->problems().join(u'\n')));
    signIn(7);
    RecipeInfo recipe = RecipeInfo::newRecipe();
    recipe.recipeName = u"番茄炒蛋"_s;
    m_parts->holders()->recipes.insertRecipe(recipe);
    auto* logic = qobject_cast<EditRecipeLogic*>(page.get());
    QVERIFY(logic);
    QVariantMap arguments = AppPage::editRecipeParameters(1);
    arguments.insert(u"recipeInfo"_s, QVariant::fromValue(*m_parts->holders()->recipes.getRecipe(recipe.uid, true)));
    logic->setRouteArguments(arguments);
    logic->start();
    logic->setName(u"外婆的番茄炒蛋"_s);  // waits for the typing pause

    runTask(UserController::instance()->logout());
    QVERIFY(!logic->recipes());
    signIn(7);
    const auto stored = m_parts->holders()->recipes.getRecipe(recipe.uid, true);
    QVERIFY(stored);
    QCOMPARE(stored->recipeName, std::optional<QString>(u"外婆的番茄炒蛋"_s));
    SL_VERIFY_NO_QML_PROBLEMS(*m_harness);
  }
};

QTEST_MAIN(TestSessionQml)
#include "tst_session_qml.moc"
