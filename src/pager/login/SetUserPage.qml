import QtQuick
import QtQuick.Controls
import QtQuick.Layouts
import Savorlark

// "用户设置": avatar, id, name, the sign-in methods, sign-out and account deletion.
Page {
    id: page
    objectName: "setUserPage"
    property alias logic: logic

    SetUserLogic {
        id: logic
        account: AccountPorts
        user: Session.user
        dialogs: DialogKit
        navigator: Navigator
        translation: Translation
        picker: ImagePicker
        telemetry: Telemetry
    }
    Component.onCompleted: logic.start()

    function bindText(kindId) {
        return logic.bound[String(kindId)] ? qsTrId("已绑定") : qsTrId("未绑定")
    }
    function askName() {
        DialogKit.showTextFieldCheckboxDialog(qsTrId("修改名称"), function(text) {
            return new Promise(function(resolve) { logic.rename(text, resolve) })
        }, {
            hintText: qsTrId("输入名称"),
            validationCallback: function(text) {
                const error = logic.checkName(text)
                return error.length > 0 ? error : null
            }
        })
    }
    function askLogout() {
        DialogKit.showTextCheckboxDialog(qsTrId("同时删除本地数据（未同步的数据删除后不可恢复）"), function(checked) {
            logic.logout(checked)
            return null
        }, qsTrId("是否退出账号？"))
    }

    background: Rectangle { color: Theme.colors.surface }
    header: MyAppBar {
        title: qsTrId("用户设置")
        onBack: Navigator.back()
    }

    Flickable {
        id: scroll
        anchors.fill: parent
        contentHeight: column.implicitHeight + 32
        boundsBehavior: Flickable.StopAtBounds
        ScrollBar.vertical: ScrollBar {}

        ColumnLayout {
            id: column
            width: Math.min(600, scroll.width)
            x: (scroll.width - width) / 2
            spacing: 0

            MySectionTitle { text: qsTrId("信息"); topPadding: 16 }
            AccountRow {
                objectName: "headRow"
                Layout.fillWidth: true
                title: qsTrId("头像")
                enabled: !logic.busy
                onClicked: logic.onClickHead()
                trailing: Item {
                    implicitWidth: 40
                    implicitHeight: 40
                    // The default head is a circle like the avatar it stands in for.
                    Image {
                        objectName: "defaultHead"
                        anchors.fill: parent
                        visible: logic.avatar === ""
                        source: {
                            const head = ImageInfos.assets(Theme.isDark ? "assets/def_head_dark.webp" : "assets/def_head.webp", 40, 40)
                            head.cornerRadius = 20
                            return head.source
                        }
                        sourceSize: Qt.size(80, 80)
                    }
                    CustomCachedNetworkImage {
                        anchors.fill: parent
                        visible: logic.avatar !== ""
                        address: logic.avatar
                        displayWidth: 40
                        displayHeight: 40
                        radius: 20
                    }
                }
            }
            AccountRow {
                objectName: "idRow"
                Layout.fillWidth: true
                title: qsTrId("ID")
                value: logic.uid
                onClicked: logic.onClickId()
            }
            AccountRow {
                objectName: "nameRow"
                Layout.fillWidth: true
                title: qsTrId("名称")
                value: logic.name
                onClicked: page.askName()
            }
            MySectionTitle { text: qsTrId("登入方式") }
            AccountRow {
                objectName: "phoneRow"
                Layout.fillWidth: true
                visible: logic.hasPhone
                title: qsTrId("手机号")
                value: logic.phone
                onClicked: logic.onClickPhone(0)
            }
            AccountRow {
                objectName: "phonePasswordRow"
                Layout.fillWidth: true
                visible: logic.hasPhone
                value: qsTrId("修改密码")
                onClicked: logic.modifyPassword(0)
            }
            AccountRow {
                objectName: "emailRow"
                Layout.fillWidth: true
                title: qsTrId("邮箱")
                value: logic.hasEmail ? logic.email : qsTrId("未绑定")
                onClicked: logic.onClickPhone(1)
            }
            AccountRow {
                objectName: "emailPasswordRow"
                Layout.fillWidth: true
                visible: logic.hasEmail
                value: qsTrId("修改密码")
                onClicked: logic.modifyPassword(1)
            }
            Repeater {
                model: [{ "kind": 0, "title": "Apple" }, { "kind": 6, "title": "Google" },
                        { "kind": 3, "title": qsTrId("微信") }, { "kind": 2, "title": qsTrId("微博") },
                        { "kind": 1, "title": "QQ" }]
                delegate: AccountRow {
                    required property var modelData
                    objectName: "oauthRow" + modelData.kind
                    Layout.fillWidth: true
                    visible: (modelData.kind !== 1 && modelData.kind !== 2) || logic.chinaRows
                             || logic.bound[String(modelData.kind)] === true
                    title: modelData.title
                    value: page.bindText(modelData.kind)
                    onClicked: logic.handOauth(modelData.kind)
                }
            }
            AppButton {
                objectName: "logoutButton"
                Layout.fillWidth: true
                Layout.topMargin: 32
                Layout.leftMargin: 16
                Layout.rightMargin: 16
                text: qsTrId("退出账号")
                buttonStyle: Theme.buttons.outlineButtonStyle
                onClicked: page.askLogout()
            }
            AppButton {
                objectName: "deleteAccountButton"
                Layout.fillWidth: true
                Layout.topMargin: 12
                Layout.leftMargin: 16
                Layout.rightMargin: 16
                text: qsTrId("删除账号")
                buttonStyle: Theme.buttons.outlineButtonStyle
                onClicked: logic.openCancellation()
            }
        }
    }
}
