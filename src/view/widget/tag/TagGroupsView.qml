import QtQuick
import QtQuick.Controls
import QtQuick.Layouts
import Savorlark

// A tag list: runs of childless tags as wrapping chips, each tag with children as a block of
// its name over its child chips.
ListView {
    id: view

    property bool isLeftPadding: true
    property bool preferenceShowCount: TagLook.showCount
    // A parent's name on a line of its own above its children; else first in their row.
    property bool groupSingle: TagLook.groupSingle

    // The screen that shows the list answers both.
    signal tagClicked(string uid)
    signal tagLongClicked(string uid, point windowPos)

    leftMargin: isLeftPadding ? 8 : 0
    rightMargin: 8
    topMargin: 4
    clip: true
    implicitHeight: contentHeight + 4

    delegate: Item {
        id: group
        required property string groupType
        required property var parentChip
        required property var chips
        width: ListView.view.width - view.leftMargin - view.rightMargin
        height: column.implicitHeight + 8

        // The parent's name; a right click opens its menu only (the area takes the press, so the
        // button never sees it as a click).
        Component {
            id: parentButton
            AppButton {
                objectName: "parentTag"
                buttonStyle: group.parentChip.isSelect === true ? Theme.buttons.selectPaddingTagOutlinedButtonStyle
                                                                 : Theme.buttons.noSelectPaddingTagOutlinedButtonStyle
                fallbackForeground: group.parentChip.isSelect === true ? Theme.colors.onPrimary : Theme.colors.onSurface
                font.pixelSize: Theme.text.titleMedium
                font.weight: 300
                text: group.parentChip.name !== undefined ? group.parentChip.name : ""
                onClicked: view.tagClicked(group.parentChip.uid)
                onPressAndHold: view.tagLongClicked(group.parentChip.uid, mapToItem(null, width / 2, height / 2))
                MouseArea {
                    anchors.fill: parent
                    acceptedButtons: Qt.RightButton
                    onPressed: (mouse) => view.tagLongClicked(group.parentChip.uid, mapToItem(null, mouse.x, mouse.y))
                }
            }
        }

        Column {
            id: column
            width: parent.width
            spacing: 6

            Loader {
                active: group.groupType === "tagAndSon" && view.groupSingle
                visible: active
                sourceComponent: parentButton
            }
            Flow {
                width: parent.width
                spacing: 8
                Loader {
                    active: group.groupType === "tagAndSon" && !view.groupSingle
                    visible: active
                    sourceComponent: parentButton
                }
                Repeater {
                    model: group.chips
                    delegate: TagChip {
                        required property var modelData
                        objectName: "tagChip_" + modelData.name
                        name: modelData.name
                        countText: modelData.countText
                        isSelect: modelData.isSelect
                        preferenceShowCount: view.preferenceShowCount
                        onClicked: view.tagClicked(modelData.uid)
                        onLongClicked: (pos) => view.tagLongClicked(modelData.uid, pos)
                    }
                }
            }
        }
    }
}
