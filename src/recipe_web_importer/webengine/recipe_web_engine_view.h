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
// words), or the process runs as root with Chromium's sandbox on (web_engine_process::sandboxRefusal:
// the program's main switches it off as root, so this is a host that did not), where Chromium
// would take the whole process down.
// Only the given folders are looked in; they come from the program, never from outside input.
RecipeHeadlessViewFactory recipeWebEngineViewFactory(QStringList moduleFolders);

// The module's file name.
inline constexpr char kRecipeWebEngineViewModule[] = "libsavorlark_webengine_view.so";
