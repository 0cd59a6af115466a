import QtQuick
import QtQuick.Controls
import QtQuick.Layouts
import Savorlark

// Two drag-to-sort lists side by side: on the left the groups, on the right the members of the
// group chosen on the left. A row moves only within its own column; the owner hears one
// reorder per drop and moves its own data. Rows are plain values:
//   left:  { title, highlighted, draggable }   right: { title }
Item {
    id: root

    property var leftRows: []
    property var rightRows: []
    property string leftHeader: ""
    property string rightHeader: ""
    property real rowExtent: 48

    signal leftTapped(int index)
    signal leftReorder(int from, int to)
    signal rightReorder(int from, int to)

    readonly property real columnWidth: Math.max(0, (width - 1) / 2)

    Row {
        anchors.fill: parent

        SortColumn {
            id: leftColumn
            objectName: "leftSortColumn"
            width: root.columnWidth
            height: parent.height
            header: root.leftHeader
            rows: root.leftRows
            tappable: true
            onTapped: (index) => root.leftTapped(index)
            onReorder: (from, to) => root.leftReorder(from, to)
        }

        Rectangle {
            width: 1
            height: parent.height
            color: Theme.colors.outlineVariant
        }

        SortColumn {
            id: rightColumn
            objectName: "rightSortColumn"
            width: root.columnWidth
            height: parent.height
            header: root.rightHeader
            rows: root.rightRows
            onReorder: (from, to) => root.rightReorder(from, to)
        }
    }

    component SortColumn: Item {
        id: column
        property string header: ""
        property var rows: []
        property bool tappable: false
        signal tapped(int index)
        signal reorder(int from, int to)

        visible: rows.length > 0

        ColumnLayout {
            anchors.fill: parent
            anchors.margins: 8
            spacing: 4

            Label {
                objectName: "sortColumnHeader"
                Layout.fillWidth: true
                text: column.header
                textFormat: Text.PlainText
                elide: Text.ElideRight
                font.bold: true
                font.pixelSize: 16
                color: Theme.colors.onSurface
            }

            SortableList {
                objectName: "sortColumnList"
                Layout.fillWidth: true
                Layout.fillHeight: true
                itemExtent: root.rowExtent
                model: column.rows
                canDrag: function(i) { return i >= 0 && i < column.rows.length && column.rows[i].draggable !== false }
                onReorder: (from, to) => column.reorder(from, to)
                rowDelegate: Item {
                    id: cell
                    readonly property var row: modelData
                    readonly property int rowIndex: itemIndex
                    Label {
                        anchors.left: parent.left
                        anchors.right: parent.right
                        anchors.rightMargin: 48
                        anchors.verticalCenter: parent.verticalCenter
                        text: cell.row ? cell.row.title : ""
                        textFormat: Text.PlainText
                        elide: Text.ElideRight
                        maximumLineCount: 1
                        color: Theme.colors.onSurface
                        font.pixelSize: cell.row && cell.row.highlighted ? Theme.text.headlineSmall : Theme.text.bodyLarge
                    }
                    TapHandler {
                        enabled: column.tappable
                        onTapped: column.tapped(cell.rowIndex)
                    }
                }
            }
        }
    }
}
