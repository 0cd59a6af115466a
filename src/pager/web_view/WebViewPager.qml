import QtQuick
import QtQuick.Controls
import QtQuick.Layouts
import Savorlark

// "/webview": the route's address shown inside the program where Qt WebEngine can show it, with
// a progress bar while it loads, the page's title in the bar when the route gives none, and a
// message with a retry and the system browser when it cannot load. Elsewhere (no Qt WebEngine,
// no OpenGL) the address and a button that opens it in the system browser. Only http and https
// addresses load; links to other sites open in the system browser.
Page {
    id: page
    objectName: "webViewPager"
    property string routeName
    property var routeArguments: ({})
    property alias logic: logic
    // The embedded page once made; null where the address does not load inside.
    readonly property Item view: content.status === Loader.Ready ? content.item : null
    readonly property bool failed: view !== null && view.failed
    readonly property bool embedded: logic.isEmbedded && content.status !== Loader.Error

    WebViewLogic {
        id: logic
        routeArguments: page.routeArguments
        links: Links
    }

    header: MyAppBar {
        objectName: "webViewBar"
        title: logic.title !== "" ? logic.title : (page.view ? page.view.pageTitle : "")
        onBack: Navigator.back()
    }

    Loader {
        id: content
        objectName: "webContent"
        anchors.fill: parent
        active: logic.isEmbedded
        visible: !page.failed
        // On demand: the Qt WebEngine import resolves only when this loads.
        Component.onCompleted: {
            if (logic.isEmbedded)
                setSource(Qt.resolvedUrl("WebViewContent.qml"), { logic: logic, url: logic.address });
        }
    }

    ProgressBar {
        objectName: "loadProgress"
        anchors.left: parent.left
        anchors.right: parent.right
        anchors.top: parent.top
        visible: page.view !== null && page.view.loading
        from: 0
        to: 100
        value: page.view ? page.view.loadProgress : 0
    }

    ColumnLayout {
        objectName: "loadError"
        visible: page.failed
        anchors.centerIn: parent
        width: Math.min(parent.width - 48, 600)
        spacing: 12

        Label {
            objectName: "loadErrorText"
            Layout.fillWidth: true
            text: qsTrId("网页加载失败")
            textFormat: Text.PlainText
            wrapMode: Text.Wrap
            horizontalAlignment: Text.AlignHCenter
            color: Theme.colors.onSurface
            font.pixelSize: 18
            font.weight: 600
        }
        Label {
            objectName: "loadErrorDetail"
            Layout.fillWidth: true
            text: page.view ? page.view.errorText + "\n" + page.view.failedUrl : ""
            textFormat: Text.PlainText
            wrapMode: Text.WrapAnywhere
            horizontalAlignment: Text.AlignHCenter
            color: Theme.colors.onSurfaceVariant
        }
        RowLayout {
            Layout.alignment: Qt.AlignHCenter
            spacing: 12
            Button {
                objectName: "retryButton"
                text: qsTrId("重试")
                highlighted: true
                onClicked: page.view.retry()
            }
            Button {
                objectName: "browserButton"
                text: qsTrId("在浏览器中打开")
                flat: true
                onClicked: logic.openLink(page.view.failedUrl)
            }
        }
    }

    ColumnLayout {
        objectName: "fallback"
        visible: !page.embedded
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
            color: Theme.colors.onSurface
        }
        Label {
            objectName: "fallbackText"
            Layout.fillWidth: true
            visible: logic.isOpenable
            text: qsTrId("这个网页不能在应用里显示，可以在浏览器中打开")
            textFormat: Text.PlainText
            wrapMode: Text.Wrap
            horizontalAlignment: Text.AlignHCenter
            color: Theme.colors.onSurfaceVariant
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
