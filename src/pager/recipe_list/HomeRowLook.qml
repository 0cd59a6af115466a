import QtQuick
import QtQuick.Controls
import Savorlark

// What the rows of a home list draw their texts with, read from the theme once per list: a
// row binds these plain values instead of reading the theme's tables, each of which becomes a
// script object at every read. Placed in the list so its fonts are the page's own (the
// user's text size, the style's family).
Item {
    visible: false
    readonly property var colors: Theme.colors
    readonly property color nameColor: colors.onSurface
    readonly property color tagColor: colors.onSurface
    readonly property color timeColor: Theme.styles.black38
    readonly property color placeholder: Theme.styles.imageClick
    readonly property color pressedTint: Qt.rgba(colors.onSurface.r, colors.onSurface.g, colors.onSurface.b, 0.08)
    readonly property color moreColor: colors.onSurfaceVariant
    readonly property alias nameFont: nameProbe.font
    readonly property alias tagFont: tagProbe.font
    readonly property alias timeFont: timeProbe.font

    Label {
        id: nameProbe
        font.pixelSize: Theme.text.titleMedium
    }
    Label {
        id: tagProbe
        font.pixelSize: Theme.text.labelMedium
    }
    Label {
        id: timeProbe
        font.pixelSize: Theme.text.labelSmall
    }
}
