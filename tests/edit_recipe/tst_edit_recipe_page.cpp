// The recipe editor page loaded from its QML file over a test notebook: create and edit
// mode, each section in both modes, typing into the inputs, and the keyboard toolbar per
// focused input. Any QML warning fails a case.

#include "card_world.h"
#include "main_shell_fakes.h"
#include "page_input.h"
#include "qml_page_harness.h"

#include "app/i18n/app_translation.h"
#include "app/navigation/app_page.h"
#include "app/session/session_parts.h"
#include "pager/edit_recipe/edit_recipe_logic.h"
#include "view/kit/overlay_dialog_host.h"
#include "view/kit/snack_timing.h"

#include <QClipboard>
#include <QGuiApplication>
#include <QQuickItem>
#include <QQuickWindow>
#include <QTest>
#include <QUuid>
#include "base/file/app_file_manager.h"

using namespace Qt::StringLiterals;

namespace {

void typeText(QQuickWindow* window, const QString& text) {
  for (const QChar c : text) QTest::keyClick(window, c.toLatin1());
}

bool shown(QQuickItem* item) {
  for (QQuickItem* i = item; i; i = i->parentItem())
    if (!i->isVisible() || i->opacity() <= 0) return false;
  return item != nullptr;
}

int countShown(QQuickItem* root, const QString& name) {
  int n = 0;
  const std::function<void(QQuickItem*)> walk = [&](QQuickItem* item) {
    if (item->objectName() == name && shown(item)) ++n;
    for (QQuickItem* child : item->childItems()) walk(child);
  };
  walk(root);
  return n;
}

struct Loaded {
  std::unique_ptr<QmlPageHarness> harness = std::make_unique<QmlPageHarness>();
  std::unique_ptr<CardWorld> world = std::make_unique<CardWorld>();
  std::unique_ptr<QObject> page;
  EditRecipeLogic* logic = nullptr;

  explicit Loaded(bool edit, const std::function<void(RecipeInfo&)>& setup = {}) {
    harness->provide<SessionParts>(std::make_shared<WorldSession>(*world));
    QVariantMap arguments = AppPage::editRecipeParameters(edit ? 1 : 0);
    if (edit) {
      RecipeInfo r = CardWorld::sectionedRecipe();
      if (setup) setup(r);
      world->db->recipeDao().addBean(r);
      world->h->recipes.addExpFromData(ExperienceInfo::newData(r.uid, u"好吃"_s, std::nullopt));
      world->h->recipes.load();
      arguments.insert(u"recipeInfo"_s, QVariant::fromValue(*world->h->recipes.getRecipe(r.uid, true)));
    }
    page = harness->load(u"pager/edit_recipe/EditRecipePage.qml"_s, {{u"routeArguments"_s, arguments}});
    if (page) logic = page->property("logic").value<EditRecipeLogic*>();
    resize(1280);
  }
  QQuickItem* item() const { return qobject_cast<QQuickItem*>(page.get()); }
  void resize(int width) {
    item()->window()->resize(width, 900);
    item()->setSize(QSizeF(width, 900));
    harness->settle();
    harness->settle();
  }
  QQuickItem* find(const QString& name) const { return QmlPageHarness::findItem(item(), name); }
  void focus(QQuickItem* input) {
    input->forceActiveFocus();
    harness->settle();
  }
};

}  // namespace

class TestEditRecipePage : public QObject {
  Q_OBJECT

private Q_SLOTS:
  void createModeAtBothWidths() {
    Loaded l(false);
    QVERIFY(l.logic);
    QVERIFY(l.logic->ready());
    for (const int width : {720, 1280}) {
      l.resize(width);
      QCOMPARE(countShown(l.item(), u"foodLine"_s), 2);
      QCOMPARE(countShown(l.item(), u"stepEntry"_s), 1);
      QCOMPARE(countShown(l.item(), u"removeFoodButton"_s), 1);
      QCOMPARE(countShown(l.item(), u"foodHandle"_s), 1);
      QVERIFY(l.find(u"editContent"_s)->width() <= 600);
    }
    SL_VERIFY_NO_QML_PROBLEMS(*l.harness);
  }

  // The cover and a step picture that cannot be read show "加载错误" with "重试" in their
  // slot, and "重试" shows the picture once the file is there.
  void unreadablePicturesOfferRetry_data() {
    QTest::addColumn<bool>("cover");
    QTest::newRow("cover") << true;
    QTest::newRow("step") << false;
  }
  void unreadablePicturesOfferRetry() {
    QFETCH(bool, cover);
    const QString reference = u"local_edit_"_s + QUuid::createUuid().toString(QUuid::Id128) + u".jpg"_s;
    Loaded l(true, [&](RecipeInfo& r) {
      AppFileManager::instance().initUserPath(u"1"_s);
      if (cover) r.coverUri = reference;
      else (*r.stepList)[1].imageUri = reference;
    });
    QQuickItem* picture = nullptr;
    QTRY_VERIFY((picture = page_input::firstShown(l.item(), [&](QQuickItem* i) {
                   return i->objectName() == u"slotPicture"_s && i->property("broken").toBool();
                 })));
    l.harness->verifyPictureRetry(picture, reference);
    SL_VERIFY_NO_QML_PROBLEMS(*l.harness);
  }

