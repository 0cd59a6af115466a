import QtQuick
import QtQuick.Controls
import QtQuick.Layouts
import Savorlark

// Compares the ways of showing a snack bar: the window's own bar at the bottom, the kit's
// showSnackBar, and a bare bar drawn over the page at the chosen edge.
Page {
    id: page
    objectName: "snackBarDebugPage"
    property string routeName
    property var routeArguments: ({})
    readonly property var colorNames: ["error", "warn", "ok", "info"]
    property int colorKind: 0
    property bool atTop: true
    property bool withAction: false
    readonly property string message: {
        const t = messageField.text.trim()
        return t === "" ? qsTrId("这是一条 SnackBar 测试消息") : t
    }
    readonly property var colors: DialogKit.snackColors(colorKind)
    background: Rectangle { color: Theme.colors.surface }
    // Labels as written ("showSnackBar"), not the style's capitals.
    font.capitalization: Font.MixedCase
    header: MyAppBar { title: qsTrId("SnackBar 测试"); onBack: Navigator.back() }

    function showKitBar(position) {
        const options = { duration: 2, snackBarColor: colorKind, snackPosition: position }
        if (withAction) {
            options.actionText = "ACTION"
            options.onAction = function() {}
        }
        DialogKit.showSnackBar(message, options)
    }

    Flickable {
        anchors.fill: parent
        contentHeight: column.implicitHeight + 32
        boundsBehavior: Flickable.StopAtBounds
        ScrollBar.vertical: ScrollBar {}
        ColumnLayout {
            id: column
            x: 16
            y: 16
            width: Math.min(640, page.width - 32)
            spacing: 12
            TextArea {
                id: messageField
                objectName: "snackMessage"
                Layout.fillWidth: true
                placeholderText: qsTrId("消息内容")
                text: qsTrId("这是一条 SnackBar 测试消息")
                wrapMode: TextEdit.Wrap
            }
            Label { text: "SnackBarColor" }
            Flow {
                Layout.fillWidth: true
                spacing: 8
                Repeater {
                    model: page.colorNames
                    delegate: Button {
                        required property string modelData
                        required property int index
                        objectName: "snackColor_" + modelData
                        checkable: true
                        checked: page.colorKind === index
                        text: modelData
                        onClicked: page.colorKind = index
                    }
                }
            }
            Label { text: "snackPosition" }
            Row {
                spacing: 8
                Button { objectName: "snackTop"; checkable: true; checked: page.atTop; text: "TOP"; onClicked: page.atTop = true }
                Button { objectName: "snackBottom"; checkable: true; checked: !page.atTop; text: "BOTTOM"; onClicked: page.atTop = false }
            }
            Switch {
                objectName: "snackAction"
                text: qsTrId("显示 Action")
                checked: page.withAction
                onToggled: page.withAction = checked
            }
            Label { text: qsTrId("触发方式") }
            Flow {
                Layout.fillWidth: true
                spacing: 8
                Button {
                    objectName: "snackNative"
                    text: qsTrId("原生 SnackBar")
                    onClicked: page.showKitBar("bottom")
                }
                Button {
                    objectName: "snackKit"
                    highlighted: true
                    text: "showSnackBar"
                    onClicked: page.showKitBar(page.atTop ? "top" : "bottom")
                }
                Button {
                    objectName: "snackBare"
                    flat: false
                    text: qsTrId("裸 Overlay")
                    onClicked: {
                        bare.visible = false
                        bare.visible = true
                        bareTimer.restart()
                    }
                }
            }
            Text {
                Layout.fillWidth: true
                wrapMode: Text.Wrap
                text: qsTrId("窗口自带的提示条总在底部；另外两种按所选位置显示。")
                color: Theme.colors.onSurfaceVariant
                font.pixelSize: Theme.text.bodySmall
            }
        }
    }

    Rectangle {
        id: bare
        objectName: "snackBareBar"
        visible: false
        x: 16
        width: page.width - 32
        y: page.atTop ? 8 : page.height - height - 8
        height: bareRow.implicitHeight + 24
        radius: 8
        color: page.colors.background
        opacity: visible ? 1 : 0
        Behavior on opacity { NumberAnimation { duration: 1000; easing.type: Easing.OutCirc } }
        RowLayout {
            id: bareRow
            anchors.fill: parent
            anchors.margins: 12
            Text {
                Layout.fillWidth: true
                text: page.message
                textFormat: Text.PlainText
                wrapMode: Text.Wrap
                color: page.colors.content
                font.pixelSize: Theme.text.bodyMedium
            }
            Button {
                visible: page.withAction
                flat: true
                text: "ACTION"
                onClicked: bare.visible = false
            }
        }
        Timer { id: bareTimer; interval: 2000; onTriggered: bare.visible = false }
    }
}
