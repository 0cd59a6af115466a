import QtQuick
import QtQuick.Templates as T
import Savorlark

// A small tag chip: the name and, when it has one worth showing, the recipe count.
// Pages show chips by the hundred (the plan tab's drawer, the tag pages), so a chip is the
// template button itself, with its own background and texts: the style's button adds an
// attached style object and its bindings to every chip, and a Label a control's font and
// palette look-ups to every text, none of which a chip shows.
T.Button {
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
    implicitWidth: Math.max(implicitBackgroundWidth + leftInset + rightInset,
                            implicitContentWidth + leftPadding + rightPadding)
    implicitHeight: Math.max(implicitBackgroundHeight + topInset + bottomInset,
                             implicitContentHeight + topPadding + bottomPadding)
    // The style's button insets, which the chips have always been drawn with.
    topInset: 6
    bottomInset: 6
    leftPadding: 8
    rightPadding: 8
    topPadding: 6
    bottomPadding: 6

    contentItem: Item {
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