  // The ingredients heading stands whole in German, where the language's word is longer; the
  // field labels end in the language's colon ("Name:", not the Chinese "Name：").
  void theFoodHeadingIsWholeInGerman() {
    AppTranslation german;
    german.install(u"de_DE"_s);
    Loaded l(false);
    QQuickItem* title = l.find(u"foodTitle"_s);
    QVERIFY(title);
    QCOMPARE(title->property("text").toString(), u"Zutaten"_s);
    for (const int width : {720, 1280}) {
      l.resize(width);
      QVERIFY2(!title->property("truncated").toBool(), qPrintable(QString::number(width)));
    }
    QStringList labels;
    QList<QQuickItem*> stack{l.item()};
    while (!stack.isEmpty()) {
      QQuickItem* i = stack.takeLast();
      stack << i->childItems();
      const QString text = i->inherits("QQuickText") ? i->property("text").toString() : QString();
      if (text.endsWith(u'：') || text.endsWith(u':')) labels << text;
    }
    labels.sort();
    QCOMPARE(labels, QStringList({u"Adresse:"_s, u"Beschreibung:"_s, u"Kategorien:"_s, u"Name:"_s}));
    SL_VERIFY_NO_QML_PROBLEMS(*l.harness);
  }

  // Typing into the inputs writes into the recipe; a new line from Enter takes the focus.
  void typingGoesIntoTheRecipe() {
    Loaded l(false);
    QQuickWindow* window = l.item()->window();
    l.focus(l.find(u"nameField"_s));
    typeText(window, u"Soup"_s);
    QCOMPARE(l.logic->name(), u"Soup"_s);
    QQuickItem* heading = l.find(u"foodName"_s);
    l.focus(heading);
    QTest::keyClick(window, Qt::Key_Return);
    l.harness->settle();
    // The new line's name takes the focus from the heading.
    QTRY_VERIFY(window->activeFocusItem() && window->activeFocusItem() != heading);
    QCOMPARE(window->activeFocusItem()->objectName(), u"foodName"_s);
    typeText(window, u"Salt"_s);
    QTest::keyClick(window, Qt::Key_Return);
    QTRY_COMPARE(window->activeFocusItem() ? window->activeFocusItem()->objectName() : QString(), u"foodAmount"_s);
    typeText(window, u"5 g"_s);
    const RecipeInfo& recipe = l.logic->state()->recipeInfo;
    QCOMPARE(recipe.foodList->at(1).name, std::optional<QString>(u"Salt"_s));
    QCOMPARE(recipe.foodList->at(1).proportion, std::optional<QString>(u"5 g"_s));
    SL_VERIFY_NO_QML_PROBLEMS(*l.harness);
  }

  // A saved recipe holds only the ingredients typed in: the blank line kept at the end for
  // typing is not stored, and a recipe without ingredients stores no list at all, so its
  // detail page shows no empty heading. Checked after the save that follows typing and
  // again after done.
  void savedIngredientsHoldWhatWasTyped_data() {
    QTest::addColumn<QStringList>("keys");  // "\n" is Enter, "^A" selects all
    QTest::addColumn<std::optional<QString>>("stored");
    const QString heading = FoodInfo::defFoodList().first().name.value_or(QString());
    QTest::newRow("a name alone") << QStringList{} << std::optional<QString>();
    QTest::newRow("the line and a blank one after it")
        << QStringList{u"\n"_s, u"Salt"_s, u"\n"_s, u"5 g"_s, u"\n"_s}
        << std::optional<QString>(FoodInfo::foodListToJson(
               {FoodInfo(true, heading, std::nullopt), FoodInfo(false, u"Salt"_s, u"5 g"_s)}));
    QTest::newRow("a heading the user named")
        << QStringList{u"^A"_s, u"Sauce"_s}
        << std::optional<QString>(FoodInfo::foodListToJson({FoodInfo(true, u"Sauce"_s, std::nullopt)}));
  }
  void savedIngredientsHoldWhatWasTyped() {
    QFETCH(QStringList, keys);
    QFETCH(std::optional<QString>, stored);
    Loaded l(false);
    QQuickWindow* window = l.item()->window();
    const QString uid = l.logic->state()->recipeInfo.uid;
    const auto storedFoods = [&]() -> std::optional<QString> {
      auto st = l.world->db->prepare(u"SELECT food_list_json, recipe_name FROM recipe WHERE uid = ?"_s);
      st->bind(1, uid.toStdString());
      if (!st->executeStep() || st->getColumn(0).isNull()) return std::nullopt;
      return QString::fromStdString(st->getColumn(0).getString());
    };
    l.focus(l.find(u"nameField"_s));
    typeText(window, u"Soup"_s);
    l.focus(l.find(u"foodName"_s));  // the heading
    for (const QString& key : keys) {
      if (key == u"\n"_s) QTest::keyClick(window, Qt::Key_Return);
      else if (key == u"^A"_s) QTest::keyClick(window, Qt::Key_A, Qt::ControlModifier);
      else typeText(window, key);
      l.harness->settle();
    }
    // The page keeps its blank line to type into.
    if (keys.size() > 2) QVERIFY(l.logic->state()->recipeInfo.foodList->last().isFoodNull());
    QTRY_COMPARE(storedFoods().value_or(u"none"_s), stored.value_or(u"none"_s));
    page_input::click(l.find(u"doneButton"_s));
    QTRY_VERIFY(l.logic->state()->recipeInfo.recipeName == std::optional<QString>(u"Soup"_s));
    QTRY_COMPARE(storedFoods().value_or(u"none"_s), stored.value_or(u"none"_s));
    SL_VERIFY_NO_QML_PROBLEMS(*l.harness);
  }

