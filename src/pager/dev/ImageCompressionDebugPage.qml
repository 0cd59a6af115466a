import QtQuick
import QtQuick.Controls
import QtQuick.Layouts
import Savorlark

// The picture compression queue: switch, runtime status, protected files and every task.
Page {
    id: page
    objectName: "imageCompressionDebugPage"
    property string routeName
    property var routeArguments: ({})
    property alias logic: logic
    background: Rectangle { color: Theme.colors.surface }
    font.capitalization: Font.MixedCase
    header: MyAppBar { title: qsTrId("图片压缩队列"); onBack: Navigator.back() }

    ImageCompressionDebugLogic {
        id: logic
        ports: DevPorts
        clipboard: Clipboard
    }

    component Line: RowLayout {
        property string label
        property string value
        Layout.fillWidth: true
        spacing: 8
        Text {
            Layout.preferredWidth: 88
            Layout.alignment: Qt.AlignTop
            text: parent.label
            wrapMode: Text.Wrap
            textFormat: Text.PlainText
            color: Theme.colors.onSurfaceVariant
            font.pixelSize: Theme.text.bodySmall
        }
        TextEdit {
            Layout.fillWidth: true
            readOnly: true
            selectByMouse: true
            wrapMode: TextEdit.WrapAnywhere
            textFormat: TextEdit.PlainText
            text: parent.value
            color: Theme.colors.onSurface
            font.pixelSize: Theme.text.bodySmall
        }
    }
    component PathText: TextEdit {
        Layout.fillWidth: true
        readOnly: true
        selectByMouse: true
        wrapMode: TextEdit.WrapAnywhere
        textFormat: TextEdit.PlainText
        color: Theme.colors.onSurfaceVariant
        font.pixelSize: Theme.text.labelSmall
    }
    component Section: Rectangle {
        default property alias body: sectionColumn.data
        property string heading
        Layout.fillWidth: true
        implicitHeight: sectionColumn.implicitHeight + 24
        radius: 12
        color: "transparent"
        border.color: Theme.colors.outlineVariant
        ColumnLayout {
            id: sectionColumn
            anchors.fill: parent
            anchors.margins: 12
            spacing: 4
            Text {
                visible: text !== ""
                text: parent.parent.heading
                textFormat: Text.PlainText
                color: Theme.colors.onSurface
                font.pixelSize: Theme.text.titleSmall
                font.weight: 600
            }
        }
    }

    BusyIndicator {
        anchors.centerIn: parent
        running: logic.state === "loading"
        visible: running
    }
    ColumnLayout {
        objectName: "compressionError"
        anchors.centerIn: parent
        visible: logic.state === "failed" || logic.state === "empty"
        Text {
            Layout.alignment: Qt.AlignHCenter
            text: logic.state === "empty" ? qsTrId("无压缩队列信息") : logic.errorText
            textFormat: Text.PlainText
            color: Theme.colors.onSurface
        }
        Button { Layout.alignment: Qt.AlignHCenter; text: qsTrId("重试"); onClicked: logic.reload() }
    }

    Flickable {
        id: scroll
        objectName: "compressionList"
        anchors.fill: parent
        visible: logic.state === "ready"
        contentHeight: column.implicitHeight + 32
        ScrollBar.vertical: ScrollBar {}
        // Pulled down past the top: reload.
        onDragEnded: if (contentY < -64) logic.reload()

        ColumnLayout {
            id: column
            x: 16
            y: 16
            width: Math.min(720, scroll.width - 32)
            spacing: 12
            Flow {
                Layout.fillWidth: true
                spacing: 8
                Button { objectName: "compressionRefresh"; text: qsTrId("刷新"); onClicked: logic.reload() }
                Button { objectName: "compressionResume"; text: qsTrId("恢复队列"); onClicked: logic.resume() }
                Button { objectName: "compressionPause"; text: qsTrId("暂停队列"); onClicked: logic.pause() }
            }
            Section {
                heading: qsTrId("运行状态")
                Repeater {
                    model: logic.runtimeLines
                    delegate: Line { required property var modelData; label: modelData.label; value: modelData.value }
                }
            }
            Section {
                objectName: "compressionProtected"
                heading: qsTrId("清理保护文件 ") + logic.protectedCount
                Repeater {
                    model: logic.protectedPaths
                    delegate: PathText { required property string modelData; text: modelData }
                }
            }
            Text {
                objectName: "compressionTasksHeading"
                text: qsTrId("全部任务 ") + logic.tasks.length
                color: Theme.colors.onSurface
                font.pixelSize: Theme.text.titleSmall
                font.weight: 600
            }
            Text {
                objectName: "compressionNoTasks"
                Layout.alignment: Qt.AlignHCenter
                visible: logic.tasks.length === 0
                text: qsTrId("当前没有压缩任务")
                color: Theme.colors.onSurfaceVariant
            }
            Repeater {
                model: logic.tasks
                delegate: Section {
                    required property var modelData
                    RowLayout {
                        Layout.fillWidth: true
                        Text {
                            Layout.fillWidth: true
                            text: modelData.title
                            textFormat: Text.PlainText
                            elide: Text.ElideRight
                            maximumLineCount: 1
                            color: Theme.colors.onSurface
                            font.weight: 600
                        }
                        Text { text: modelData.stage; textFormat: Text.PlainText; color: Theme.colors.onSurfaceVariant }
                    }
                    Repeater {
                        model: modelData.lines
                        delegate: Line { required property var modelData; label: modelData.label; value: modelData.value }
                    }
                    PathText { text: modelData.source }
                    PathText { visible: modelData.output !== ""; text: modelData.output }
                    Flow {
                        Layout.fillWidth: true
                        spacing: 8
                        Button { text: qsTrId("复制"); onClicked: logic.copy(modelData.taskId) }
                        Button { text: qsTrId("重试"); onClicked: logic.retry(modelData.taskId) }
                        Button { text: qsTrId("取消"); onClicked: logic.cancel(modelData.taskId) }
                    }
                }
            }
        }
    }
}
