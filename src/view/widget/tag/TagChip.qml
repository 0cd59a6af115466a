import QtQuick
import QtQuick.Controls
import Savorlark

// A small tag chip: the name and, when it has one worth showing, the recipe count.
Button {
    id: chip

    property string name
    property string countText
    property bool isSelect: false
    // -1: follow the preference; 0 or 1: this chip's own choice.
    property int isShowCount: -1
    property bool preferenceShowCount: TagLook.showCount
    property real maxWidth: 0
    property real windowWidth: Window.window ? Window.window.width : 400

    signal longClicked(point windowPos)

    readonly property bool countShown: countText.length > 0 && countText !== "null" && countText !== "0"
                                       && (isShowCount < 0 ? preferenceShowCount : isShowCount === 1)

    readonly property var tagStyle: Theme.button("customTagOutlinedButtonStyle", isSelect, true, Theme.revision)

    background: Rectangle {
        radius: chip.tagStyle.radius
        color: chip.tagStyle.background(chip.visualFocus, chip.down, !chip.enabled, "transparent")
    }
    leftPadding: 8
    rightPadding: 8
    topPadding: 6
    bottomPadding: 6

    contentItem: Row {
        spacing: 4
        Label {
            objectName: "chipName"
            font.pixelSize: Theme.text.titleSmall
            font.weight: 500
            color: Theme.styleColor("sonTagIcon", chip.isSelect, Theme.revision)
            text: chip.name
            textFormat: Text.PlainText
            elide: Text.ElideRight
            width: Math.min(implicitWidth, chip.maxWidth > 0 ? chip.maxWidth : Math.max(100, chip.windowWidth - 80))
        }
        Label {
            objectName: "chipCount"
            visible: chip.countShown
            text: chip.countText
            font.pixelSize: Theme.text.titleSmall
            color: Theme.styleColor("sonTagIcon", chip.isSelect, Theme.revision)
            opacity: 0.54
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
