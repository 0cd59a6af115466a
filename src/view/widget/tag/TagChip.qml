import QtQuick
import QtQuick.Templates as T
import Savorlark

// A small tag chip: the name and, when it has one worth showing, the recipe count.
// Pages show chips by the hundred (the plan tab's drawer, the tag pages), so a chip is a plain
// item with a tap handler, its own background and texts: even the template button costs each
// chip a control's padding, font, palette and focus-reason machinery, none of which a chip uses.
// It keeps a button's manners: Tab reaches it (with the focus ring), Space clicks it, a long
// press or the right button asks for its menu.
Item {
    id: chip

    property string name
    property string countText
    property bool isSelect: false
    // -1: follow the preference; 0 or 1: this chip's own choice.
    property int isShowCount: -1
    property bool preferenceShowCount: TagLook.showCount
    property real maxWidth: 0
    property real windowWidth: Window.window ? Window.window.width : 400

    signal clicked()
    signal pressAndHold()
    signal longClicked(point windowPos)

    readonly property bool countShown: countText.length > 0 && countText !== "null" && countText !== "0"
                                       && (isShowCount < 0 ? preferenceShowCount : isShowCount === 1)

    readonly property var tagStyle: Theme.button("customTagOutlinedButtonStyle", isSelect, true, Theme.revision)

    // A tap does not take the focus (as a button's click did not show it), so the focus this
    // chip holds came from the keyboard: the ring shows whenever it has it.
    readonly property bool visualFocus: activeFocus
    readonly property bool down: tap.pressed || keyDown
    property bool keyDown: false

    activeFocusOnTab: true
    implicitWidth: content.implicitWidth + 16
    implicitHeight: content.implicitHeight + 12

    // The chip's box stands 6 px in from its top and bottom, as the chips have always been drawn.
    Rectangle {
        y: 6
        width: parent.width
        height: Math.max(0, parent.height - 12)
        radius: chip.tagStyle.radius
        color: chip.tagStyle.background(chip.visualFocus, chip.down, !chip.enabled, "transparent")
    }

    TapHandler {
        id: tap
        // A press held into the menu is no click, whatever the release's time stamp says.
        property bool held: false
        onPressedChanged: if (pressed) held = false
        onTapped: if (!held) chip.clicked()
        onLongPressed: {
            held = true
            chip.pressAndHold()
        }
    }
    Keys.onPressed: (event) => {
        if (event.key === Qt.Key_Space && !event.isAutoRepeat) {
            chip.keyDown = true
            event.accepted = true
        }
    }
    Keys.onReleased: (event) => {
        if (event.key === Qt.Key_Space && !event.isAutoRepeat && chip.keyDown) {
            chip.keyDown = false
            event.accepted = true
            chip.clicked()
        }
    }
    onActiveFocusChanged: if (!activeFocus) keyDown = false

    Item {
        id: content
        x: 8
        y: 6
        width: Math.max(0, parent.width - 16)
        height: Math.max(0, parent.height - 12)
        implicitWidth: nameText.width + (countLabel.visible ? 4 + countLabel.implicitWidth : 0)
        implicitHeight: Math.max(nameText.implicitHeight, countLabel.visible ? countLabel.implicitHeight : 0)
        Text {
            id: nameText
            objectName: "chipName"
            anchors.verticalCenter: parent.verticalCenter
            font.pixelSize: Theme.text.titleSmall
            font.weight: 500
            color: Theme.styleColor("sonTagIcon", chip.isSelect, Theme.revision)
            text: chip.name
            textFormat: Text.PlainText
            elide: Text.ElideRight
            width: Math.min(implicitWidth, chip.maxWidth > 0 ? chip.maxWidth : Math.max(100, chip.windowWidth - 80))
        }
        // Made only while the count shows: most chips never show one.
        Loader {
            id: countLabel
            objectName: "chipCount"
            x: nameText.width + 4
            anchors.verticalCenter: parent.verticalCenter
            active: chip.countShown
            visible: chip.countShown
            sourceComponent: Text {
                text: chip.countText
                font.pixelSize: Theme.text.titleSmall
                color: Theme.styleColor("sonTagIcon", chip.isSelect, Theme.revision)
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
