import QtQuick
import QtQuick.Controls
import QtQuick.Layouts
import Savorlark

// A row of the account page: the title at the start, a value (or a picture) at the end.
ItemDelegate {
    id: row
    property string title
    property string value
    property Item trailing: null
    implicitHeight: 56
    Accessible.name: title
    contentItem: RowLayout {
        spacing: 12
        Text {
            Layout.fillWidth: row.trailing !== null
            text: row.title
            textFormat: Text.PlainText
            color: Theme.colors.onSurface
            font.pixelSize: Theme.text.bodyLarge
        }
        Text {
            Layout.fillWidth: true
            horizontalAlignment: Text.AlignRight
            visible: row.trailing === null
            text: row.value
            textFormat: Text.PlainText
            elide: Text.ElideMiddle
            color: Theme.colors.onSurfaceVariant
            font.pixelSize: Theme.text.bodyMedium
        }
        Item {
            visible: row.trailing !== null
            Layout.preferredWidth: row.trailing ? row.trailing.implicitWidth : 0
            Layout.preferredHeight: row.trailing ? row.trailing.implicitHeight : 0
            children: row.trailing ? [row.trailing] : []
        }
    }
    CommonDivider {
        anchors.left: parent.left
        anchors.right: parent.right
        anchors.bottom: parent.bottom
        height: 0.5
    }
}
