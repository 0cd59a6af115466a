#pragma once

#include "recipe_web_importer/recipe_page_fetcher.h"

#include <QStringList>

// The page view of imports, for pages that need their scripts run. Qt WebEngine lives in the
// page-view module (libsavorlark_webengine_view.so), loaded from the program's own folders at
// the first view asked for and kept for the life of the process (Chromium cannot be unloaded);
// until then the process carries none of it.
//
// Each call of the factory makes one view. It throws the reason instead where the view cannot
// run: the module is missing or does not load (the reason names the file and the loader's
// words), or the program runs as root, where Chromium's sandbox refuses to start and would take
// the whole program down, unless the user switched the sandbox off (QTWEBENGINE_DISABLE_SANDBOX=1).
// Only the given folders are looked in; they come from the program, never from outside input.
RecipeHeadlessViewFactory recipeWebEngineViewFactory(QStringList moduleFolders);

// The module's file name.
inline constexpr char kRecipeWebEngineViewModule[] = "libsavorlark_webengine_view.so";
