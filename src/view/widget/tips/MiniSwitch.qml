import QtQuick
import QtQuick.Controls
import Savorlark

// A small switch with its label; a tap anywhere on the row toggles it once.
Item {
    id: root

    property bool value: false
    property string label
    property real textScale: Theme.textScale
    function alpha(c, a) { return Qt.rgba(c.r, c.g, c.b, a) }

    signal toggled(bool newValue)

    implicitWidth: track.width + 2 + text.implicitWidth + 24
    implicitHeight: 40

    Rectangle {
        id: track
        anchors.verticalCenter: parent.verticalCenter
        width: 28 * root.textScale
        height: 16 * root.textScale
        radius: 8 * root.textScale
        color: root.value ? Theme.colors.primary : root.alpha(Theme.colors.onInverseSurface, 0.38)
        border.width: root.value ? 0 : 2
        border.color: root.alpha(Theme.colors.outline, 0.38)
        Behavior on color { ColorAnimation { duration: 200 } }

        Rectangle {
            width: 12 * root.textScale
            height: width
            radius: width / 2
            y: (parent.height - height) / 2
            x: root.value ? parent.width - width - 2 * root.textScale : 2 * root.textScale
            color: root.value ? Theme.colors.onPrimary : root.alpha(Theme.colors.outline, 0.38)
            Behavior on x { NumberAnimation { duration: 200 } }
        }
    }
    Label {
        id: text
        anchors.left: track.right
        anchors.leftMargin: 2
        anchors.verticalCenter: parent.verticalCenter
        text: root.label
        textFormat: Text.PlainText
        font.pixelSize: Theme.text.labelMedium
        color: root.value ? Theme.colors.onSurfaceVariant : root.alpha(Theme.colors.onSurface, 0.38)
    }
    TapHandler {
        onTapped: root.toggled(!root.value)
    }
}
