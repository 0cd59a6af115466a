import QtQuick
import QtQuick.Controls.Material
import Savorlark

// The action lists rising from the bottom: optional title and message, one row per item
// (destructive rows red) and a separate cancel row.
Item {
    id: root
    property int routeId: -1
    property var host
    property string title: ""
    property string message: ""
    property var items: []           // [{text, onTap, isDestructive}]
    property string cancelText: qsTrId("取消")
    property var cancelCallback: null      // null: the cancel row only closes the sheet
    property bool closeFirstWithBack: false
    readonly property color accent: Theme.isDark ? "#0A84FF" : "#007AFF"
    anchors.fill: parent

    function close() {
        if (root.closeFirstWithBack) DialogKit.back()
        else DialogKit.closeBottomSheet()
    }

    Column {
        id: panel
        objectName: "actionSheet"
        width: Math.min(root.width - 16, 520)
        anchors.horizontalCenter: parent.horizontalCenter
        y: root.height - height - 8
        spacing: 8
        // Rises by a shift of its own, so its place still follows its height once the rows
        // are made (an animation on y itself fixed the place before they were).
        transform: Translate {
            id: rise
            NumberAnimation on y { from: 600; to: 0; duration: 250; easing.type: Easing.OutCubic }
        }
        Rectangle {
            width: parent.width
            height: list.implicitHeight
            radius: 14
            color: Theme.styles.surface3
            clip: true
            Column {
                id: list
                width: parent.width
                Text {
                    visible: root.title !== ""
                    width: parent.width; padding: 12
                    text: root.title; textFormat: Text.PlainText
                    horizontalAlignment: Text.AlignHCenter; wrapMode: Text.Wrap
                    color: Theme.colors.onSurfaceVariant; font.pixelSize: Theme.text.titleSmall
                }
                Text {
                    visible: root.message !== ""
                    width: parent.width; padding: 12; topPadding: 0
                    text: root.message; textFormat: Text.PlainText
                    horizontalAlignment: Text.AlignHCenter; wrapMode: Text.Wrap
                    color: Theme.colors.onSurfaceVariant; font.pixelSize: Theme.text.bodySmall
                }
                Repeater {
                    model: root.items.length
                    delegate: ItemDelegate {
                        required property int index
                        objectName: "sheetRow" + index
                        width: list.width
                        // Each row and the cancel row are Tab stops: the keyboard reaches them all.
                        focusPolicy: Qt.StrongFocus
                        contentItem: Text {
                            text: root.items[index].text
                            textFormat: Text.PlainText
                            horizontalAlignment: Text.AlignHCenter
                            color: root.items[index].isDestructive ? "#FF3B30" : root.accent
                            font.pixelSize: Theme.text.titleMedium
                        }
                        onClicked: {
                            const action = root.items[index].onTap
                            root.close()
                            if (action) action()
                        }
                    }
                }
            }
        }
        ItemDelegate {
            objectName: "sheetCancel"
            width: parent.width
            focusPolicy: Qt.StrongFocus
            background: Rectangle { radius: 14; color: Theme.styles.surface3 }
            contentItem: Text {
                text: root.cancelText
                horizontalAlignment: Text.AlignHCenter
                color: root.accent
                font.pixelSize: Theme.text.titleMedium
                font.weight: 600
            }
            onClicked: {
                if (root.cancelCallback) root.cancelCallback()
                else root.close()
            }
        }
    }
}
