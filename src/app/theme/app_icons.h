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

// "assets/icons/<name>.svg" for a known code point; empty otherwise.
QString assetFor(int codePoint);
// The symbol of the edit button: done while editing, else edit.
inline int editIcon(bool isEditing) { return isEditing ? kDone : kEdit; }
}  // namespace AppIcons
