import QtQuick
import QtQuick.Controls
import Savorlark

// The flat chip of the home tag bar: the name and the count in a small box, filled with the
// primary colour while chosen; a long press or a right click asks for the tag's menu.
AbstractButton {
    id: chip

    property string name
    property string countText
    property bool isSelect: false
    property bool isSon: false
    property bool showCount: TagLook.showCount
    readonly property real windowWidth: Window.window ? Window.window.width : 400

    signal longClicked(point windowPos)

    implicitWidth: Math.max(48, box.implicitWidth + 8)
    implicitHeight: Math.max(36, box.implicitHeight + 4)
    focusPolicy: Qt.TabFocus

    Rectangle {
        id: box
        anchors.centerIn: parent
        implicitWidth: row.implicitWidth + 8
        implicitHeight: row.implicitHeight + 4
        radius: 6
        color: chip.isSelect ? Theme.colors.primary : (chip.hovered ? Theme.styles.surface3 : "transparent")
        Row {
            id: row
            anchors.centerIn: parent
            spacing: 3
            Label {
                id: nameLabel
                objectName: "chipName"
                text: chip.name
                textFormat: Text.PlainText
                elide: Text.ElideRight
                width: Math.min(implicitWidth, Math.max(100, chip.windowWidth - 80))
                font.pixelSize: chip.isSon ? Theme.text.titleSmall : Theme.text.titleMedium
                color: chip.isSelect ? Theme.colors.onPrimary : Theme.colors.onSurface
            }
            Label {
                objectName: "chipCount"
                // On the name's baseline.
                height: nameLabel.height
                verticalAlignment: Text.AlignBottom
                bottomPadding: nameLabel.height - nameLabel.baselineOffset - 1
                visible: chip.showCount && chip.countText.length > 0 && chip.countText !== "0"
                text: chip.countText
                font.pixelSize: Theme.text.labelSmall
                color: chip.isSelect ? Theme.colors.onPrimary : Theme.colors.onSurface
                opacity: 0.54
            }
        }
    }

    // The right button opens the menu only: this area takes its press, so the chip underneath
    // never sees it as a click (a right-button handler inside a button lets it click too).
    MouseArea {
        objectName: "chipRightClick"
        anchors.fill: parent
        acceptedButtons: Qt.RightButton
        onPressed: (mouse) => chip.longClicked(chip.mapToItem(null, mouse.x, mouse.y))
    }
    onPressAndHold: chip.longClicked(chip.mapToItem(null, width / 2, height / 2))
}
