import QtQuick
import QtQuick.Controls
import QtQuick.Layouts
import Savorlark

// One broken picture: what and where it is, what went wrong, and the view and remove buttons.
Rectangle {
    id: card
    required property string title
    required property string location
    required property string reason
    required property bool canView
    required property bool viewsPlan
    property bool busy: false
    signal viewClicked()
    signal removeClicked()

    implicitHeight: column.implicitHeight + 32
    radius: 12
    color: "transparent"
    border.color: Theme.colors.outlineVariant
    border.width: 1

    ColumnLayout {
        id: column
        anchors.fill: parent
        anchors.margins: 16
        spacing: 12
        ImageRepairIdentity {
            Layout.fillWidth: true
            title: card.title
            location: card.location
        }
        Rectangle {
            objectName: "repairIssue"
            Layout.fillWidth: true
            implicitHeight: issue.implicitHeight + 20
            radius: 8
            color: Theme.colors.errorContainer
            RowLayout {
                id: issue
                anchors.fill: parent
                anchors.margins: 10
                spacing: 10
                AssetIcon {
                    Layout.alignment: Qt.AlignTop
                    name: "error"
                    size: 20
                    color: Theme.colors.error
                }
                ColumnLayout {
                    Layout.fillWidth: true
                    spacing: 2
                    Text {
                        Layout.fillWidth: true
                        text: qsTrId("imageRepair_issue")
                        wrapMode: Text.Wrap
                        color: Theme.colors.onErrorContainer
                        font.pixelSize: Theme.text.bodyMedium
                        font.weight: 600
                    }
                    Text {
                        objectName: "repairReason"
                        Layout.fillWidth: true
                        text: card.reason
                        textFormat: Text.PlainText
                        wrapMode: Text.Wrap
                        color: Theme.colors.onErrorContainer
                        font.pixelSize: Theme.text.bodySmall
                    }
                }
            }
        }
        ImageRepairActions {
            objectName: "repairActions"
            Layout.fillWidth: true
            primaryText: card.viewsPlan ? qsTrId("imageRepair_viewPlan") : qsTrId("imageRepair_view")
            primaryIcon: card.viewsPlan ? "calendar" : "menu_book"
            primaryEnabled: !card.busy && card.canView
            secondaryText: qsTrId("imageRepair_remove")
            secondaryIcon: "delete_outline"
            secondaryEnabled: !card.busy
            onPrimaryClicked: card.viewClicked()
            onSecondaryClicked: card.removeClicked()
        }
    }
}
