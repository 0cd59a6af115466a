#pragma once

#include <QString>

// The enumerations that settings store, with the stored codes the settings readers map.

// Light/dark mode of the window.
enum class AppThemeMode { system, light, dark };
// Order of the recipe list.
enum class RecipeListSortType { name, lastTime, crateTime };
// Layout of the home recipe list.
enum class RecipeListShowType { list, grid };
// Item size of the recipe grids.
enum class GridItemSize { small, medium, big };
enum class ListOrder { ase, des };
// Word-segmentation language, stored as text.
enum class WordSegmentLang { ZH, ZH_SMALL, ZH_Big, EN, SENTENCE, ERROR };
// UI language, stored as its index.
enum class LanguageType { enUs, jp, zhSC, zhTC, zhTcHk, deDe, es, frFr, ptBr, koKr };
// Which pantry items restrict the plan tab's recipe search; the code equals the index.
enum class SearchSelectInventoryType { none, all, select };
// What happens to done shopping items: added to the pantry by name, or not added.
enum class TodoDelAddInventoryType { mach, none };

namespace SettingsEnums {
// "ZH", "ZH_Small", "ZH_Big", "EN", "SENTENCE"; any other text is ERROR.
WordSegmentLang getLangType(const QString& text);
// 3 and 4 are both zhTC; an unknown index is zhSC.
LanguageType getLanguageTypeByIndex(int index);
SearchSelectInventoryType searchSelectInventoryTypeFormInt(qint64 code);
// "ListOrder.ase" and the like.
QString toText(ListOrder v);
QString toText(SearchSelectInventoryType v);
QString toText(TodoDelAddInventoryType v);
QString memberName(TodoDelAddInventoryType v);
}  // namespace SettingsEnums