  // Keys typed straight after Enter, before the next line has been made and focused, land in
  // the input they were typed for, at any pace: shown in the fields and stored in the lines.
  void fastTypingKeepsEachLine_data() {
    QTest::addColumn<int>("pause");
    QTest::newRow("all at once") << 0;
    QTest::newRow("40 ms a key") << 40;
    QTest::newRow("50 ms a key") << 50;
  }
  void fastTypingKeepsEachLine() {
    QFETCH(int, pause);
    Loaded l(false);
    QQuickWindow* window = l.item()->window();
    l.focus(l.find(u"foodName"_s));  // the heading
    const auto type = [&](const QString& text) {
      for (const QChar c : text) QTest::keyClick(window, c.toLatin1(), {}, pause);
      QTest::keyClick(window, Qt::Key_Return, {}, pause);
    };
    QTest::keyClick(window, Qt::Key_Return);
    type(u"Soy sauce"_s);
    type(u"1 tbsp"_s);
    type(u"Pepper"_s);
    type(u"pinch"_s);
    QTRY_COMPARE(l.logic->state()->recipeInfo.foodList->size(), 4);
    QTRY_VERIFY(window->activeFocusItem() && window->activeFocusItem()->objectName() == u"foodName"_s);
    const QList<FoodInfo>& lines = *l.logic->state()->recipeInfo.foodList;
    QCOMPARE(lines.at(1).name, std::optional<QString>(u"Soy sauce"_s));
    QCOMPARE(lines.at(1).proportion, std::optional<QString>(u"1 tbsp"_s));
    QCOMPARE(lines.at(2).name, std::optional<QString>(u"Pepper"_s));
    QCOMPARE(lines.at(2).proportion, std::optional<QString>(u"pinch"_s));
    QVERIFY(lines.at(3).name.value_or(QString()).isEmpty());
    QStringList shownNames;
    QStringList shownAmounts;
    const std::function<void(QQuickItem*)> walk = [&](QQuickItem* item) {
      if (item->objectName() == u"foodName"_s) shownNames << item->property("text").toString();
      if (item->objectName() == u"foodAmount"_s && shown(item)) shownAmounts << item->property("text").toString();
      for (QQuickItem* child : item->childItems()) walk(child);
    };
    walk(l.item());
    QCOMPARE(shownNames.mid(1), (QStringList{u"Soy sauce"_s, u"Pepper"_s, QString()}));
    QCOMPARE(shownAmounts, (QStringList{u"1 tbsp"_s, u"pinch"_s, QString()}));
    SL_VERIFY_NO_QML_PROBLEMS(*l.harness);
  }

