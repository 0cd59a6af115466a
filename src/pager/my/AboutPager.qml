import QtQuick
import QtQuick.Controls
import QtQuick.Layouts
import Savorlark

// "更多": the app's name and version, the information actions, the update log and check, the
// policy pages.
Page {
    id: page
    objectName: "aboutPager"
    property string routeName
    property var routeArguments: ({})
    property alias logic: logic

    AboutLogic {
        id: logic
        ports: ShellPorts
        dialogs: DialogKit
        info: InfoPorts
        links: Links
        clipboard: Clipboard
        telemetry: Telemetry
    }

    background: Rectangle { color: Theme.colors.surface }

    MdBack {
        id: back
        objectName: "aboutBack"
        anchors.left: parent.left
        anchors.top: parent.top
        z: 1
        onBack: Navigator.back()
    }

    Flickable {
        id: scroll
        anchors.fill: parent
        anchors.topMargin: back.height
        contentHeight: column.implicitHeight + 32
        boundsBehavior: Flickable.StopAtBounds
        ScrollBar.vertical: ScrollBar {}

        ColumnLayout {
            id: column
            width: Math.min(600, scroll.width)
            x: (scroll.width - width) / 2
            spacing: 0

            RowLayout {
                Layout.alignment: Qt.AlignHCenter
                Layout.topMargin: 8
                Layout.bottomMargin: 16
                spacing: 16
                // The launcher icon, its round drawing filling the 72 box (the start picture
                // has a wide margin of its own).
                Image {
                    objectName: "aboutIcon"
                    Layout.preferredWidth: 72
                    Layout.preferredHeight: 72
                    fillMode: Image.PreserveAspectFit
                    smooth: true
                    mipmap: true
                    source: "qrc:/qt/qml/Savorlark/assets/ic_launcher.png"
                }
                ColumnLayout {
                    Text {
                        text: qsTrId("厨语手帖")
                        color: Theme.colors.onSurface
                        font.pixelSize: Theme.text.headlineSmall
                        font.weight: 600
                    }
                    Text {
                        objectName: "versionText"
                        text: qsTrId("版本") + " " + logic.versionName
                        textFormat: Text.PlainText
                        color: Theme.colors.onSurfaceVariant
                        font.pixelSize: Theme.text.bodyMedium
                    }
                }
            }
            Repeater {
                model: [
                    { "name": "aboutSite", "title": qsTrId("官方网站"), "action": "openSite" },
                    { "name": "aboutShare", "title": qsTrId("推荐给朋友"), "action": "shareSite" },
                    { "name": "aboutExport", "title": qsTrId("导出数据(Markdown)"), "action": "exportMarkdown" },
                    { "name": "aboutLab", "title": qsTrId("实验室"), "action": "openLaboratory" },
                    { "name": "aboutClear", "title": qsTrId("清理缓存"), "action": "clearCache" }
                ]
                delegate: MyItemRow {
                    required property var modelData
                    objectName: modelData.name
                    Layout.fillWidth: true
                    title: modelData.title
                    dividerInset: 16
                    onClicked: logic[modelData.action]()
                }
            }
            MySectionTitle { text: qsTrId("版本") }
            MyItemRow {
                objectName: "aboutUpdateLog"
                Layout.fillWidth: true
                title: qsTrId("更新日志")
                dividerInset: 16
                onClicked: logic.openUpdateLog()
            }
            MyItemRow {
                objectName: "aboutCheckUpdate"
                Layout.fillWidth: true
                title: qsTrId("检测更新")
                dividerInset: 16
                onClicked: logic.checkUpdate()
            }
            MySectionTitle { text: qsTrId("条款") }
            MyItemRow {
                objectName: "aboutPrivacy"
                Layout.fillWidth: true
                title: qsTrId("隐私条款")
                dividerInset: 16
                onClicked: logic.openPolicy(0)
            }
            MyItemRow {
                objectName: "aboutThirdParty"
                Layout.fillWidth: true
                title: qsTrId("第三方信息共享清单")
                dividerInset: 16
                onClicked: logic.openThirdPartyList()
            }
            MyItemRow {
                objectName: "aboutTerms"
                Layout.fillWidth: true
                title: qsTrId("用户协议")
                dividerInset: 16
                onClicked: logic.openPolicy(1)
            }
        }
    }
}
