import QtQuick
import QtQuick.Controls
import QtQuick.Layouts
import Savorlark

// "更新日志": the release notes shipped with the program.
Page {
    id: page
    objectName: "updatePager"
    property string routeName
    property var routeArguments: ({})
    property alias logic: logic

    UpdateLogLogic {
        id: logic
        ports: ShellPorts
    }
    Component.onCompleted: logic.load()

    background: Rectangle { color: Theme.colors.surface }
    header: MyAppBar {
        title: qsTrId("更新日志")
        onBack: Navigator.back()
    }

    PagerLoading {
        anchors.fill: parent
        visible: logic.loading
    }
    Text {
        anchors.centerIn: parent
        visible: !logic.loading && logic.entries.length === 0
        text: qsTrId("暂无")
        color: Theme.colors.onSurfaceVariant
    }
    ListView {
        id: list
        objectName: "updateLogList"
        anchors.fill: parent
        visible: !logic.loading
        model: logic.entries
        ScrollBar.vertical: ScrollBar {}
        delegate: Column {
            required property var modelData
            x: (list.width - width) / 2
            width: Math.min(600, list.width) - 32
            topPadding: 4
            bottomPadding: 4
            spacing: 0
            Text {
                visible: modelData.caption !== ""
                width: parent.width
                topPadding: 16
                bottomPadding: 8
                horizontalAlignment: Text.AlignHCenter
                text: modelData.caption
                color: Theme.colors.onSurfaceVariant
                font.pixelSize: Theme.text.bodySmall
            }
            Rectangle {
                width: parent.width
                height: card.implicitHeight + 24
                radius: 12
                color: Theme.styles.surface2
                ColumnLayout {
                    id: card
                    anchors.fill: parent
                    anchors.margins: 12
                    spacing: 8
                    RowLayout {
                        Layout.fillWidth: true
                        Text {
                            Layout.fillWidth: true
                            text: modelData.version
                            textFormat: Text.PlainText
                            color: Theme.colors.onSurface
                            font.pixelSize: Theme.text.titleLarge
                        }
                        Text {
                            Layout.alignment: Qt.AlignBottom
                            text: modelData.time
                            textFormat: Text.PlainText
                            color: Theme.colors.onSurfaceVariant
                            font.pixelSize: Theme.text.bodySmall
                        }
                    }
                    Text {
                        Layout.fillWidth: true
                        wrapMode: Text.Wrap
                        text: modelData.content
                        textFormat: Text.PlainText
                        color: Theme.colors.onSurface
                        font.pixelSize: Theme.text.bodyMedium
                    }
                }
            }
        }
    }
}
