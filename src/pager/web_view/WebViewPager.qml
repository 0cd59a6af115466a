import QtQuick
import QtQuick.Controls
import QtQuick.Layouts
import Savorlark

// "/webview": the page's title and address; the address opens in the system browser, and
// only when it is an http or https address.
Page {
    id: page
    objectName: "webViewPager"
    property string routeName
    property var routeArguments: ({})
    property alias logic: logic

    WebViewLogic {
        id: logic
        routeArguments: page.routeArguments
    }

    header: ToolBar {
        RowLayout {
            anchors.fill: parent
            ToolButton {
                objectName: "backButton"
                text: "‹"
                onClicked: Navigator.back()
            }
            Label {
                objectName: "titleText"
                Layout.fillWidth: true
                text: logic.title
                textFormat: Text.PlainText
                elide: Text.ElideRight
            }
        }
    }

    ColumnLayout {
        anchors.centerIn: parent
        width: Math.min(parent.width - 48, 600)
        spacing: 16

        Label {
            objectName: "addressText"
            Layout.fillWidth: true
            text: logic.address
            textFormat: Text.PlainText
            wrapMode: Text.WrapAnywhere
            horizontalAlignment: Text.AlignHCenter
        }
        Button {
            objectName: "openButton"
            Layout.alignment: Qt.AlignHCenter
            text: logic.isOpenable ? qsTrId("打开") : qsTrId("当前网址不能打开")
            enabled: logic.isOpenable
            onClicked: logic.openInBrowser()
        }
    }
}
