import QtQuick
import QtQuick.Controls
import QtQuick.Layouts
import Savorlark

// The plan card's settings: how many days it shows (a wheel in a sheet) and how it shows
// recipes; each change is stored and the card follows at once.
Page {
    id: page
    // Given by the navigator when opened as a named route.
    property string routeName
    property var routeArguments: ({})
    objectName: "setPlanCardPager"
    property alias logic: logic
    background: Rectangle { color: Theme.colors.surface }

    SetPlanCardLogic {
        id: logic
        ports: ShellPorts
        refreshHub: RefreshHub
    }

    header: MyAppBar {
        title: qsTrId("编辑计划卡片")
        onBack: Navigator.back()
    }

    DesktopLimitSizePager {
        anchors.fill: parent
        Column {
            anchors.fill: parent
            ItemDelegate {
                objectName: "dayCountRow"
                width: parent.width
                height: 60
                onClicked: picker.open()
                contentItem: RowLayout {
                    Label {
                        Layout.fillWidth: true
                        text: qsTrId("计划最多显示天数")
                        font.pixelSize: Theme.text.bodyLarge
                        color: Theme.colors.onSurface
                    }
                    Label {
                        objectName: "dayCountLabel"
                        text: logic.indexLabel
                        font.pixelSize: Theme.text.bodyLarge
                        color: Theme.colors.onSurfaceVariant
                    }
                }
            }
            CommonDivider { width: parent.width; height: 1; indent: 16; endIndent: 16 }
            Item {
                width: parent.width
                height: 60
                RowLayout {
                    x: 16
                    width: parent.width - 32
                    height: parent.height
                    Label {
                        Layout.fillWidth: true
                        text: qsTrId("菜谱显示方式")
                        font.pixelSize: Theme.text.bodyLarge
                        color: Theme.colors.onSurface
                    }
                    ComboBox {
                        objectName: "showTypeBox"
                        model: [qsTrId("文字"), qsTrId("图片")]
                        currentIndex: logic.type
                        onActivated: function(index) { logic.type = index }
                    }
                }
            }
            CommonDivider { width: parent.width; height: 1; indent: 16; endIndent: 16 }
        }
    }

    // The day-count wheel: every change of selection is stored at once.
    Popup {
        id: picker
        objectName: "dayCountPicker"
        parent: Overlay.overlay
        x: parent ? (parent.width - width) / 2 : 0
        y: parent ? parent.height - height : 0
        width: parent ? Math.min(parent.width, 600) : 360
        height: 200
        modal: true
        background: Rectangle { color: Theme.styles.surface2; radius: 12 }
        Tumbler {
            id: wheel
            objectName: "dayCountTumbler"
            anchors.centerIn: parent
            height: 180
            model: logic.labels
            currentIndex: logic.index
            visibleItemCount: 3
            onCurrentIndexChanged: if (picker.opened && currentIndex !== logic.index) logic.index = currentIndex
            delegate: Label {
                required property string modelData
                required property int index
                text: modelData
                horizontalAlignment: Text.AlignHCenter
                verticalAlignment: Text.AlignVCenter
                font.pixelSize: Theme.text.titleLarge
                color: Theme.colors.onSurface
                opacity: 1.0 - Math.abs(Tumbler.displacement) / 2
            }
        }
        ToolButton {
            objectName: "closePicker"
            ToolTip.visible: hovered
            ToolTip.delay: 600
            ToolTip.text: qsTrId("关闭")
            anchors.top: parent.top
            anchors.right: parent.right
            contentItem: AppSymbolIcon { symbol: 0xE5CD; size: 24 }
            onClicked: picker.close()
        }
    }
}
