import QtQuick
import QtQuick.Controls
import QtQuick.Layouts
import Savorlark

// The title row of a home card: the one-line title, an element beside it, the trailing
// buttons, and an optional line below; inset 16 from the left, top and right.
Item {
    id: root
    property string title
    property alias beside: besideRow.data
    property alias trailing: trailingRow.data
    property alias below: belowColumn.data
    // The page's look, read once for the page; the theme's own without one.
    property HomeCardRowLook look: null
    width: parent ? parent.width : 0
    implicitHeight: 16 + Math.max(titleLabel.implicitHeight, trailingRow.implicitHeight) + belowColumn.implicitHeight

    RowLayout {
        id: line
        x: 16
        y: 16
        width: root.width - 32
        spacing: 0
        Label {
            id: titleLabel
            objectName: "cardTitle"
            Layout.fillWidth: besideRow.children.length === 0
            Layout.maximumWidth: line.width - trailingRow.implicitWidth - besideRow.implicitWidth
            text: root.title
            textFormat: Text.PlainText
            elide: Text.ElideRight
            maximumLineCount: 1
            font.pixelSize: root.look ? root.look.titleSize : Theme.text.headlineSmall
            color: root.look ? root.look.nameColor : Theme.colors.onSurface
        }
        Row {
            id: besideRow
            Layout.leftMargin: children.length > 0 ? 8 : 0
            Layout.rightMargin: children.length > 0 ? 24 : 0
        }
        Item { Layout.fillWidth: besideRow.children.length > 0 }
        Row {
            id: trailingRow
            spacing: 8
        }
    }
    Column {
        id: belowColumn
        x: 16
        y: line.y + line.height
        width: root.width - 32
    }
}
