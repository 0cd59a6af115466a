import QtQuick
import QtQuick.Controls
import QtQuick.Layouts
import Savorlark

// The pictures that cannot sync: each card opens its recipe or plan, or removes the picture
// from its row after a question; once none is left, a sync can be started from here.
Page {
    id: page
    objectName: "imageRepairPage"
    property string routeName
    property var routeArguments: ({})
    property alias logic: logic
    background: Rectangle { color: Theme.colors.surface }

    ImageRepairPageLogic {
        id: logic
        controller: ImageRepair
        user: Session.user
        navigator: Navigator
        dialogs: DialogKit
        recipes: Session.recipes
        plans: Session.plans
    }
    Component.onCompleted: logic.open()

    header: MyAppBar {
        title: qsTrId("imageRepair_title")
        onBack: Navigator.back()
        trailing: ToolButton {
            objectName: "imageRepairRefresh"
            enabled: !logic.busy && logic.current
            onClicked: logic.refresh()
            ToolTip.visible: hovered
            ToolTip.text: qsTrId("imageRepair_refresh")
            Accessible.name: qsTrId("imageRepair_refresh")
            contentItem: AssetIcon { name: "refresh"; color: Theme.colors.onSurface }
        }
    }

    Text {
        objectName: "imageRepairChanged"
        anchors.centerIn: parent
        width: Math.min(parent.width - 48, 420)
        visible: !logic.current
        horizontalAlignment: Text.AlignHCenter
        wrapMode: Text.Wrap
        text: qsTrId("imageRepair_changed")
        color: Theme.colors.onSurfaceVariant
        font.pixelSize: Theme.text.bodyLarge
    }

    ColumnLayout {
        anchors.fill: parent
        visible: logic.current
        spacing: 0
        ProgressBar {
            objectName: "imageRepairProgress"
            Layout.fillWidth: true
            // Always takes its room, so the list does not jump when it shows.
            opacity: logic.scanning || logic.busy ? 1 : 0
            indeterminate: logic.scanning || logic.busy
        }
        Text {
            objectName: "imageRepairScanFailed"
            Layout.fillWidth: true
            Layout.margins: 16
            visible: logic.scanFailed
            text: qsTrId("imageRepair_scanFailed")
            wrapMode: Text.Wrap
            color: Theme.colors.error
            font.pixelSize: Theme.text.bodyMedium
        }
        ListView {
            id: list
            objectName: "imageRepairList"
            Layout.fillWidth: true
            Layout.fillHeight: true
            visible: logic.model.count > 0
            clip: true
            spacing: 12
            topMargin: 16
            bottomMargin: 16
            model: logic.model
            boundsBehavior: Flickable.StopAtBounds
            ScrollBar.vertical: ScrollBar {}
            readonly property real contentColumnWidth: Math.min(640, width - 32)
            header: ImageRepairIntroduction {
                objectName: "imageRepairIntro"
                x: (list.width - width) / 2
                width: list.contentColumnWidth
                bottomPadding: 12
            }
            delegate: ImageRepairCard {
                required property int index
                objectName: "imageRepairCard" + index
                x: (list.width - width) / 2
                width: list.contentColumnWidth
                busy: logic.busy
                onViewClicked: logic.view(index)
                onRemoveClicked: logic.removeImage(index)
            }
        }
        ColumnLayout {
            objectName: "imageRepairClear"
            Layout.fillWidth: true
            Layout.fillHeight: true
            visible: logic.model.count === 0 && !logic.scanning && !logic.scanFailed
            spacing: 16
            Item { Layout.fillHeight: true }
            Text {
                Layout.alignment: Qt.AlignHCenter
                text: qsTrId("imageRepair_clear")
                color: Theme.colors.onSurface
                font.pixelSize: Theme.text.titleMedium
            }
            Button {
                objectName: "imageRepairSync"
                Layout.alignment: Qt.AlignHCenter
                Layout.minimumHeight: 48
                enabled: !logic.busy
                highlighted: true
                text: qsTrId("imageRepair_sync")
                onClicked: logic.sync()
            }
            Item { Layout.fillHeight: true }
        }
        Item {
            Layout.fillHeight: true
            visible: logic.model.count === 0 && (logic.scanning || logic.scanFailed)
        }
    }
}
