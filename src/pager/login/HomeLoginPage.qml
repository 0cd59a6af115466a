import QtQuick
import QtQuick.Controls
import QtQuick.Layouts
import Savorlark

// The account gate: sign in, register with a code, reset the password, or enter as a tourist.
Page {
    id: page
    objectName: "homeLoginPage"
    property alias openMainOnSuccess: logic.openMainOnSuccess
    property alias logic: logic

    HomeLoginLogic {
        id: logic
        account: AccountPorts
        user: Session.user
        dialogs: DialogKit
        navigator: Navigator
        telemetry: Telemetry
        onCloseRequested: Navigator.removeRoute(Navigator.routeIdOf(page), true)
        onFocusRequested: function(field) {
            if (field === "code" && codeField.visible) codeField.forceActiveFocus()
            else if (field === "password") passwordField.forceActiveFocus()
            else accountField.forceActiveFocus()
        }
    }
    Component.onCompleted: logic.recordViewed()
    // Texts built in C++ are read again when the language changes; QML's own follow by themselves.
    Connections {
        target: Translation
        function onLanguageChanged() { logic.retranslate() }
    }

    background: Rectangle { color: Theme.colors.surface }

    Flickable {
        id: scroll
        objectName: "loginScroll"
        anchors.fill: parent
        contentHeight: column.implicitHeight + 32
        boundsBehavior: Flickable.StopAtBounds
        ScrollBar.vertical: ScrollBar {}

        ColumnLayout {
            id: column
            width: Math.min(600, scroll.width)
            x: (scroll.width - width) / 2
            spacing: 0

            Item {
                Layout.fillWidth: true
                Layout.preferredHeight: 220
                Image {
                    // Tab names that reach the picture (German, Japanese) would run under it: it then
                    // stands above them. Its width at full height is the drawing's (240 for 200 high).
                    readonly property bool clearsTabs: loginTabs.visible
                                                       && loginTabs.x + loginTabs.width + 8 > (parent.width - 240) / 2
                    objectName: "loginPicture"
                    anchors.horizontalCenter: parent.horizontalCenter
                    anchors.bottom: parent.bottom
                    anchors.bottomMargin: clearsTabs ? loginTabs.height : 0
                    height: clearsTabs ? 220 - loginTabs.height : 200
                    fillMode: Image.PreserveAspectFit
                    source: ImageInfos.assets(Theme.isDark ? "assets/unlock_dark.svg" : "assets/unlock.svg").source
                    sourceSize.height: 200
                }
                RowLayout {
                    id: loginTabs
                    objectName: "loginTabs"
                    visible: logic.mode !== HomeLoginLogic.FindPassword
                    anchors.left: parent.left
                    anchors.bottom: parent.bottom
                    anchors.leftMargin: 16
                    height: 48
                    spacing: 8
                    Repeater {
                        model: [qsTrId("登录"), qsTrId("注册")]
                        delegate: AppButton {
                            required property string modelData
                            required property int index
                            objectName: "loginTab" + index
                            text: modelData
                            font.pixelSize: Theme.text.titleLarge
                            font.weight: logic.lastTab === index ? 700 : 400
                            buttonStyle: Theme.buttons.activityTextButtonStyle
                            opacity: logic.lastTab === index ? 1 : 0.6
                            onClicked: logic.selectTab(index)
                        }
                    }
                }
                RowLayout {
                    objectName: "findPasswordTitle"
                    visible: logic.mode === HomeLoginLogic.FindPassword
                    anchors.left: parent.left
                    anchors.bottom: parent.bottom
                    anchors.leftMargin: 16
                    height: 48
                    AppButton {
                        objectName: "undoFindPassword"
                        symbol: 0xE166
                        buttonStyle: Theme.buttons.iconButtonStyle
                        onClicked: logic.returnToMain()
                    }
                    Text {
                        text: qsTrId("找回密码")
                        color: Theme.colors.onSurface
                        font.pixelSize: Theme.text.titleLarge
                        font.weight: 700
                    }
                }
            }

            LoginField {
                id: accountField
                objectName: "accountField"
                Layout.fillWidth: true
                Layout.leftMargin: 16
                Layout.rightMargin: 16
                Layout.topMargin: 16
                label: qsTrId("手机号/邮箱")
                icon: "person"
                errorText: logic.accountError
                text: logic.accountText
                inputMethodHints: Qt.ImhEmailCharactersOnly | Qt.ImhNoAutoUppercase
                onTextEdited: logic.accountText = text
                onAccepted: logic.accountSubmitted()
            }
            LoginField {
                id: codeField
                objectName: "codeField"
                visible: logic.mode !== HomeLoginLogic.Login
                Layout.fillWidth: true
                Layout.leftMargin: 16
                Layout.rightMargin: 16
                Layout.topMargin: 12
                label: qsTrId("验证码")
                icon: "pin"
                errorText: logic.codeError
                text: logic.codeText
                inputMethodHints: Qt.ImhDigitsOnly
                onTextEdited: logic.codeText = text
                onAccepted: passwordField.forceActiveFocus()
                trailing: AppButton {
                    objectName: "codeButton"
                    text: logic.codeButtonText
                    enabled: logic.codeButtonEnabled && !logic.busy
                    buttonStyle: Theme.buttons.outlineButtonStyle
                    onClicked: logic.requestCode()
                }
            }
            LoginField {
                id: passwordField
                objectName: "passwordField"
                Layout.fillWidth: true
                Layout.leftMargin: 16
                Layout.rightMargin: 16
                Layout.topMargin: 12
                label: qsTrId("密码")
                icon: "password"
                echoMode: TextInput.Password
                errorText: logic.passwordError
                text: logic.passwordText
                onTextEdited: logic.passwordText = text
                onAccepted: logic.submit()
            }
            AppButton {
                objectName: "forgotPassword"
                Layout.alignment: Qt.AlignRight
                Layout.rightMargin: 8
                text: logic.mode === HomeLoginLogic.FindPassword ? "" : qsTrId("忘记密码")
                enabled: logic.mode !== HomeLoginLogic.FindPassword
                buttonStyle: Theme.buttons.activityTextButtonStyle
                onClicked: logic.forgotPassword()
            }
            Item { Layout.preferredHeight: Math.max(16, page.height * 0.025) }
            AppButton {
                objectName: "mainButton"
                Layout.fillWidth: true
                Layout.leftMargin: 16
                Layout.rightMargin: 16
                Layout.preferredHeight: 64
                text: logic.mainButtonText
                enabled: !logic.busy
                buttonStyle: Theme.buttons.activityBigButtonStyle
                onClicked: logic.submit()
            }
            AppButton {
                objectName: "touristLogin"
                Layout.alignment: Qt.AlignHCenter
                Layout.topMargin: 16
                text: qsTrId("使用游客登入")
                symbol: 0xE7FD
                enabled: !logic.busy
                buttonStyle: Theme.buttons.activityTextButtonStyle
                onClicked: logic.touristLogin()
            }
        }
    }
}
