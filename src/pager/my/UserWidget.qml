import QtQuick
import QtQuick.Controls
import QtQuick.Layouts
import Savorlark

// The user card of the My tab: avatar, name, sync status and the sync button.
Item {
    id: card
    required property MyPageLogic logic
    signal infoClicked()
    signal syncClicked()
    implicitHeight: Math.max(96, row.implicitHeight + 24)
    // Texts built in C++ are read again when the language changes; QML's own follow by themselves.
    Connections {
        target: Translation
        function onLanguageChanged() { card.logic.refresh() }
    }

    RowLayout {
        id: row
        anchors.fill: parent
        anchors.leftMargin: 16
        spacing: 12
        MouseArea {
            objectName: "userInfo"
            Layout.fillWidth: true
            Layout.fillHeight: true
            cursorShape: Qt.PointingHandCursor
            onClicked: card.infoClicked()
            RowLayout {
                anchors.fill: parent
                spacing: 16
                Item {
                    Layout.preferredWidth: 56
                    Layout.preferredHeight: 56
                    Image {
                        objectName: "defaultHead"
                        anchors.fill: parent
                        visible: card.logic.avatar === ""
                        // A circle like the avatar it stands in for (the asset is square).
                        source: {
                            const head = ImageInfos.assets(Theme.isDark ? "assets/def_head_dark.webp" : "assets/def_head.webp", 56, 56)
                            head.cornerRadius = 28
                            return head.source
                        }
                        sourceSize: Qt.size(112, 112)
                    }
                    CustomCachedNetworkImage {
                        objectName: "userAvatar"
                        anchors.fill: parent
                        visible: card.logic.avatar !== ""
                        address: card.logic.avatar
                        displayWidth: 56
                        displayHeight: 56
                        radius: 28
                    }
                }
                ColumnLayout {
                    Layout.fillWidth: true
                    spacing: 6
                    Text {
                        objectName: "userName"
                        Layout.fillWidth: true
                        text: card.logic.userName
                        textFormat: Text.PlainText
                        elide: Text.ElideRight
                        maximumLineCount: 1
                        color: Theme.colors.onSurface
                        font.pixelSize: Theme.text.titleLarge
                        font.weight: 600
                    }
                    Text {
                        objectName: "syncStatus"
                        Layout.fillWidth: true
                        text: card.logic.syncStatus
                        textFormat: Text.PlainText
                        elide: Text.ElideRight
                        color: Theme.colors.onSurfaceVariant
                        font.pixelSize: Theme.text.bodySmall
                    }
                }
            }
        }
        MouseArea {
            id: syncButton
            objectName: "syncButton"
            Layout.preferredWidth: 60
            Layout.preferredHeight: 60
            Layout.rightMargin: 12
            cursorShape: Qt.PointingHandCursor
            onClicked: card.syncClicked()
            // The keyboard's way: a Tab stop, Enter or Space syncs; its name as the tooltip.
            activeFocusOnTab: true
            Keys.onPressed: function(event) {
                if (!DesktopKeys.activates(event.key, event.modifiers))
                    return
                card.syncClicked()
                event.accepted = true
            }
            hoverEnabled: true
            ToolTip.visible: containsMouse
            ToolTip.delay: 600
            ToolTip.text: qsTrId("同步") + "  " + DesktopKeys.text(StandardKey.Refresh, "F5")
            FocusRing {
                target: syncButton
                anchors.fill: parent
                anchors.margins: 4
                radius: width / 2
            }
            SyncButton {
                anchors.centerIn: parent
                syncing: card.logic.isSyncing
            }
        }
    }
}
