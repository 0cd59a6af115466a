import QtQuick
import QtQuick.Controls
import QtQuick.Layouts
import Savorlark

// The forced-update wall: the stored notice and the way to the update; no way back.
Page {
    id: page
    objectName: "forceUpdatePager"
    property alias logic: logic

    ForceUpdateLogic {
        id: logic
        ports: ShellPorts
        links: Links
    }

    ColumnLayout {
        anchors.fill: parent
        anchors.margins: 24
        spacing: 0

        Item { Layout.fillHeight: true }
        Item { Layout.fillHeight: true }
        Item { Layout.fillHeight: true }
        Label {
            objectName: "titleText"
            Layout.fillWidth: true
            text: logic.title
            textFormat: Text.PlainText
            font.pixelSize: 32
            wrapMode: Text.Wrap
        }
        Label {
            Layout.fillWidth: true
            text: logic.subTitle
            textFormat: Text.PlainText
            font.pixelSize: 16
            wrapMode: Text.Wrap
        }
        Button {
            objectName: "updateButton"
            flat: true
            text: logic.buttonText
            onClicked: logic.openUpdate()
        }
        Item { Layout.fillHeight: true }
        Item { Layout.fillHeight: true }
        Button {
            objectName: "contactButton"
            Layout.alignment: Qt.AlignHCenter
            flat: true
            text: qsTrId("有问题，联系客服")
            onClicked: Navigator.openPage(Qt.resolvedUrl("../start/FeedBackPager.qml"), {})
        }
        Item { Layout.fillHeight: true }
    }
}
