/*
 * Maps an icon's code point to the path of its picture through a single switch, so a new icon
 * needs a constant in the header, a case here and its picture file.
 */
#include "app/theme/app_icons.h"

using namespace Qt::StringLiterals;

// For example 0xE145 (kAdd) gives "assets/icons/add.svg", while a number without a case, such as
// 0, gives an empty string that the caller has to expect. Two constants with the same value would
// not compile here, as case labels must differ.
QString AppIcons::assetFor(int codePoint) {
  switch (codePoint) {
  case kAdd: return u"assets/icons/add.svg"_s;
  case kDone: return u"assets/icons/done.svg"_s;
  case kEdit: return u"assets/icons/edit.svg"_s;
  case kError: return u"assets/icons/broken_image.svg"_s;
  case kExpired: return u"assets/icons/event_busy.svg"_s;
  case kExpiring: return u"assets/icons/schedule.svg"_s;
  case kRemark: return u"assets/icons/notes.svg"_s;
  case kBack: return u"assets/icons/arrow_back.svg"_s;
  case kDocument: return u"assets/icons/description.svg"_s;
  case kCardSettings: return u"assets/icons/tune.svg"_s;
  case kListSettings: return u"assets/icons/list_settings.svg"_s;
  case kVisibility: return u"assets/icons/visibility.svg"_s;
  case kVisibilityOff: return u"assets/icons/visibility_off.svg"_s;
  case kSettings: return u"assets/icons/settings.svg"_s;
  case kMoreVert: return u"assets/icons/more_vert.svg"_s;
  case kArrowForward: return u"assets/icons/arrow_forward.svg"_s;
  case kClose: return u"assets/icons/close.svg"_s;
  case kLabel: return u"assets/icons/label.svg"_s;
  case kCheck: return u"assets/icons/check.svg"_s;
  case kHelp: return u"assets/icons/help.svg"_s;
  case kLink: return u"assets/icons/link.svg"_s;
  case kSave: return u"assets/icons/save.svg"_s;
  case kExpandMore: return u"assets/icons/expand_more.svg"_s;
  case kDragIndicator: return u"assets/icons/drag_indicator.svg"_s;
  case kArrowUpward: return u"assets/icons/arrow_upward.svg"_s;
  case kArrowDownward: return u"assets/icons/arrow_downward.svg"_s;
  case kDelete: return u"assets/icons/delete_outline.svg"_s;
  case kRemove: return u"assets/icons/remove_circle_outline.svg"_s;
  case kKeyboardHide: return u"assets/icons/keyboard_hide.svg"_s;
  case kSwapMode: return u"assets/icons/swap_horiz.svg"_s;
  case kImage: return u"assets/icons/image.svg"_s;
  case kOpenInNew: return u"assets/icons/open_in_new.svg"_s;
  case kShare: return u"assets/icons/share.svg"_s;
  case kExpandLess: return u"assets/icons/expand_less.svg"_s;
  // The file name need not follow the constant's name; the case alone ties them together.
  case kRefresh: return u"assets/icons/sync.svg"_s;
  case kPlaylistAdd: return u"assets/icons/playlist_add.svg"_s;

  case kUndo: return u"assets/icons/undo.svg"_s;
  case kPerson: return u"assets/icons/person.svg"_s;
  // A second code point for the same picture: 0xE3C9 here and 0xF097 for kEdit both lead to
  // edit.svg, so replacing that file changes both buttons.
  case kEditPlan: return u"assets/icons/edit.svg"_s;
  default: return {};
  }
}