  // A multi-line input has the text inputs' menu: a right click opens it, "全选" selects the
  // whole text, and with a selection the menu starts with "剪切" and "复制".
  void multiLineInputsHaveTheTextMenu() {
    Loaded l(true);
    QQuickWindow* window = l.item()->window();
    QQuickItem* area = l.find(u"descriptionField"_s);
    QVERIFY(shown(area));
    l.focus(area);
    const auto rightClick = [&] {
      QTest::mouseClick(window, Qt::RightButton, {}, area->mapToScene({area->width() / 2, area->height() / 2}).toPoint());
      l.harness->settle();
    };
    const auto entries = [&] {
      QStringList texts;
      const std::function<void(QQuickItem*)> walk = [&](QQuickItem* item) {
        if (item->objectName().startsWith(u"textMenu_"_s) && item->isVisible()) texts << item->property("text").toString();
        for (QQuickItem* child : item->childItems()) walk(child);
      };
      walk(window->contentItem());
      return texts;
    };
    const auto choose = [&](const QString& name) {
      QQuickItem* entry = nullptr;
      QTRY_VERIFY((entry = QmlPageHarness::findItem(window->contentItem(), name)) && entry->isVisible() && entry->height() > 0);
      // The entry as a press on it runs it (the menu's opening animation moves it meanwhile).
      QMetaObject::invokeMethod(entry, "triggered");
      l.harness->settle();
    };
    rightClick();
    QTRY_VERIFY(entries().contains(u"全选"_s));
    choose(u"textMenu_selectAll"_s);
    QTRY_COMPARE(area->property("selectedText").toString(), u"家常做法"_s);
    rightClick();
    QTRY_VERIFY(entries().size() >= 2);
    QCOMPARE(entries().mid(0, 2), (QStringList{u"剪切"_s, u"复制"_s}));
    SL_VERIFY_NO_QML_PROBLEMS(*l.harness);
  }

  // A paste over a field's bound is refused there, naming the field; the field shows what is
  // kept and the other fields still save (an over-long name used to make every later save of
  // the recipe fail). A paste of more ingredient lines than a recipe holds makes no rows.
  void overLongPastesAreRefusedAtTheField() {
    Loaded l(true);
    QVERIFY(l.logic);
    FakeDialogHost host;
    host.width = 600;  // snack bars go to the page at once
    l.harness->dialogs().setHost(&host);
    const QString uid = l.logic->state()->recipeInfo.uid;
    QQuickItem* name = l.find(u"nameField"_s);
    l.focus(name);
    QGuiApplication::clipboard()->setText(QString(1 << 20, u'x'));
    QMetaObject::invokeMethod(name, "selectAll");
    QMetaObject::invokeMethod(name, "paste");
    l.harness->settle();
    QCOMPARE(l.logic->name(), u"红烧肉"_s);
    QCOMPARE(name->property("text").toString(), u"红烧肉"_s);
    QVERIFY(!host.snacks.isEmpty());
    QCOMPARE(host.snacks.constLast().value(u"message"_s).toString(), u"名称过长（最多 1000），未保存"_s);
    // Other fields go on saving.
    QQuickItem* description = l.find(u"descriptionField"_s);
    l.focus(description);
    QMetaObject::invokeMethod(description, "selectAll");
    QTest::keyClick(description->window(), Qt::Key_A);
    l.harness->settle();
    QCOMPARE(l.logic->description(), u"a"_s);
    // Many ingredient lines in the text mode: refused before a row is made.
    if (!l.logic->foodTextMode()) l.logic->toggleFoodMode();
    l.harness->settle();
    const qsizetype rowsBefore = l.logic->state()->recipeInfo.foodList->size();
    QQuickItem* foodText = l.find(u"foodTextArea"_s);
    QVERIFY(foodText && foodText->isVisible());
    const QString shownBefore = foodText->property("text").toString();
    QStringList lines;
    for (int i = 0; i < 5000; ++i) lines << u"line"_s + QString::number(i);
    QGuiApplication::clipboard()->setText(lines.join(u'\n'));
    l.focus(foodText);
    QMetaObject::invokeMethod(foodText, "paste");
    l.harness->settle();
    QCOMPARE(l.logic->state()->recipeInfo.foodList->size(), rowsBefore);
    QCOMPARE(foodText->property("text").toString(), shownBefore);
    QCOMPARE(host.snacks.constLast().value(u"message"_s).toString(), u"食材过长（最多 2000），未保存"_s);
    l.logic->pageClosing();
    const auto stored = l.world->db->recipeDao().queryBean(uid);
    QVERIFY(stored);
    QCOMPARE(stored->recipeName, std::optional<QString>(u"红烧肉"_s));
    QCOMPARE(stored->recipeDescription, std::optional<QString>(u"a"_s));
    l.harness->dialogs().releaseHost(&host);
    SL_VERIFY_NO_QML_PROBLEMS(*l.harness);
  }

