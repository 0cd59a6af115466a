// main_window_preview OUT.png WIDTH HEIGHT light|dark [TAB] [SUBTAB] [add]
// Draws the main window (fake neighbours, 12 recipes) at the given size and scheme, on the
// given tab and home sub-tab (with the add dialog open when asked), and saves what the
// window shows.

#include "controller/show_recipe_source.h"
#include "main_shell_fakes.h"
#include "pager/home/home_pager_logic.h"
#include "pager/main/main_pager_logic.h"
#include "qml_page_harness.h"
#include "settings_fixture.h"
#include "view/image/savorlark_image_provider.h"

#include <QGuiApplication>
#include <QQuickItem>
#include <QQuickStyle>
#include <QQuickWindow>
#include <QTimer>

#include <cstdio>

using namespace Qt::StringLiterals;

namespace {

// Builds the same four rows on each call, with ids "0" to "3" and only id and name set. They are
// separate from the recipe count given to the fake ports.
class SomeRecipes : public ShowRecipeSource {
public:
  QList<ShowRecipeInfo> allShowRecipes() override {
    QList<ShowRecipeInfo> rows;
    const QStringList names{u"番茄炒蛋"_s, u"Pancakes"_s, u"红烧肉"_s, u"Minestrone"_s};
    for (int i = 0; i < names.size(); ++i) {
      ShowRecipeInfo row;
      row.id = QString::number(i);
      row.name = names.at(i);
      rows << row;
    }
    return rows;
  }
};

}  // namespace

// Loads the pager over fakes, moves it to the wanted state straight away, then waits once for the
// window to settle before saving it. Returns 2 for too few arguments, 1 when the scene did not
// load or the picture was not saved, and 0 otherwise.
int main(int argc, char** argv) {
  QGuiApplication app(argc, argv);
  const QStringList args = app.arguments();
  if (args.size() < 5) {
    std::fprintf(stderr, "usage: main_window_preview OUT.png WIDTH HEIGHT light|dark [TAB] [SUBTAB] [add]\n");
    return 2;
  }
  const QString out = args.at(1);
  const int width = args.at(2).toInt();
  const int height = args.at(3).toInt();
  const bool dark = args.at(4) == u"dark"_s;
  // The last three arguments go by position, so "add" is seen only after a tab and a sub-tab, as
  // in "0 0 add". Text that is not a number counts as 0.
  const int tab = args.size() > 5 ? args.at(5).toInt() : 0;
  const int subTab = args.size() > 6 ? args.at(6).toInt() : 0;
  const bool openAdd = args.size() > 7 && args.at(7) == u"add"_s;

  // The program's style, fed by the theme as its window does.
  QQuickStyle::setStyle(u"Material"_s);
  QmlPageHarness harness;
  // The stores are opened before the scene exists, so that settings can already be read while it
  // is being created.
  SettingsFixture::openStores();
  auto ports = std::make_shared<FakeMainShellPorts>();
  // Set before the scene is loaded, so the window shows this count from its first reading.
  ports->count = 12;
  // Registered under the interface type, since that and not the fake is what the program's code
  // knows. The same holds for the recipe source below.
  harness.provide<MainShellPorts>(ports);
  harness.provide<ShowRecipeSource>(std::make_shared<SomeRecipes>());
  harness.engine().addImageProvider(QString::fromLatin1(SavorlarkImageProvider::kId), new SavorlarkImageProvider);
  auto root = harness.loadText(QByteArrayLiteral("import QtQuick\nimport QtQuick.Controls.Material\nimport Savorlark\n"
                                                 "Rectangle { color: Theme.colors.surface\n"
                                                 "  Material.theme: Theme.isDark ? Material.Dark : Material.Light\n"
                                                 "  Material.primary: Theme.colors.primary\n"
                                                 "  Material.accent: Theme.colors.primary\n"
                                                 "  Material.background: Theme.colors.surface\n"
                                                 "  Material.foreground: Theme.colors.onSurface\n"
                                                 "  property bool dark\n"
                                                 "  Component.onCompleted: Theme.appearanceOverride = dark ? 2 : 1\n"
                                                 "  property alias pager: pager\n"
                                                 "  MainPager { id: pager; anchors.fill: parent } }"),
                               {{u"dark"_s, dark}});
  // A failed load and a root of another type both give null here, and the collected problems are
  // the only explanation printed.
  auto* item = qobject_cast<QQuickItem*>(root.get());
  if (!item) {
    std::fprintf(stderr, "%s\n", qPrintable(harness.problems().join(u'\n')));
    return 1;
  }
  // The pager fills the Rectangle, but the Rectangle does not follow the window, so each gets the
  // size.
  item->window()->resize(width, height);
  item->setSize(QSizeF(width, height));
  // The pager is reached through the scene's alias and its logic through a property, because the
  // scene is built from text and offers no typed access.
  auto* pager = root->property("pager").value<QQuickItem*>();
  auto* logic = pager->property("logic").value<MainPagerLogic*>();
  // Done before the home page is looked up, so the search sees the pager on its chosen tab.
  logic->jumpToPager(tab);
  // The home page may be absent. The sub-tab and the add dialog are then left alone, and the
  // picture is still taken.
  QQuickItem* homePage = QmlPageHarness::findItem(item, u"homePager"_s);
  if (auto* home = homePage ? homePage->property("logic").value<HomePagerLogic*>() : nullptr)
    home->setSelectIndex(subTab);
  if (openAdd) {
    // Searched for as a plain QObject because a popup is not a QQuickItem, which is also why
    // findItem is not used. open() is called by name, so no header for the dialog's type is
    // needed.
    if (auto* dialog = homePage ? homePage->findChild<QObject*>(u"addDialog"_s) : nullptr)
      QMetaObject::invokeMethod(dialog, "open");
  }

  int status = 0;
  // One timer is enough, as nothing is scrolled. The delay gives the tab change and the dialog's
  // opening time to finish before the window is grabbed.
  QTimer::singleShot(1500, &app, [&] {
    if (!item->window()->grabWindow().save(out)) status = 1;
    for (const QString& problem : harness.problems()) std::fprintf(stderr, "%s\n", qPrintable(problem));
    app.quit();
  });
  app.exec();
  return status;
}
