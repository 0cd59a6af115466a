import QtQuick
import QtQuick.Controls
import Savorlark

// The empty state of the tag screens: what tags are for, and the two ways to get some.
Item {
    id: root

    signal addRecommend()
    signal addTag()

    implicitHeight: column.implicitHeight
    Column {
        id: column
        anchors.centerIn: parent
        width: Math.min(parent.width, 360)
        spacing: 12
        // Both buttons as wide as the longer label needs, at least 200 (a long translation
        // was cut short at a fixed 200).
        readonly property real buttonWidth: Math.min(width, Math.max(200, recommendButton.implicitWidth, addButton.implicitWidth))
        ErrorImage {
            anchors.horizontalCenter: parent.horizontalCenter
            kind: 1
        }
        Text {
            width: parent.width
            horizontalAlignment: Text.AlignHCenter
            wrapMode: Text.Wrap
            text: qsTrId("使用分类可以帮助你更快捷的检索和管理菜谱")
            textFormat: Text.PlainText
            color: Theme.colors.onSurface
            opacity: 0.54
            font.pixelSize: Theme.text.bodySmall
        }
        AppButton {
            id: recommendButton
            objectName: "addRecommend"
            anchors.horizontalCenter: parent.horizontalCenter
            width: column.buttonWidth
            buttonStyle: Theme.buttons.outlineButtonStyle
            text: qsTrId("添加推荐分类")
            onClicked: root.addRecommend()
        }
        AppButton {
            id: addButton
            objectName: "addTagButton"
            anchors.horizontalCenter: parent.horizontalCenter
            width: column.buttonWidth
            buttonStyle: Theme.buttons.outlineButtonStyle
            text: qsTrId("添加分类")
            onClicked: root.addTag()
        }
    }
}
