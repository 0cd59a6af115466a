import QtQuick
import QtQuick.Controls
import Savorlark

// All starred recipes; the close button takes a recipe's star away. Without any, the page
// is an error page with a way back.
Page {
    id: page
    // Given by the navigator when opened as a named route.
    property string routeName
    property var routeArguments: ({})
    objectName: "todoRecipePager"
    property QtObject recipes: null
    property alias logic: logic
    signal openRecipe(string uid)
    onOpenRecipe: function(uid) { logic.openRecipe(uid) }
    background: Rectangle { color: Theme.colors.surface }

    TodoRecipePagerLogic {
        id: logic
        recipes: page.recipes
    }
    Component.onCompleted: logic.reload()

    header: MyAppBar {
        visible: !logic.isEmpty
        title: qsTrId("星标菜谱")
        onBack: Navigator.back()
    }

    DesktopLimitSizePager {
        anchors.fill: parent
        visible: !logic.isEmpty
        ListView {
            id: list
            objectName: "todoList"
            anchors.fill: parent
            clip: true
            model: logic.model
            delegate: Item {
                id: item
                required property string uid
                required property string name
                required property string cover
                required property string subtitle
                width: ListView.view ? ListView.view.width : 0
                height: recipeItem.implicitHeight
                HomeCardRecipeItem {
                    id: recipeItem
                    width: item.width
                    uid: item.uid
                    name: item.name
                    cover: item.cover
                    subtitle: item.subtitle
                    onClicked: page.openRecipe(item.uid)
                    trailing: ToolButton {
                        objectName: "unstar"
                        contentItem: AppSymbolIcon { symbol: 0xE5CD; size: 24 * Theme.textScale }
                        onClicked: logic.unstar(item.uid)
                    }
                }
            }
        }
    }

    ErrorsScaffoldWidget {
        objectName: "todoEmpty"
        anchors.fill: parent
        visible: logic.isEmpty
        buttons: [{ text: qsTrId("返回"), onTap: function() { Navigator.back() } }]
    }
}
