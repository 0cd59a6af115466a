import QtQuick
import QtQuick.Controls
import QtQuick.Layouts
import Savorlark

// The remove question: which picture, what stays, cancel (no) or remove (yes).
ColumnLayout {
    id: content
    objectName: "imageRepairRemoveContent"
    property string title
    property string location
    spacing: 16
    width: parent ? parent.width : implicitWidth

    Text {
        Layout.fillWidth: true
        text: qsTrId("imageRepair_removeTitle")
        wrapMode: Text.Wrap
        color: Theme.colors.onSurface
        font.pixelSize: Theme.text.titleLarge
        font.weight: 600
    }
    Rectangle {
        Layout.fillWidth: true
        implicitHeight: identity.implicitHeight + 24
        radius: 8
        color: "transparent"
        border.color: Theme.colors.outlineVariant
        ImageRepairIdentity {
            id: identity
            anchors.fill: parent
            anchors.margins: 12
            title: content.title
            location: content.location
        }
    }
    Text {
        Layout.fillWidth: true
        text: qsTrId("imageRepair_removeBody")
        wrapMode: Text.Wrap
        color: Theme.colors.onSurfaceVariant
        font.pixelSize: Theme.text.bodyMedium
    }
    ImageRepairActions {
        objectName: "repairRemoveActions"
        Layout.fillWidth: true
        primaryText: qsTrId("imageRepair_cancel")
        secondaryText: qsTrId("imageRepair_remove")
        secondaryDanger: true
        onPrimaryClicked: DialogKit.back(false)
        onSecondaryClicked: DialogKit.back(true)
    }
}
