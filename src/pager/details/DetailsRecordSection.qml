import QtQuick
import QtQuick.Controls
import Savorlark

// The recipe's cooking records: a heading with the add button, then each record's text,
// pictures, time and a divider. A tap edits a record; a long press or right click offers
// "删除".
Column {
    id: root
    required property DetailsLogic logic
    property LinkTermSet termSet
    readonly property var m: logic.metrics
    readonly property real bodySize: m.bodySize * Theme.textScale
    // Read once for all records: a read of the theme's table makes a script object of it.
    readonly property color textColor: Theme.colors.onSurface
    readonly property color timeColor: Qt.rgba(textColor.r, textColor.g, textColor.b, 0.3)
    readonly property real timeSize: Theme.text.bodySmall
    readonly property color pictureGround: Theme.styles.surface2

    Item {
        width: root.width
        height: Math.max(heading.height, addButton.height)
        DetailsSectionHeading {
            id: heading
            anchors.verticalCenter: parent.verticalCenter
            text: qsTrId("记录")
            textSize: root.m.subHeadSize
        }
        ToolButton {
            id: addButton
            objectName: "addRecordButton"
            ToolTip.visible: hovered
            ToolTip.delay: 600
            ToolTip.text: qsTrId("添加记录")
            anchors.right: parent.right
            anchors.verticalCenter: parent.verticalCenter
            contentItem: AppSymbolIcon { symbol: 0xE145; color: Theme.colors.onSurface }
            onClicked: root.logic.addNoteOnClick()
        }
    }

    Repeater {
        model: root.logic.recordModel
        delegate: Item {
            id: record
            objectName: "recordRow"
            required property string uid
            required property string text
            required property string time
            required property var pictures
            required property var references
            width: root.width
            height: body.height
            function showMenu(x, y) {
                recordMenu.recordUid = record.uid
                recordMenu.popupAt(record.mapToItem(null, x, y))
            }
            // A tap on one of its pictures or links opens that, not the record's editor too.
            function opensItself(x, y) {
                const inGrid = record.mapToItem(grid, x, y)
                if (grid.visible && grid.childAt(inGrid.x, inGrid.y) !== null) return true
                const inText = record.mapToItem(recordText, x, y)
                return recordText.visible && recordText.linkAt(inText.x, inText.y) !== ""
            }
            // The keyboard's way: a Tab stop, Enter or Space edits it, the Menu key asks for
            // its menu.
            activeFocusOnTab: true
            Keys.onPressed: function(event) {
                if (DesktopKeys.activates(event.key, event.modifiers))
                    root.logic.openExperience(record.uid)
                else if (DesktopKeys.asksMenu(event.key, event.modifiers))
                    record.showMenu(record.width / 2, record.height / 2)
                else
                    return
                event.accepted = true
            }
            Loader {
                x: -4
                y: 4
                width: record.width + 8
                height: record.height - 8
                active: record.activeFocus
                sourceComponent: Component { FocusRing { target: record } }
            }
            TapHandler {
                acceptedButtons: Qt.LeftButton
                onTapped: (point) => {
                    if (!record.opensItself(point.position.x, point.position.y)) root.logic.openExperience(record.uid)
                }
                onLongPressed: record.showMenu(point.position.x, point.position.y)
            }
            TapHandler {
                acceptedButtons: Qt.RightButton
                onTapped: (point) => record.showMenu(point.position.x, point.position.y)
            }
            Column {
                id: body
                width: record.width
                Item { width: 1; height: 12 }
                LinkedRecipeText {
                    id: recordText
                    objectName: "recordText"
                    visible: record.text !== ""
                    width: record.width
                    sourceText: record.text
                    termSet: root.termSet
                    font.pixelSize: root.bodySize
                    color: root.textColor
                }
                Item { width: 1; height: record.pictures.length > 0 ? 4 : 0 }
                Grid {
                    id: grid
                    visible: record.pictures.length > 0
                    columns: 3
                    spacing: 4
                    readonly property real cell: (Math.min(root.m.recordGridWidth, record.width) - 8) / 3
                    Repeater {
                        model: record.pictures
                        delegate: DetailsPicture {
                            objectName: "recordPicture"
                            required property string modelData
                            required property int index
                            width: grid.cell
                            height: grid.cell
                            radius: 12
                            ground: root.pictureGround
                            source: modelData
                            onTapped: root.logic.openImageListPager(index, record.references)
                        }
                    }
                }
                Item { width: 1; height: record.pictures.length > 0 ? 6 : 0 }
                Text {
                    width: record.width
                    horizontalAlignment: Text.AlignRight
                    text: record.time
                    textFormat: Text.PlainText
                    font.pixelSize: root.timeSize
                    color: root.timeColor
                }
                Item { width: 1; height: 8 }
                CommonDivider { width: record.width; height: 1; lineColor: Theme.styles.cardSlideColor }
            }
        }
    }

    FloatMenu {
        id: recordMenu
        objectName: "recordMenu"
        property string recordUid
        labels: [qsTrId("删除")]
        onTriggered: root.logic.deleteRecord(recordUid)
    }
}
