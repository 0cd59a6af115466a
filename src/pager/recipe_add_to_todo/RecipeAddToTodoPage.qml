import QtQuick
import QtQuick.Controls
import QtQuick.Layouts
import Savorlark

// "计划添加到采购": the recipes planned for today and later, by day and meal time, ticked
// whole (header, check box, long press or right click) or line by line, then put on the
// shopping list.
Page {
    id: page
    objectName: "recipeAddToTodoPage"
    property string routeName
    property var routeArguments: ({})
    property alias logic: logic
    background: Rectangle { color: Theme.colors.surface }
    focus: true
    Keys.onEscapePressed: Navigator.back()

    RecipeAddToTodoLogic {
        id: logic
        plans: Session.plans
        recipes: Session.recipes
        shopping: Session.shopping
        dialogs: DialogKit
        navigator: Navigator
        telemetry: Telemetry
        width: Math.min(600, page.width) - 32
    }
    Component.onCompleted: logic.loadDate()

    header: MyAppBar {
        title: qsTrId("计划添加到采购")
        onBack: Navigator.back()
    }

    PagerStateWidget {
        anchors.fill: parent
        state: logic.pagerState
        errorWidget: Component {
            MyErrorWidget {
                message: qsTrId("加载错误")
                buttons: [{ text: qsTrId("重试"), onTap: function() { logic.loadDate() } }]
            }
        }
        content: Component {
            ListView {
                id: list
                objectName: "recipeAddToTodoList"
                clip: true
                model: logic.model
                boundsBehavior: Flickable.StopAtBounds
                ScrollBar.vertical: ScrollBar {}
                bottomMargin: 16
                readonly property real bodyWidth: Math.min(600, width) - 32
                delegate: RecipeAddToTodoCard {
                    x: (list.width - width) / 2
                    width: list.bodyWidth
                    logic: page.logic
                }
                Label {
                    objectName: "recipeAddToTodoEmpty"
                    anchors.centerIn: parent
                    visible: list.count === 0
                    text: qsTrId("没数据")
                    color: Theme.colors.onSurfaceVariant
                }
            }
        }
    }

    footer: MyBottomAppBar {
        RowLayout {
            anchors.fill: parent
            anchors.leftMargin: 14
            anchors.rightMargin: 14
            spacing: 12
            AppButton {
                objectName: "recipeAddToTodoCheck"
                Layout.fillWidth: true
                // Inside the bar with room above and below, so the outline is whole.
                Layout.preferredHeight: 40
                text: qsTrId("查看")
                buttonStyle: Theme.buttons.outlineButtonStyle
                onClicked: logic.checkTodo()
            }
            AppButton {
                objectName: "recipeAddToTodoAdd"
                Layout.fillWidth: true
                Layout.preferredHeight: 40
                text: qsTrId("加入采购") + "(" + logic.chosenCount + ")"
                enabled: logic.chosenCount > 0
                buttonStyle: Theme.buttons.activityButtonStyle
                onClicked: if (logic.addToTodo()) Navigator.back()
            }
        }
    }
}
