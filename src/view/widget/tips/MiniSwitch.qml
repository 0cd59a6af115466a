import QtQuick
import QtQuick.Controls
import Savorlark

// A small switch with its label; a tap anywhere on the row toggles it once, and so does Space
// once Tab has brought the keyboard to it.
Item {
    id: root
    activeFocusOnTab: true
    Keys.onSpacePressed: root.toggled(!root.value)
    Accessible.role: Accessible.CheckBox
    Accessible.name: root.label
    Accessible.checkable: true
    Accessible.checked: root.value
    Accessible.onToggleAction: root.toggled(!root.value)
    Accessible.onPressAction: root.toggled(!root.value)

    property bool value: false
    property string label
    property real textScale: Theme.textScale

    signal toggled(bool newValue)

    implicitWidth: track.width + 2 + text.implicitWidth + 24
    implicitHeight: 40

    Rectangle {
        id: track
        objectName: "switchTrack"
        anchors.verticalCenter: parent.verticalCenter
        width: 28 * root.textScale
        height: 16 * root.textScale
        radius: 8 * root.textScale
        // Off, the scheme's outline draws the edge and the handle at full strength: faded, the
        // dark scheme's track and handle all but vanished into the sheet.
        color: root.value ? Theme.colors.primary : Theme.colors.surfaceContainerHighest
        border.width: root.value ? 0 : 2
        border.color: Theme.colors.outline
        Behavior on color { ColorAnimation { duration: 200 } }

        Rectangle {
            objectName: "switchHandle"
            width: 12 * root.textScale
            height: width
            radius: width / 2
            y: (parent.height - height) / 2
            x: root.value ? parent.width - width - 2 * root.textScale : 2 * root.textScale
            color: root.value ? Theme.colors.onPrimary : Theme.colors.outline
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
        // Off is a state, not a disabled switch: the label reads the same either way.
        color: Theme.colors.onSurfaceVariant
    }
    TapHandler {
        // The press is the switch's alone: a list that turning it on or off shows or hides moves
        // under the pointer, and the same release must not open what now stands there.
        gesturePolicy: TapHandler.ReleaseWithinBounds
        onTapped: root.toggled(!root.value)
    }
    FocusRing {
        target: root
        // Inside the row: the sheet clips what stands outside its top.
        anchors.fill: parent
    }
}
