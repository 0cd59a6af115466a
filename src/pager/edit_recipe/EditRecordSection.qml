import QtQuick
import QtQuick.Controls
import QtQuick.Layouts
import Savorlark

// The recipe's records: the heading with the add button, then each record with its remove
// button, text, picture grid and time. A tap edits a record; a long press or right click
// copies its text.
Column {
    id: root
    required property EditRecipeLogic logic

    RowLayout {
        x: 24
        width: root.width - 48
        Text {
            text: qsTrId("记录")
            textFormat: Text.PlainText
            font.pixelSize: Theme.text.titleLarge
            color: Theme.colors.onSurface
        }
        Item { Layout.fillWidth: true }
        EditMiniButton {
            objectName: "addRecordButton"
            symbol: 0xE145
            label: qsTrId("添加")
            onClicked: root.logic.addNoteOnClick()
        }
    }

    Repeater {
        model: root.logic.recordModel
        delegate: Item {
            id: record
            objectName: "editRecordRow"
            required property string uid
            required property string text
            required property string time
            required property var pictures
            width: root.width
            height: row.height

            // The keyboard's way: a Tab stop, Enter or Space edits it, the Menu key copies it
            // as a long press does.
            activeFocusOnTab: true
            Keys.onPressed: function(event) {
                if (DesktopKeys.activates(event.key, event.modifiers))
                    root.logic.openExperience(record.uid)
                else if (DesktopKeys.asksMenu(event.key, event.modifiers))
                    root.logic.copyExperience(record.uid)
                else
                    return
                event.accepted = true
            }
            FocusRing {
                target: record
                anchors.fill: parent
                anchors.margins: 2
            }
            TapHandler { onTapped: root.logic.openExperience(record.uid) }
            LongSecondaryGestureDetector {
                anchors.fill: parent
                onContextRequested: root.logic.copyExperience(record.uid)
            }
            RowLayout {
                id: row
                x: 12
                width: parent.width - 36
                spacing: 0
                ToolButton {
                    objectName: "removeRecordButton"
                    ToolTip.visible: hovered
                    ToolTip.delay: 600
                    ToolTip.text: qsTrId("删除")
                    Layout.alignment: Qt.AlignTop
                    contentItem: AppSymbolIcon { symbol: 0xE15D; size: 24 * Theme.textScale; color: Theme.colors.onSurfaceVariant }
                    onClicked: root.logic.delExperience(record.uid)
                }
                Column {
                    id: column
                    Layout.fillWidth: true
                    Item { width: 1; height: 10 }
                    Text {
                        x: 4
                        width: column.width - 4
                        visible: record.text !== ""
                        text: record.text
                        textFormat: Text.PlainText
                        wrapMode: Text.Wrap
                        font.pixelSize: Theme.text.bodyLarge + 2
                        color: Theme.colors.onSurface
                    }
                    Grid {
                        id: grid
                        objectName: "recordGrid"
                        x: 4
                        topPadding: 6
                        bottomPadding: 6
                        visible: record.pictures.length > 0
                        columns: 3
                        spacing: 4
                        // Never wider than the page body.
                        readonly property real cell: (column.width - 4 - 8) / 3
                        Repeater {
                            model: record.pictures
                            delegate: DetailsPicture {
                                required property string modelData
                                width: grid.cell
                                height: grid.cell
                                radius: 4
                                source: modelData
                                opens: false
                            }
                        }
                    }
                    Text {
                        width: column.width
                        horizontalAlignment: Text.AlignRight
                        text: record.time
                        textFormat: Text.PlainText
                        font.pixelSize: Theme.text.bodySmall
                        color: Qt.rgba(Theme.colors.onSurface.r, Theme.colors.onSurface.g, Theme.colors.onSurface.b, 0.3)
                    }
                    Item { width: 1; height: 8 }
                    CommonDivider { width: column.width; height: 1; lineColor: Theme.styles.cardSlideColor }
                }
            }
        }
    }
}
