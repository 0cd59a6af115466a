import QtQuick
import QtQuick.Controls
import QtQuick.Layouts
import Savorlark

// Binds a phone number or an e-mail address, or sets a new password; closes with true.
Page {
    id: page
    objectName: "phoneLoginPager"
    property alias purpose: logic.purpose
    property alias logic: logic
    property bool showPassword: false

    PhoneLoginLogic {
        id: logic
        account: AccountPorts
        user: Session.user
        dialogs: DialogKit
        onSucceeded: Navigator.removeRoute(Navigator.routeIdOf(page), true)
    }

    background: Rectangle { color: Theme.colors.surface }
    header: MyAppBar {
        title: logic.title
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
            // Wider with the text size, so a field's label keeps room beside its button
            // ("Bestätigungscode" and "Code anfordern" at the largest size).
            width: Math.min(450 * Theme.textScale, scroll.width - 32)
            x: (scroll.width - width) / 2
            spacing: 12
            Item { Layout.preferredHeight: 8 }
            LoginField {
                objectName: "bindAccountField"
                Layout.fillWidth: true
                label: logic.accountLabel
                icon: "person"
                readOnly: !logic.accountEditable
                errorText: logic.accountError
                text: logic.accountText
                onTextEdited: logic.accountText = text
            }
            LoginField {
                objectName: "bindCodeField"
                Layout.fillWidth: true
                label: qsTrId("验证码")
                icon: "pin"
                maxLength: 6
                errorText: logic.codeError
                text: logic.codeText
                inputMethodHints: Qt.ImhDigitsOnly
                onTextEdited: logic.codeText = text
                trailing: AppButton {
                    objectName: "bindCodeButton"
                    text: logic.codeButtonText
                    enabled: logic.codeButtonEnabled && !logic.busy
                    buttonStyle: Theme.buttons.outlineButtonStyle
                    onClicked: logic.requestCode()
                }
            }
            LoginField {
                objectName: "bindPasswordField"
                Layout.fillWidth: true
                label: logic.passwordLabel
                icon: "password"
                echoMode: page.showPassword ? TextInput.Normal : TextInput.Password
                errorText: logic.passwordError
                text: logic.passwordText
                onTextEdited: logic.passwordText = text
                onAccepted: logic.submit()
                trailing: AppButton {
                    objectName: "showPasswordButton"
                    symbol: page.showPassword ? 0xE8F5 : 0xE8F4
                    buttonStyle: Theme.buttons.iconButtonStyle
                    onClicked: page.showPassword = !page.showPassword
                }
            }
            AppButton {
                objectName: "bindOkButton"
                Layout.fillWidth: true
                Layout.preferredHeight: 48
                Layout.topMargin: 12
                text: qsTrId("确定")
                enabled: !logic.busy
                buttonStyle: Theme.buttons.activityBigButtonStyle
                onClicked: logic.submit()
            }
        }
    }
}