  // A paste over the bound into an ingredient line or a step is refused there, and the input
  // shows again what the line keeps (it went on showing the refused text, which was never
  // stored); typing on goes on saving.
  void overLongRowPastesShowWhatIsKept_data() {
    QTest::addColumn<QString>("input");
    QTest::addColumn<int>("length");
    QTest::addColumn<QString>("message");
    QTest::newRow("ingredient name") << u"foodName"_s << 1001 << u"食材过长（最多 1000），未保存"_s;
    QTest::newRow("ingredient amount") << u"foodAmount"_s << 1001 << u"食材过长（最多 1000），未保存"_s;
    QTest::newRow("step") << u"stepInput"_s << 100001 << u"步骤过长（最多 100000），未保存"_s;
  }
  void overLongRowPastesShowWhatIsKept() {
    QFETCH(QString, input);
    QFETCH(int, length);
    QFETCH(QString, message);
    Loaded l(true);
    QVERIFY(l.logic);
    FakeDialogHost host;
    host.width = 600;  // snack bars go to the page at once
    l.harness->dialogs().setHost(&host);
    const QString uid = l.logic->state()->recipeInfo.uid;
    QQuickItem* field = page_input::shown(l.item(), input);
    QVERIFY(field);
    QQuickWindow* window = field->window();
    l.focus(field);
    QMetaObject::invokeMethod(field, "selectAll");
    QTest::keyClick(window, Qt::Key_K);
    l.harness->settle();
    QCOMPARE(field->property("text").toString(), u"k"_s);
    QGuiApplication::clipboard()->setText(QString(length, u'x'));
    QMetaObject::invokeMethod(field, "selectAll");
    QMetaObject::invokeMethod(field, "paste");
    l.harness->settle();
    QCOMPARE(host.snacks.size(), 1);
    QCOMPARE(host.snacks.constLast().value(u"message"_s).toString(), message);
    QCOMPARE(field->property("text").toString(), u"k"_s);
    QMetaObject::invokeMethod(field, "deselect");
    field->setProperty("cursorPosition", 1);
    QTest::keyClick(window, Qt::Key_M);
    l.harness->settle();
    QCOMPARE(field->property("text").toString(), u"km"_s);
    l.logic->pageClosing();
    const auto stored = l.world->db->recipeDao().queryBean(uid);
    QVERIFY(stored);
    QStringList texts;
    for (const FoodInfo& food : stored->foodList.value_or(QList<FoodInfo>()))
      texts << food.name.value_or(QString()) << food.proportion.value_or(QString());
    for (const StepInfo& step : stored->stepList.value_or(QList<StepInfo>())) texts << step.description.value_or(QString());
    QVERIFY2(texts.contains(u"km"_s), qPrintable(texts.join(u'|')));
    l.harness->dialogs().releaseHost(&host);
    SL_VERIFY_NO_QML_PROBLEMS(*l.harness);
  }

  // A paste into the step document of more steps than a recipe holds, or of a step over its
  // bound, is refused before any row is made, naming the field; the document shows again what
  // is kept. At the bound, a further step is refused the same way.
  void stepBoundsAreKeptAtTheDoor() {
    Loaded l(true);
    FakeDialogHost host;
    host.width = 600;  // snack bars go to the page at once
    l.harness->dialogs().setHost(&host);
    QMetaObject::invokeMethod(l.logic, "toggleStepMode");
    l.harness->settle();
    QQuickItem* document = l.find(u"stepDocument"_s);
    QVERIFY(shown(document));
    const auto steps = [&] { return l.logic->state()->recipeInfo.stepList->size(); };
    QCOMPARE(steps(), 2);
    const auto pasteSteps = [&](int count, qsizetype length) {
      QStringList parts;
      for (int i = 0; i < count; ++i) parts << QString(length, QChar(char16_t(u'a' + i % 26)));
      QGuiApplication::clipboard()->setText(parts.join(u"\n---\n"_s));
      l.focus(document);
      QMetaObject::invokeMethod(document, "selectAll");
      QMetaObject::invokeMethod(document, "paste");
      l.harness->settle();
    };
    pasteSteps(1001, 3);
    QCOMPARE(steps(), 2);
    QCOMPARE(host.snacks.constLast().value(u"message"_s).toString(), u"步骤过长（最多 1000），未保存"_s);
    QTRY_VERIFY(document->property("text").toString().contains(u"切块"_s));
    pasteSteps(1, 100001);
    QCOMPARE(steps(), 2);
    QCOMPARE(host.snacks.constLast().value(u"message"_s).toString(), u"步骤过长（最多 100000），未保存"_s);
    pasteSteps(1000, 2);
    QCOMPARE(steps(), 1000);
    const qsizetype told = host.snacks.size();
    QMetaObject::invokeMethod(l.logic, "addStep", Q_ARG(QString, QString()));
    QCOMPARE(steps(), 1000);
    QCOMPARE(host.snacks.size(), told + 1);
    QCOMPARE(host.snacks.constLast().value(u"message"_s).toString(), u"步骤过长（最多 1000），未保存"_s);
    l.harness->dialogs().releaseHost(&host);
  }

