import QtQuick
import QtQuick.Layouts
import Savorlark

// Which picture it is: the recipe's (or plan's) name and where the picture sits.
RowLayout {
    id: identity
    property string title
    property string location
    spacing: 12
    AssetIcon {
        Layout.alignment: Qt.AlignTop
        name: "image_missing"
        color: Theme.colors.onSurfaceVariant
    }
    ColumnLayout {
        Layout.fillWidth: true
        spacing: 2
        Text {
            objectName: "repairTitle"
            Layout.fillWidth: true
            text: identity.title
            textFormat: Text.PlainText
            wrapMode: Text.Wrap
            maximumLineCount: 2
            elide: Text.ElideRight
            color: Theme.colors.onSurface
            font.pixelSize: Theme.text.titleMedium
            font.weight: 600
        }
        Text {
            objectName: "repairLocation"
            Layout.fillWidth: true
            text: identity.location
            textFormat: Text.PlainText
            wrapMode: Text.Wrap
            color: Theme.colors.onSurfaceVariant
            font.pixelSize: Theme.text.bodySmall
        }
    }
}
