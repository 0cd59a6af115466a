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
            objectName: "addRecommend"
            anchors.horizontalCenter: parent.horizontalCenter
            width: 200
            buttonStyle: Theme.buttons.outlineButtonStyle
            text: qsTrId("添加推荐分类")
            onClicked: root.addRecommend()
        }
        AppButton {
            objectName: "addTagButton"
            anchors.horizontalCenter: parent.horizontalCenter
            width: 200
            buttonStyle: Theme.buttons.outlineButtonStyle
            text: qsTrId("添加分类")
            onClicked: root.addTag()
        }
    }
}
