import QtQuick
import QtQuick.Controls
import QtQuick.Layouts
import Savorlark

// The shopping card's settings: by ingredient or by recipe.
Page {
    id: page
    // Given by the navigator when opened as a named route.
    property string routeName
    property var routeArguments: ({})
    objectName: "setTodoCardPager"
    property BuyTodoController buyTodo: Session.shopping
    property alias logic: logic
    background: Rectangle { color: Theme.colors.surface }

    SetTodoCardLogic {
        id: logic
        ports: ShellPorts
        buyTodo: page.buyTodo
    }

    header: MyAppBar {
        title: qsTrId("采购清单卡片")
        onBack: Navigator.back()
    }

    DesktopLimitSizePager {
        anchors.fill: parent
        Item {
            width: parent.width
            height: 60
            RowLayout {
                x: 16
                width: parent.width - 32
                height: parent.height
                Label {
                    text: qsTrId("列表样式")
                    font.pixelSize: Theme.text.bodyLarge
                    color: Theme.colors.onSurface
                }
                ToolButton {
                    objectName: "styleHelp"
                    ToolTip.visible: hovered
                    ToolTip.delay: 600
                    ToolTip.text: qsTrId("使用说明")
                    contentItem: AppSymbolIcon { symbol: 0xE887; size: Theme.icon.size18 }
                    onClicked: logic.openGuide()
                }
                Item { Layout.fillWidth: true }
                ComboBox {
                    objectName: "styleBox"
                    model: [qsTrId("食材"), qsTrId("recipe")]
                    currentIndex: logic.isTypeFood ? 0 : 1
                    onActivated: function(index) { logic.choose(index === 0) }
                }
            }
        }
    }
}