  void eachSectionInBothModes() {
    Loaded l(true);
    QCOMPARE(countShown(l.item(), u"foodLine"_s), 3);
    QCOMPARE(countShown(l.item(), u"editRecordRow"_s), 1);
    QMetaObject::invokeMethod(l.logic, "toggleFoodMode");
    l.harness->settle();
    QVERIFY(shown(l.find(u"foodTextArea"_s)));
    QCOMPARE(l.find(u"foodTextArea"_s)->property("text").toString(), u"#食材\n五花肉 * 500 g\n冰糖 * 30 g\n"_s);
    QCOMPARE(countShown(l.item(), u"foodLine"_s), 0);
    QMetaObject::invokeMethod(l.logic, "toggleStepMode");
    l.harness->settle();
    QQuickItem* document = l.find(u"stepDocument"_s);
    QVERIFY(shown(document));
    QVERIFY(document->property("text").toString().contains(u"切块"_s));
    QCOMPARE(l.logic->state()->recipeInfo.stepList->size(), 2);
    // A separator at the end of the first step's text splits nothing new but adds a step.
    document->setProperty("cursorPosition", 2);
    QMetaObject::invokeMethod(document, "insertSeparator");
    l.harness->settle();
    QCOMPARE(l.logic->state()->recipeInfo.stepList->size(), 3);
    QMetaObject::invokeMethod(l.logic, "toggleStepMode");
    QMetaObject::invokeMethod(l.logic, "toggleFoodMode");
    l.harness->settle();
    QCOMPARE(countShown(l.item(), u"foodLine"_s), 3);
    QCOMPARE(countShown(l.item(), u"stepEntry"_s), 3);
    SL_VERIFY_NO_QML_PROBLEMS(*l.harness);
  }

  // The document's picture goes in at the caret and splits that step there: the text before
  // it and the picture make one step, the text after it the next. Put over a selected
  // picture, it takes that picture's place: the step's text stays, its new picture is stored.
  void aPictureInTheDocument_data() {
    QTest::addColumn<bool>("overPicture");  // else at the caret between 切 and 块
    QTest::addColumn<QStringList>("steps");  // "text|picture"
    QTest::newRow("at the caret") << false
                                  << QStringList{u"切|local_p.jpg"_s, u"块|"_s, u"炖|local_missing.jpg"_s};
    QTest::newRow("over a picture") << true << QStringList{u"切块|"_s, u"炖|local_p.jpg"_s};
  }
  void aPictureInTheDocument() {
    QFETCH(bool, overPicture);
    QFETCH(QStringList, steps);
    Loaded l(true);
    QMetaObject::invokeMethod(l.logic, "toggleStepMode");
    l.harness->settle();
    QQuickItem* document = l.find(u"stepDocument"_s);
    QVERIFY(document);
    if (overPicture) {
      QString plain;
      QMetaObject::invokeMethod(document, "getText", Q_RETURN_ARG(QString, plain), Q_ARG(int, 0),
                                Q_ARG(int, document->property("length").toInt()));
      const qsizetype picture = plain.indexOf(QChar(QChar::ObjectReplacementCharacter));
      QVERIFY2(picture >= 0, qPrintable(plain));
      QMetaObject::invokeMethod(document, "select", Q_ARG(int, int(picture)), Q_ARG(int, int(picture) + 1));
    } else {
      document->setProperty("cursorPosition", 1);  // between 切 and 块
    }
    auto* section = l.page->property("stepSection").value<QQuickItem*>();
    QVERIFY(section);
    QMetaObject::invokeMethod(section, "insertPicture", Q_ARG(QVariant, u"local_p.jpg"_s));
    l.harness->settle();
    const auto describe = [](const QList<StepInfo>& list) {
      QStringList out;
      for (const StepInfo& step : list) out << step.description.value_or(QString()) + u'|' + step.imageUri.value_or(QString());
      return out;
    };
    QCOMPARE(describe(*l.logic->state()->recipeInfo.stepList), steps);
    QVERIFY(!l.logic->scheduler().pending().isEmpty());
    // The change is written once edits pause.
    const QString uid = l.logic->state()->recipeInfo.uid;
    QTRY_COMPARE(describe(l.world->db->recipeDao().queryBean(uid, true).value_or(RecipeInfo()).stepList.value_or(QList<StepInfo>())),
                 steps);
    SL_VERIFY_NO_QML_PROBLEMS(*l.harness);
  }

