import QtQuick
import QtQuick.Controls
import Savorlark

// The app's multi-line text input, with the text inputs' context menu (cut, copy, paste,
// select all). Tab and Shift+Tab move on as from a one-line field: a tab character has no
// place in the program's texts.
TextArea {
    id: area
    Keys.priority: Keys.BeforeItem
    Keys.onTabPressed: (event) => { DesktopKeys.tabOn(area, true); event.accepted = true }
    Keys.onBacktabPressed: (event) => { DesktopKeys.tabOn(area, false); event.accepted = true }
    TextContextMenu {}
}
