// editor_preview OUT.png WIDTH HEIGHT light|dark [create|edit] [text] [SCROLL]
// Draws the recipe editor (a new recipe, or a stored one with lines, steps and a record) at
// the given size and scheme, with both sections in text mode when asked, scrolled down by
// SCROLL pixels, and saves what the window shows.

#include "card_world.h"
#include "qml_page_harness.h"

#include "app/navigation/app_page.h"
#include "app/session/session_parts.h"
#include "pager/edit_recipe/edit_recipe_logic.h"
#include "view/image/savorlark_image_provider.h"

#include <QGuiApplication>
#include <QQuickItem>
#include <QQuickStyle>
#include <QQuickWindow>
#include <QTimer>

#include <cstdio>

using namespace Qt::StringLiterals;

// Builds a page for a new recipe or for one stored a moment before, then lets two timers scroll it
// and save the window. Exit codes are 2 for too few arguments, 1 for a scene that did not load or
// a picture that could not be saved, and 0 otherwise.
int main(int argc, char** argv) {
  QGuiApplication app(argc, argv);
  const QStringList args = app.arguments();
  if (args.size() < 5) {
    std::fprintf(stderr, "usage: editor_preview OUT.png WIDTH HEIGHT light|dark [create|edit] [text] [SCROLL]\n");
    return 2;
  }
  const QString out = args.at(1);
  const int width = args.at(2).toInt();
  const int height = args.at(3).toInt();
  const bool dark = args.at(4) == u"dark"_s;
  const bool edit = args.size() > 5 && args.at(5) == u"edit"_s;
  const bool text = args.size() > 6 && args.at(6) == u"text"_s;
  const int scroll = args.size() > 7 ? args.at(7).toInt() : 0;

  QQuickStyle::setStyle(u"Material"_s);
  QmlPageHarness harness;
  CardWorld world;
  harness.provide<SessionParts>(std::make_shared<WorldSession>(world));
  harness.engine().addImageProvider(QString::fromLatin1(SavorlarkImageProvider::kId), new SavorlarkImageProvider);
  // A new recipe needs only these parameters. The edit case adds the recipe itself to the same map
  // further down.
  QVariantMap arguments = AppPage::editRecipeParameters(edit ? 1 : 0);
  if (edit) {
    RecipeInfo r = RecipeInfo::newRecipe();
    r.recipeName = u"红烧肉"_s;
    r.recipeDescription = u"家常做法，肥而不腻。"_s;
    r.originUri = u"https://example.org/hongshao"_s;
    // Entries made with true and no amount head the lines that follow them, so this list has one
    // group of two lines and one of a single line.
    r.foodList = QList<FoodInfo>{FoodInfo(true, u"食材"_s, std::nullopt), FoodInfo(false, u"五花肉"_s, u"500 g"_s),
                                 FoodInfo(false, u"冰糖"_s, u"30 g"_s), FoodInfo(true, u"调料"_s, std::nullopt),
                                 FoodInfo(false, u"生抽"_s, u"2勺"_s)};
    r.stepList = QList<StepInfo>{StepInfo(std::nullopt, u"五花肉切块，冷水下锅焯水。"_s),
                                 StepInfo(std::nullopt, u"炒糖色，下肉翻炒上色。"_s),
                                 StepInfo(std::nullopt, u"加水没过肉，小火炖一小时。"_s)};
    // The tags are added to the world first, and the recipe carries the values that addTag
    // returns.
    r.tagList = QList<TagInfo>{world.addTag(u"家常菜"_s), world.addTag(u"肉类"_s)};
    world.db->recipeDao().addBean(r);
    // The record points to the recipe by uid, so it follows the recipe. loadAll() comes after
    // both, so that the lookup below sees the new rows.
    world.h->recipes.addExpFromData(ExperienceInfo::newData(r.uid, u"第一次做，糖色有点深。"_s, std::nullopt));
    world.h->loadAll();
    // The result is dereferenced at once, which relies on the recipe having been stored and loaded
    // just above.
    RecipeInfo stored = *world.h->recipes.getRecipe(r.uid, true);
    // Set from the recipe built above, so the page receives both tags whatever the lookup filled
    // in.
    stored.tagList = r.tagList;
    // The page receives the recipe as a value inside its route arguments, not as a uid to look up.
    arguments.insert(u"recipeInfo"_s, QVariant::fromValue(stored));
  }
  auto root = harness.loadText(QByteArrayLiteral("import QtQuick\nimport QtQuick.Controls.Material\nimport Savorlark\n"
                                                 "Rectangle { color: Theme.colors.surface\n"
                                                 "  Material.theme: Theme.isDark ? Material.Dark : Material.Light\n"
                                                 "  Material.primary: Theme.colors.primary\n"
                                                 "  Material.accent: Theme.colors.primary\n"
                                                 "  Material.background: Theme.colors.surface\n"
                                                 "  Material.foreground: Theme.colors.onSurface\n"
                                                 "  property bool dark\n"
                                                 "  property var pageArguments\n"
                                                 "  Component.onCompleted: Theme.appearanceOverride = dark ? 2 : 1\n"
                                                 "  property alias page: page\n"
                                                 "  EditRecipePage { id: page; anchors.fill: parent; routeArguments: pageArguments } }"),
                               {{u"dark"_s, dark}, {u"pageArguments"_s, arguments}});
  // Null for a failed load as well as for a root that is not an item. The harness's problems then
  // say why.
  auto* item = qobject_cast<QQuickItem*>(root.get());
  if (!item) {
    std::fprintf(stderr, "%s\n", qPrintable(harness.problems().join(u'\n')));
    return 1;
  }
  // Sizing the window does not size the Rectangle inside it, which has no anchors, so both are
  // set.
  item->window()->resize(width, height);
  item->setSize(QSizeF(width, height));
  // The alias in the scene text exposes the inner page on the root object, and the page in turn
  // exposes its logic. Renaming either property breaks this chain.
  auto* page = root->property("page").value<QQuickItem*>();
  auto* logic = page->property("logic").value<EditRecipeLogic*>();
  // Each toggle is called once, straight after loading and before the timers start, so the changed
  // layout is settled when the scroll position is set.
  if (text && logic) {
    logic->toggleFoodMode();
    logic->toggleStepMode();
  }
  // Scrolling waits until the content has its height and comes 900 ms before the picture. The page
  // names its scrolling item through "flick", and nothing is scrolled if that is empty.
  QTimer::singleShot(600, &app, [&] {
    if (auto* flick = page->property("flick").value<QQuickItem*>()) flick->setProperty("contentY", scroll);
  });
  int status = 0;
  QTimer::singleShot(1500, &app, [&] {
    // A failed save is kept in status and returned after the event loop ends, so the problems are
    // still printed first.
    if (!item->window()->grabWindow().save(out)) status = 1;
    for (const QString& problem : harness.problems()) std::fprintf(stderr, "%s\n", qPrintable(problem));
    app.quit();
  });
  app.exec();
  return status;
}