  // The insert bar shows only while an input with buttons of its own has the focus, with
  // those buttons; no keyboard bar (no arrows, no close-keyboard button) on the desktop.
  void theInsertBarPerFocusedInput_data() {
    QTest::addColumn<QString>("input");
    QTest::addColumn<bool>("foodText");
    QTest::addColumn<bool>("stepText");
    QTest::addColumn<QStringList>("buttons");
    QTest::newRow("name") << u"nameField"_s << false << false << QStringList{};
    QTest::newRow("description") << u"descriptionField"_s << false << false << QStringList{};
    QTest::newRow("line name") << u"foodName"_s << false << false << QStringList{};
    QTest::newRow("ingredient text") << u"foodTextArea"_s << true << false
                                     << QStringList{u"insertHash"_s, u"insertStar"_s};
    QTest::newRow("step") << u"stepInput"_s << false << false << QStringList{};
    QTest::newRow("step document") << u"stepDocument"_s << false << true
                                   << QStringList{u"insertPicture"_s, u"insertSeparator"_s};
  }
  void theInsertBarPerFocusedInput() {
    QFETCH(QString, input);
    QFETCH(bool, foodText);
    QFETCH(bool, stepText);
    QFETCH(QStringList, buttons);
    Loaded l(true);
    QQuickItem* bar = l.find(u"insertBar"_s);
    QVERIFY(bar);
    QVERIFY(!shown(bar));
    if (foodText) QMetaObject::invokeMethod(l.logic, "toggleFoodMode");
    if (stepText) QMetaObject::invokeMethod(l.logic, "toggleStepMode");
    l.harness->settle();
    l.focus(l.find(input));
    QCOMPARE(shown(bar), !buttons.isEmpty());
    for (const QString& button : {u"insertHash"_s, u"insertStar"_s, u"insertPicture"_s, u"insertSeparator"_s})
      QCOMPARE(shown(l.find(button)), buttons.contains(button));
    for (const QString& gone : {u"keyboardBar"_s, u"keyboardClose"_s, u"keyboardNext"_s, u"keyboardPrevious"_s})
      QVERIFY2(!l.find(gone), qPrintable(gone));
    if (foodText) {
      // At the start of an empty line: "#" there, the caret after it.
      QQuickItem* area = l.find(input);
      const QString before = area->property("text").toString();
      area->setProperty("cursorPosition", before.size());
      QMetaObject::invokeMethod(l.find(u"insertHash"_s), "clicked");
      l.harness->settle();
      QCOMPARE(area->property("text").toString(), before + u"#"_s);
      QCOMPARE(area->property("cursorPosition").toInt(), before.size() + 1);
      QMetaObject::invokeMethod(l.find(u"insertStar"_s), "clicked");
      l.harness->settle();
      QCOMPARE(area->property("text").toString(), before + u"#*"_s);
    }
    SL_VERIFY_NO_QML_PROBLEMS(*l.harness);
  }

  // A step dragged by its handle onto the first step's place moves there; the dropped row's
  // own handle is rebuilt with the list.
  void dragAStepByItsHandle() {
    Loaded l(true);
    QQuickWindow* window = l.item()->window();
    QList<QQuickItem*> handles;
    const std::function<void(QQuickItem*)> walk = [&](QQuickItem* item) {
      if (item->objectName() == u"stepHandle"_s && shown(item)) handles << item;
      for (QQuickItem* child : item->childItems()) walk(child);
    };
    walk(l.item());
    QCOMPARE(handles.size(), 2);
    auto* flick = l.page->property("flick").value<QQuickItem*>();
    const QPointF top = handles.first()->mapToItem(flick, QPointF(0, 0));
    flick->setProperty("contentY", flick->property("contentY").toReal() + top.y() - 100);
    l.harness->settle();
    const QPoint from = handles.at(1)->mapToScene(QPointF(20, 20)).toPoint();
    const QPoint to = handles.at(0)->mapToScene(QPointF(20, 10)).toPoint();
    QTest::mousePress(window, Qt::LeftButton, {}, from);
    for (int i = 1; i <= 10; ++i) {
      QTest::mouseMove(window, from + (to - from) * i / 10);
      QTest::qWait(10);  // a drag is moves over time, as a hand makes them
    }
    // The place it would take is marked while it is held there.
    QCOMPARE(countShown(l.item(), u"dropMarker"_s), 1);
    QTest::mouseRelease(window, Qt::LeftButton, {}, to);
    l.harness->settle();
    const auto& steps = *l.logic->state()->recipeInfo.stepList;
    QCOMPARE(steps.first().description, std::optional<QString>(u"炖"_s));
    QCOMPARE(l.logic->stepModel()->rows().first().text, u"炖"_s);
    QCOMPARE(countShown(l.item(), u"dropMarker"_s), 0);
    SL_VERIFY_NO_QML_PROBLEMS(*l.harness);
  }

