import QtQuick
import QtQuick.Controls
import Savorlark

// The plan tab's pop-over menus: a head line (a link when it opens something), one row per
// label and, when given, a left-aligned button under them.
FFloatBubble {
    id: menu

    property var labels: []
    property string headText
    property bool headTappable: false
    // A line under the head saying what the entry is (a recipe deleted since it was planned).
    property string headNote
    property string bottomText
    // The keyboard goes through the rows, the bottom button last.
    keyRowCount: labels.length + (bottomText.length > 0 ? 1 : 0)
    onKeyRowChanged: if (keyRow >= 0 && keyRow < labels.length) items.positionViewAtIndex(keyRow, ListView.Contain)
    onRowChosen: function(row) {
        if (row < labels.length) triggered(labels[row])
        else bottomTapped()
    }

    signal triggered(string label)
    signal headTapped()
    signal bottomTapped()

    // Opens with the bubble's corner at a window point (FFloatAlignment's number).
    function popupAt(windowPos, alignmentNumber) {
        if (labels.length === 0 && bottomText.length === 0)
            return
        if (controller)
            controller.dismiss()
        alignment = alignmentNumber === undefined ? 10 : alignmentNumber
        location = windowPos
        open()
    }

    FontMetrics {
        id: labelMetrics
        font.pixelSize: Theme.text.bodyMedium
    }

    contentItem: Rectangle {
        // As wide as the widest entry ("Aus dem Plan entfernen" was cut at the old fixed width).
        implicitWidth: Math.min(320, Math.max(180, 16 + 32 + Math.ceil(Math.max(0, ...menu.labels.map(l => labelMetrics.advanceWidth(l))))))
        implicitHeight: column.implicitHeight + 16
        radius: 10
        color: Theme.styles.surface2
        border.width: 1
        border.color: Theme.colors.outlineVariant
        focus: true
        Keys.onPressed: function(event) { menu.menuKey(event) }

        Column {
            id: column
            x: 8
            y: 8
            width: parent.width - 16

            ItemDelegate {
                id: head
                objectName: "planMenuHead"
                visible: menu.headText.length > 0
                width: parent.width
                enabled: menu.headTappable
                focusPolicy: Qt.NoFocus
                topPadding: 6
                bottomPadding: 6
                contentItem: Label {
                    text: menu.headText
                    textFormat: Text.PlainText
                    elide: Text.ElideRight
                    font.pixelSize: Theme.text.labelLarge
                    font.underline: menu.headTappable
                    color: menu.headTappable ? Theme.colors.primary : Theme.colors.onSurfaceVariant
                }
                onClicked: {
                    menu.dismiss()
                    menu.headTapped()
                }
            }
            Label {
                objectName: "planMenuHeadNote"
                visible: menu.headNote.length > 0
                width: parent.width
                leftPadding: 12
                rightPadding: 12
                bottomPadding: 4
                text: menu.headNote
                textFormat: Text.PlainText
                wrapMode: Text.Wrap
                font.pixelSize: Theme.text.labelMedium
                color: Theme.colors.onSurfaceVariant
            }
            ListView {
                id: items
                objectName: "planMenuItems"
                width: parent.width
                height: Math.min(contentHeight, 320)
                interactive: contentHeight > 320
                clip: true
                model: menu.labels
                delegate: ItemDelegate {
                    id: item
                    required property string modelData
                    width: ListView.view.width
                    height: 40
                    required property int index
                    highlighted: menu.keyRow === index
                    text: item.modelData
                    font.pixelSize: Theme.text.bodyMedium
                    palette.text: item.modelData === qsTrId("删除") ? Theme.colors.error : Theme.colors.onSurface
                    onClicked: {
                        menu.dismiss()
                        menu.triggered(item.modelData)
                    }
                }
            }
            ItemDelegate {
                objectName: "planMenuBottom"
                visible: menu.bottomText.length > 0
                width: parent.width
                height: 36
                highlighted: menu.keyRow === menu.labels.length
                text: menu.bottomText
                font.pixelSize: Theme.text.bodyMedium
                palette.text: Theme.colors.primary
                onClicked: {
                    menu.dismiss()
                    menu.bottomTapped()
                }
            }
        }
    }
}
