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
    property RecipeController recipes: Session.recipes
    property alias logic: logic
    signal openRecipe(string uid)
    onOpenRecipe: function(uid) { logic.openRecipe(uid) }
    background: Rectangle { color: Theme.colors.surface }

    TodoRecipePagerLogic {
        id: logic
        ports: ShellPorts
        recipes: page.recipes
    }
    Component.onCompleted: logic.reload()
    HomeCardRowLook { id: rowLook }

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
            activeFocusOnTab: true
            ScrollBar.vertical: ScrollBar {
                policy: ScrollBar.AlwaysOn
                visible: size < 1
            }
            Keys.onPressed: (event) => listKeys.handle(event)
            keyNavigationEnabled: true
            currentIndex: -1
            highlightMoveDuration: 0
            // Above the rows: each row is an opaque picture.
            highlight: FocusRing { target: list; radius: 12 }
            DesktopListKeys {
                id: listKeys
                view: list
                onActivated: (index) => page.openRecipe(logic.model.get(index, "uid"))
            }
            // A star taken off reloads the rows: the list stays where it was.
            function unstarKeepingPlace(uid) {
                const y = list.contentY
                logic.unstar(uid)
                list.forceLayout()
                list.contentY = Math.max(list.originY, Math.min(y, list.originY + list.contentHeight - list.height))
            }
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
                    objectName: "todoRecipeItem"
                    look: rowLook
                    width: item.width
                    uid: item.uid
                    name: item.name
                    cover: item.cover
                    subtitle: item.subtitle
                    onClicked: page.openRecipe(item.uid)
                    trailing: ToolButton {
                        objectName: "unstar"
                        ToolTip.visible: hovered
                        ToolTip.delay: 600
                        ToolTip.text: qsTrId("移除星标")
                        contentItem: AppSymbolIcon { symbol: 0xE5CD; size: 24 * Theme.textScale }
                        onClicked: list.unstarKeepingPlace(item.uid)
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