  // Tab leaves a text of several lines for the next input as it leaves a one-line field, and
  // Shift+Tab goes back; the text keeps no tab character.
  void tabMovesThroughTheInputs() {
    Loaded l(true);
    QQuickWindow* window = l.item()->window();
    window->requestActivate();
    QVERIFY(QTest::qWaitForWindowActive(window));
    l.focus(l.find(u"nameField"_s));
    QTest::keyClick(window, Qt::Key_Tab);
    l.harness->settle();
    QCOMPARE(window->activeFocusItem()->objectName(), u"descriptionField"_s);
    QTest::keyClick(window, Qt::Key_Tab);
    l.harness->settle();
    QCOMPARE(window->activeFocusItem()->objectName(), u"originField"_s);
    QVERIFY(!l.find(u"descriptionField"_s)->property("text").toString().contains(u'\t'));
    QTest::keyClick(window, Qt::Key_Backtab, Qt::ShiftModifier);
    l.harness->settle();
    QCOMPARE(window->activeFocusItem()->objectName(), u"descriptionField"_s);
    QTest::keyClick(window, Qt::Key_Backtab, Qt::ShiftModifier);
    l.harness->settle();
    QCOMPARE(window->activeFocusItem()->objectName(), u"nameField"_s);
    QCOMPARE(l.find(u"descriptionField"_s)->property("text").toString(), u"家常做法"_s);
    SL_VERIFY_NO_QML_PROBLEMS(*l.harness);
  }

  // A save that fails for no reason the user can act on shows the failure bar along the
  // window's bottom: dark grey and square, it outlasts any snack bar's time, a failure again
  // keeps the one bar, a short drag leaves it, and a swipe takes it away; the edit stays on
  // the page. Closing a dialog through the kit clears it too.
  void aFailedSaveShowsTheFailureBarUntilSwiped() {
    Loaded l(true);
    std::unique_ptr<QObject> layer = l.harness->loadText("import Savorlark\nDialogOverlay {}");
    auto* overlay = qobject_cast<QQuickItem*>(layer.get());
    QVERIFY2(overlay, qPrintable(l.harness->problems().join(u'\n')));
    auto* host = overlay->findChild<OverlayDialogHost*>();
    QVERIFY(host);
    QQuickWindow* window = l.item()->window();
    window->requestActivate();
    QVERIFY(QTest::qWaitForWindowActive(window));
    l.world->db->exec(u"CREATE TRIGGER refuse_update BEFORE UPDATE ON recipe BEGIN SELECT RAISE(ABORT, 'refused'); END"_s);
    l.focus(l.find(u"nameField"_s));
    typeText(window, u"x"_s);
    QQuickItem* bar = QmlPageHarness::findItem(overlay, u"failureBar"_s);
    QVERIFY(bar);
    const QString message = u"抱歉，发生了未知异常，可以重新尝试。如还是失败，请联系客服。"_s;
    QTRY_VERIFY(bar->isVisible());
    QCOMPARE(QmlPageHarness::findItem(bar, u"failureText"_s)->property("text").toString(), message);
    QVERIFY(!QmlPageHarness::findItem(overlay, u"overlaySnackBar"_s)->isVisible());
    QCOMPARE(bar->property("color").value<QColor>(), QColor(48, 48, 48));
    QCOMPARE(bar->property("radius").toReal(), 0.0);
    QCOMPARE(bar->width(), qreal(window->width()));
    // It has risen into its place at the bottom edge.
    QTRY_COMPARE(bar->y() + bar->height(), qreal(window->height()));
    typeText(window, u"y"_s);
    // The reading time is what is tested: the bar outstays it while typed into.
    QTest::qWait(snack_timing::readingMs(message) + 500);
    QVERIFY(bar->isVisible());
    QVERIFY(host->hasOverlaySnack());
    QCOMPARE(host->snack().value(u"message"_s).toString(), message);
    const auto drag = [&](int dx) {
      const QPoint from = bar->mapToScene(QPointF(bar->width() / 2, bar->height() / 2)).toPoint();
      QTest::mousePress(window, Qt::LeftButton, {}, from);
      for (int i = 1; i <= 10; ++i) {
        QTest::mouseMove(window, from + QPoint(dx * i / 10, 0));
        QTest::qWait(10);  // a drag is moves over time, as a hand makes them
      }
      QTest::mouseRelease(window, Qt::LeftButton, {}, from + QPoint(dx, 0));
      l.harness->settle();
    };
    drag(30);
    QVERIFY(host->hasOverlaySnack());
    QCOMPARE(bar->x(), 0.0);
    drag(-int(bar->width() / 3));
    QVERIFY(!host->hasOverlaySnack());
    QTRY_VERIFY(!bar->isVisible());
    QCOMPARE(l.logic->name(), u"红烧肉xy"_s);
    // Once more, then cleared with the dialogs.
    typeText(window, u"z"_s);
    QTRY_VERIFY(host->hasOverlaySnack());
    l.harness->dialogs().closeDialog();
    QTRY_VERIFY(!bar->isVisible());
    SL_VERIFY_NO_QML_PROBLEMS(*l.harness);
  }
};

QTEST_MAIN(TestEditRecipePage)
#include "tst_edit_recipe_page.moc"
