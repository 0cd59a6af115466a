import QtQuick
import QtQuick.Controls

// A menu as wide as its widest entry. Qt's menu keeps the width of its background whatever its
// entries need, so longer texts (German, the larger text sizes) were cut to "New …"; it never
// grows wider than the window it opens in.
Menu {
    id: menu
    readonly property real widestEntry: {
        let widest = 0
        for (let i = 0; i < count; ++i) {
            const entry = itemAt(i)
            if (entry) widest = Math.max(widest, entry.implicitWidth)
        }
        return widest
    }
    readonly property real roomWidth: parent && parent.Window.window ? parent.Window.window.width : Number.MAX_VALUE
    width: Math.min(Math.max(implicitWidth, widestEntry + leftPadding + rightPadding), roomWidth - 2 * Math.max(0, margins))
    // The pointer still rests on the button that opened the menu: its tooltip (shown, or
    // waiting out its delay) would stand over the first entry.
    onAboutToShow: contentItem.ToolTip.toolTip.close()
}
