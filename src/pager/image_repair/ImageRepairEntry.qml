import QtQuick
import QtQuick.Controls
import QtQuick.Layouts
import Savorlark

// The My tab's tile for pictures that cannot sync: nothing while there are none, else the
// count and a way to the repair page. It asks for a scan once it is first drawn.
ItemDelegate {
    id: entry
    objectName: "imageRepairEntry"
    property QtObject controller: null
    property QtObject navigator: null
    readonly property int count: controller ? controller.brokenCount : 0

    visible: count > 0
    implicitHeight: visible ? Math.max(56, content.implicitHeight + 16) : 0
    Accessible.name: title.text
    onClicked: if (navigator) navigator.open("/image_repair")
    Component.onCompleted: Qt.callLater(function() { if (entry.controller) entry.controller.scanNow() })

    contentItem: RowLayout {
        id: content
        spacing: 16
        AssetIcon {
            name: "broken_image"
            color: Theme.colors.error
        }
        ColumnLayout {
            Layout.fillWidth: true
            spacing: 2
            Text {
                id: title
                objectName: "imageRepairEntryTitle"
                Layout.fillWidth: true
                text: qsTrId("imageRepair_entry").replace("@count", entry.count)
                textFormat: Text.PlainText
                wrapMode: Text.Wrap
                color: Theme.colors.onSurface
                font.pixelSize: Theme.text.bodyLarge
            }
            Text {
                Layout.fillWidth: true
                text: qsTrId("imageRepair_open")
                elide: Text.ElideRight
                color: Theme.colors.onSurfaceVariant
                font.pixelSize: Theme.text.bodySmall
            }
        }
        AssetIcon {
            name: "chevron_right"
            color: Theme.colors.onSurfaceVariant
        }
    }
}
