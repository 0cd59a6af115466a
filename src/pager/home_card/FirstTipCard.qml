import QtQuick
import QtQuick.Controls
import QtQuick.Layouts
import Savorlark

// The welcome card: a link to the usage guide until the user closes it on this device.
Item {
    id: root
    property var logic: null
    signal openGuide()
    width: parent ? parent.width : 0
    implicitHeight: box.height + 12

    Component.onCompleted: if (logic) logic.recordWelcome("shown")

    Rectangle {
        id: box
        x: 12
        width: root.width - 24
        height: column.implicitHeight + 24
        radius: 8
        color: "transparent"
        border.width: 1
        border.color: Theme.styles.cardSlideColor

        ColumnLayout {
            id: column
            x: 12
            y: 12
            width: box.width - 24
            spacing: 8
            Label {
                Layout.fillWidth: true
                text: qsTrId("欢迎使用厨语手帖~")
                wrapMode: Text.Wrap
                font.pixelSize: Theme.text.titleLarge
                color: Theme.colors.onSurface
            }
            Label {
                Layout.fillWidth: true
                text: qsTrId("我们为你准备一份简短的使用指南，来帮你快速了解如何使用。")
                wrapMode: Text.Wrap
                font.pixelSize: Theme.text.bodyMedium
                color: Theme.colors.onSurfaceVariant
            }
            RowLayout {
                Layout.fillWidth: true
                Item { Layout.fillWidth: true }
                AppButton {
                    objectName: "firstTipGuide"
                    text: qsTrId("查看使用指南")
                    buttonStyle: Theme.buttons.outlineButtonStyle
                    onClicked: {
                        root.logic.recordWelcome("opened")
                        root.openGuide()
                    }
                }
                AppButton {
                    objectName: "firstTipClose"
                    text: qsTrId("关闭")
                    buttonStyle: Theme.buttons.outlineButtonStyle
                    onClicked: root.logic.closeFirstTip()
                }
            }
        }
    }
}
