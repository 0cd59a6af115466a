#pragma once

#include <QString>

// The program's icons by the code points screens name them with, drawn as our own vector
// pictures (tinted when shown) instead of a symbol font.
namespace AppIcons {
inline constexpr int kAdd = 0xE145;
inline constexpr int kDone = 0xE876;  // finish editing
inline constexpr int kEdit = 0xF097;
inline constexpr int kError = 60327;  // a picture that could not be shown
inline constexpr int kExpired = 59973;
inline constexpr int kExpiring = 59974;
inline constexpr int kRemark = 60110;
inline constexpr int kBack = 0xE5C4;
inline constexpr int kDocument = 0xE873;
inline constexpr int kCardSettings = 0xF500;  // the home cards' settings
inline constexpr int kListSettings = 0xE0EE;  // the recipe list's display settings
// The home cards and their settings pages.
inline constexpr int kVisibility = 0xE8F4;
inline constexpr int kVisibilityOff = 0xE8F5;
inline constexpr int kSettings = 0xE8B8;
inline constexpr int kMoreVert = 0xE5D4;
inline constexpr int kArrowForward = 0xE5E1;
inline constexpr int kClose = 0xE5CD;
inline constexpr int kLabel = 0xE892;
inline constexpr int kCheck = 0xE5CA;
inline constexpr int kHelp = 0xE887;
// The recipe page's origin buttons and the recipe-file save.
inline constexpr int kLink = 0xE157;
inline constexpr int kSave = 0xE161;
inline constexpr int kExpandMore = 0xE5CF;
inline constexpr int kDragIndicator = 0xE945;
inline constexpr int kArrowUpward = 0xE5D8;
inline constexpr int kArrowDownward = 0xE5DB;
inline constexpr int kDelete = 0xE872;
// The recipe editor: remove a line, step or record; close the keyboard; switch a section's
// mode; a picture into the step text; open the source address.
inline constexpr int kRemove = 0xE15D;
inline constexpr int kKeyboardHide = 0xE31A;
inline constexpr int kSwapMode = 0xE8D4;
inline constexpr int kImage = 0xE3F4;
inline constexpr int kOpenInNew = 0xE89E;
// The shopping list: share it, fold a group's lines, update a line, an empty list's menu.
inline constexpr int kShare = 0xE80D;
inline constexpr int kExpandLess = 0xE5CE;
inline constexpr int kRefresh = 0xE627;
inline constexpr int kPlaylistAdd = 0xE03B;
// Sign-in: back out of finding a password; sign in as a guest. The plan list's edit button.
inline constexpr int kUndo = 0xE166;
inline constexpr int kPerson = 0xE7FD;
inline constexpr int kEditPlan = 0xE3C9;

// "assets/icons/<name>.svg" for a known code point; empty otherwise.
QString assetFor(int codePoint);
// The symbol of the edit button: done while editing, else edit.
inline int editIcon(bool isEditing) { return isEditing ? kDone : kEdit; }
}  // namespace AppIcons
