import QtQuick
import QtQuick.Controls
import QtQuick.Layouts
import Savorlark

// The sign-in page until the account screens exist: only the tourist entry.
Page {
    id: page
    objectName: "homeLoginPage"
    property alias openMainOnSuccess: logic.openMainOnSuccess
    property alias logic: logic

    HomeLoginLogic {
        id: logic
        ports: ShellPorts
        dialogs: DialogKit
        onCloseRequested: Navigator.removeRoute(Navigator.routeIdOf(page), true)
    }

    background: Rectangle { color: Theme.colors.surface }

    ColumnLayout {
        anchors.centerIn: parent
        spacing: 16

        Image {
            Layout.alignment: Qt.AlignHCenter
            Layout.preferredWidth: 96
            Layout.preferredHeight: 99
            fillMode: Image.PreserveAspectFit
            source: "qrc:/qt/qml/Savorlark/assets/start_icon.png"
            sourceSize.width: 96
        }
        AppButton {
            objectName: "touristLogin"
            Layout.alignment: Qt.AlignHCenter
            text: qsTrId("使用游客登入")
            symbol: 0xE7FD
            enabled: !logic.busy
            buttonStyle: Theme.buttons.activityTextButtonStyle
            // Room on the right as wide as the icon on the left: the label sits under the
            // logo's centre.
            rightPadding: buttonStyle.paddingRight + Theme.icon.size18 + 6
            onClicked: logic.touristLogin()
        }
    }
}
