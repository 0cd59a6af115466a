import QtQuick
import Savorlark

// The bottom bar: a thin divider in the default theme, then surface 2 at least 48 high.
Column {
    id: root
    default property alias content: bar.data
    property real bottomInset: 0
    property real horizontalPadding: 14
    CommonDivider { visible: Theme.isDefTheme; width: root.width; height: 0.5; lineColor: Theme.styles.cardSlideColor }
    Rectangle {
        id: bar
        width: root.width
        height: Theme.bottomAppBarHeight(root.bottomInset)
        color: Theme.styles.surface2
    }
}
