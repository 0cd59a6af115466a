import QtQuick
import QtQuick.Controls
import Savorlark

// One cooking record of the detail page's list: its text, pictures, time and a divider. A
// tap edits it; a long press or right click offers "删除".
Item {
    id: record
    objectName: "recordRow"
    required property int index
    required property string uid
    required property string text
    required property string time
    required property var pictures
    required property var references
    property ListView view
    readonly property real innerWidth: Math.max(0, view.width - view.recordPadding.left - view.recordRight)
    x: view.recordPadding.left
    width: innerWidth
    height: body.height
    Component.onCompleted: DesktopKeys.keepViewOrder(record)
    function showMenu(x, y) {
        record.view.showRecordMenu(record.uid, record.mapToItem(null, x, y))
    }
    // A tap on one of its pictures or links opens that, not the record's editor too.
    function opensItself(x, y) {
        const inGrid = record.mapToItem(grid, x, y)
        if (grid.visible && grid.childAt(inGrid.x, inGrid.y) !== null) return true
        const inText = record.mapToItem(recordText, x, y)
        return recordText.visible && recordText.linkAt(inText.x, inText.y) !== ""
    }
    // The keyboard's way: a Tab stop, Enter or Space edits it, the Menu key asks for its menu.
    activeFocusOnTab: true
    Keys.onPressed: function(event) {
        if (DesktopKeys.activates(event.key, event.modifiers))
            record.view.logic.openExperience(record.uid)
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
            if (!record.opensItself(point.position.x, point.position.y)) record.view.logic.openExperience(record.uid)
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
            termSet: record.view.termSet
            font.pixelSize: record.view.bodySize
            color: record.view.textColor
        }
        Item { width: 1; height: record.pictures.length > 0 ? 4 : 0 }
        Grid {
            id: grid
            visible: record.pictures.length > 0
            columns: 3
            spacing: 4
            readonly property real cell: (Math.min(record.view.m.recordGridWidth, record.width) - 8) / 3
            Repeater {
                model: record.pictures
                delegate: DetailsPicture {
                    objectName: "recordPicture"
                    required property string modelData
                    required property int index
                    width: grid.cell
                    height: grid.cell
                    radius: 12
                    ground: record.view.pictureGround
                    source: modelData
                    onTapped: record.view.logic.openImageListPager(index, record.references)
                }
            }
        }
        Item { width: 1; height: record.pictures.length > 0 ? 6 : 0 }
        Text {
            objectName: "recordTime"
            width: record.width
            horizontalAlignment: Text.AlignRight
            text: record.time
            textFormat: Text.PlainText
            font.pixelSize: record.view.timeSize
            color: record.view.timeColor
        }
        Item { width: 1; height: 8 }
        CommonDivider { width: record.width; height: 1; lineColor: record.view.dividerColor }
    }
}
