import QtQuick
import QtQuick.Controls
import QtQuick.Layouts
import Savorlark

// "删除账号": the notes, an optional reminder address and the request.
Page {
    id: page
    objectName: "cancellationAccountPager"
    property alias logic: logic

    CancellationLogic {
        id: logic
        user: Session.user
        dialogs: DialogKit
    }

    background: Rectangle { color: Theme.colors.surface }
    header: MyAppBar {
        title: qsTrId("删除账号")
        onBack: Navigator.back()
    }

    ColumnLayout {
        anchors.fill: parent
        anchors.margins: 16
        spacing: 12
        Text {
            Layout.fillWidth: true
            wrapMode: Text.Wrap
            text: qsTrId("2.提交删除后,App将立即退出当前账号,其他登录的设备在打开App后，也会退出账号。")
            color: Theme.colors.onSurface
            font.pixelSize: Theme.text.bodyMedium
        }
        Text {
            Layout.fillWidth: true
            wrapMode: Text.Wrap
            text: qsTrId("3.收到提交后，我们将为您保留三天的数据，三天后服务器会自动删除与你账号关联的数据。如三天内登录，则会自动取消删除账号。")
            color: Theme.colors.onSurface
            font.pixelSize: Theme.text.bodyMedium
        }
        Text {
            Layout.topMargin: 12
            text: qsTrId("提醒邮箱")
            color: Theme.colors.onSurface
            font.pixelSize: Theme.text.titleMedium
            font.weight: 600
        }
        Text {
            text: qsTrId("完成删除后，我们会给发送邮件告诉您")
            color: Theme.colors.onSurfaceVariant
            font.pixelSize: Theme.text.bodySmall
        }
        AppTextField {
            objectName: "reminderEmail"
            Layout.fillWidth: true
            placeholderText: qsTrId("选填")
            text: logic.email
            onTextEdited: logic.email = text
        }
        Item { Layout.fillHeight: true }
        AppButton {
            objectName: "submitCancellation"
            Layout.fillWidth: true
            text: qsTrId("提交删除申请")
            enabled: !logic.busy
            buttonStyle: Theme.buttons.delTextButtonStyleAndBackground
            onClicked: logic.submit()
        }
    }
}
