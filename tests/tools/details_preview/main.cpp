// details_preview OUT.png WIDTH HEIGHT light|dark [LOCALE] [SCROLL]
// Draws the detail page of a stored recipe whose cover and second step picture cannot be read
// (their error state shows) at the given size, scheme and language ("de_DE"), scrolled down by
// SCROLL pixels, and saves what the window shows.

#include "card_world.h"
#include "qml_page_harness.h"

#include "app/i18n/app_translation.h"
#include "app/session/session_parts.h"
#include "base/file/app_file_manager.h"
#include "pager/details/details_logic.h"
#include "view/image/savorlark_image_provider.h"

#include <QGuiApplication>
#include <QQuickItem>
#include <QQuickStyle>
#include <QQuickWindow>
#include <QTimer>

#include <cstdio>

using namespace Qt::StringLiterals;

// Too few arguments give exit code 2, a scene that did not load or a picture that could not be
// saved gives 1, and a saved picture gives 0. Everything up to app.exec() only prepares data,
// scene and two timers; scrolling and saving happen inside the event loop, once the page has had
// time to lay itself out.
int main(int argc, char** argv) {
  QGuiApplication app(argc, argv);
  const QStringList args = app.arguments();
  if (args.size() < 5) {
    std::fprintf(stderr, "usage: details_preview OUT.png WIDTH HEIGHT light|dark [LOCALE] [SCROLL]\n");
    return 2;
  }
  const QString out = args.at(1);
  // toInt gives 0 for text that is not a number, so a mistyped size becomes 0 and a mistyped
  // SCROLL leaves the page at its top. Any scheme word other than "dark" means light.
  const int width = args.at(2).toInt();
  const int height = args.at(3).toInt();
  const bool dark = args.at(4) == u"dark"_s;
  const QString locale = args.size() > 5 ? args.at(5) : u"zh_CN"_s;
  const int scroll = args.size() > 6 ? args.at(6).toInt() : 0;

  QQuickStyle::setStyle(u"Material"_s);
  AppTranslation translation;
  // Installed before the scene is loaded, so that the page's texts are looked up in the chosen
  // language from the start.
  translation.install(locale);
  QmlPageHarness harness;
  CardWorld world;
  harness.provide<SessionParts>(std::make_shared<WorldSession>(world));
  // The engine takes ownership of the provider, so it is not deleted here.
  harness.engine().addImageProvider(QString::fromLatin1(SavorlarkImageProvider::kId), new SavorlarkImageProvider);
  AppFileManager::instance().initUserPath(u"1"_s);
  RecipeInfo r = CardWorld::sectionedRecipe();
  // Nothing here creates either file, so loading them fails. Index 1 is the second step, which
  // means the sectioned recipe must keep a step list of at least two steps.
  r.coverUri = u"local_cover_missing.jpg"_s;
  (*r.stepList)[1].imageUri = u"local_step_missing.jpg"_s;
  // The row must be stored before load() and before the scene is created, because the page is
  // given only the uid and has to find the recipe by it.
  world.db->recipeDao().addBean(r);
  world.h->recipes.load();
  auto root = harness.loadText(QByteArrayLiteral("import QtQuick\nimport QtQuick.Controls.Material\nimport Savorlark\n"
                                                 "Rectangle { color: Theme.colors.surface\n"
                                                 "  Material.theme: Theme.isDark ? Material.Dark : Material.Light\n"
                                                 "  Material.primary: Theme.colors.primary\n"
                                                 "  Material.accent: Theme.colors.primary\n"
                                                 "  Material.background: Theme.colors.surface\n"
                                                 "  Material.foreground: Theme.colors.onSurface\n"
                                                 "  property bool dark\n"
                                                 "  property string recipeId\n"
                                                 "  Component.onCompleted: Theme.appearanceOverride = dark ? 2 : 1\n"
                                                 "  property alias page: page\n"
                                                 "  DetailsPage { id: page; anchors.fill: parent; recipeId: parent.recipeId; mode: \"normal\" } }"),
                               {{u"dark"_s, dark}, {u"recipeId"_s, r.uid}});
  // The cast gives null both for a scene that failed to load and for a root that is not an item,
  // so one check covers both.
  auto* item = qobject_cast<QQuickItem*>(root.get());
  if (!item) {
    std::fprintf(stderr, "%s\n", qPrintable(harness.problems().join(u'\n')));
    return 1;
  }
  // The Rectangle is not anchored to its window, so both are sized. The page fills the Rectangle
  // and follows it.
  item->window()->resize(width, height);
  item->setSize(QSizeF(width, height));
  // Runs a second before the picture is taken, leaving time for what comes into view to load and
  // draw.
  QTimer::singleShot(800, &app, [&] {
    for (QQuickItem* flick : item->findChildren<QQuickItem*>(u"narrowScroll"_s)) flick->setProperty("contentY", scroll);
  });
  int status = 0;
  QTimer::singleShot(1800, &app, [&] {
    // The captured locals outlive the timers, because main stays in app.exec() until quit() is
    // called here. Problems are printed even when the picture was saved and do not change the exit
    // code.
    if (!item->window()->grabWindow().save(out)) status = 1;
    for (const QString& problem : harness.problems()) std::fprintf(stderr, "%s\n", qPrintable(problem));
    app.quit();
  });
  app.exec();
  return status;
}
