import QtQuick
import QtQuick.Controls
import QtQuick.Layouts
import Savorlark

// The app's text field on its own: "点击" shows what was typed. It calls no server.
Page {
    id: page
    objectName: "textFieldTestPager"
    property string routeName
    property var routeArguments: ({})
    property string output: ""
    background: Rectangle { color: Theme.colors.surface }
    // Labels as written ("showSnackBar"), not the style's capitals.
    font.capitalization: Font.MixedCase

    ColumnLayout {
        anchors.fill: parent
        anchors.margins: 16
        anchors.topMargin: 16 + DesktopWindowChrome.topInteractivePadding
        spacing: 12
        // No page bar here; on the desktop the page still needs a visible way back.
        ToolButton {
            objectName: "textFieldBack"
            ToolTip.visible: hovered
            ToolTip.delay: 600
            ToolTip.text: qsTrId("返回")
            Layout.leftMargin: -8
            Accessible.name: qsTrId("返回")
            contentItem: Item {
                implicitWidth: 24
                implicitHeight: 24
                AssetIcon { anchors.centerIn: parent; name: "arrow_back"; color: Theme.colors.onSurface }
            }
            onClicked: Navigator.back()
        }
        ScrollView {
            Layout.fillWidth: true
            Layout.fillHeight: true
            Text {
                objectName: "textFieldOutput"
                width: page.width - 32
                text: qsTrId("输出：") + page.output
                textFormat: Text.PlainText
                wrapMode: Text.WrapAnywhere
                color: Theme.colors.onSurface
            }
        }
        AppTextField {
            id: field
            objectName: "textFieldInput"
            Layout.fillWidth: true
            Layout.preferredHeight: 100
        }
        Button {
            objectName: "textFieldSend"
            highlighted: true
            text: qsTrId("点击")
            onClicked: page.output = field.text
        }
    }
    Shortcut { sequences: ["Escape"]; onActivated: Navigator.back() }
}
