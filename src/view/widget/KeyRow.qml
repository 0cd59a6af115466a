import QtQuick
import QtQuick.Controls
import QtQuick.Controls.Material
import Savorlark

// A row that opens something: a Tab stop (a delegate takes none by default) with the
// keyboard's ring, opened by Enter as by Space and a click.
ItemDelegate {
    id: row
    focusPolicy: Qt.StrongFocus
    Keys.onPressed: function(event) {
        if (event.key !== Qt.Key_Return && event.key !== Qt.Key_Enter)
            return
        row.clicked()
        event.accepted = true
    }
    // The style's tint under a pointer or a press, without its ripple: under the software
    // renderer a ripple keeps a drawing of a circle as wide as the row's diagonal (1.4 MB at
    // 600 wide) for as long as the row lives, and the My tab's rows live with the window.
    background: Rectangle {
        objectName: "rowTint"
        implicitHeight: row.Material.delegateHeight
        color: row.highlighted ? row.Material.listHighlightColor
                               : row.enabled && (row.down || row.hovered) ? row.Material.rippleColor : "transparent"
    }
    FocusRing {
        target: row
        anchors.fill: parent
        anchors.margins: 2
        radius: 4
    }
}
