import QtQuick
import QtQuick.Controls
import QtQuick.Layouts
import Savorlark

// The recipe list: a filter field over the session's recipes. Layout and bindings only; the
// state is RecipeListLogic's, which follows the recipe holder itself.
Page {
    id: page

    signal openRecipe(string uid)

    property alias logic: logic

    function jumpToTop() { list.positionViewAtBeginning() }

    RecipeListLogic {
        id: logic
        recipes: Session.recipes
    }

    // The search field, clear of the window edges.
    header: Item {
        implicitHeight: filterField.implicitHeight + 16
        TextField {
            id: filterField
            objectName: "filterField"
            anchors.fill: parent
            anchors.leftMargin: 16
            anchors.rightMargin: 16
            anchors.topMargin: 8
            anchors.bottomMargin: 8
            placeholderText: qsTrId("搜索菜谱")
            onTextChanged: logic.filterText = text
        }
    }

    ListView {
        id: list
        objectName: "recipeList"
        anchors.fill: parent
        clip: true
        model: logic.model
        activeFocusOnTab: true
        keyNavigationEnabled: true
        currentIndex: -1
        ScrollBar.vertical: ScrollBar {
            objectName: "recipeListScrollBar"
            // Always there while the content is longer than the view, as desktop lists are.
            policy: ScrollBar.AlwaysOn
            visible: size < 1
        }
        Keys.onPressed: (event) => listKeys.handle(event)
        highlightMoveDuration: 0
        // The keyboard's place, shown only while the list has the keyboard.
        highlight: Rectangle {
            objectName: "recipeListFocus"
            visible: list.activeFocus
            color: "transparent"
            border.width: 2
            border.color: Theme.colors.primary
            radius: 4
        }
        DesktopListKeys {
            id: listKeys
            view: list
            onActivated: (index) => page.openRecipe(logic.model.uidAt(index))
        }
        delegate: ItemDelegate {
            id: row
            required property int index
            required property string uid
            required property string name
            required property bool starred
            width: ListView.view.width
            focusPolicy: Qt.NoFocus
            // The row's own click would answer any button: the handlers tell them apart. A
            // left tap opens the recipe; a long press or a right click opens its menu.
            function showMenu(x, y) {
                recipeMenu.showRow({ recipeId: row.uid, recipeNameShow: row.name, isStarred: row.starred },
                                   row.mapToItem(null, x, y))
            }
            TapHandler {
                acceptedButtons: Qt.LeftButton
                onTapped: {
                    list.currentIndex = row.index
                    list.forceActiveFocus()
                    page.openRecipe(row.uid)
                }
                onLongPressed: row.showMenu(point.position.x, point.position.y)
            }
            TapHandler {
                acceptedButtons: Qt.RightButton
                onTapped: (point) => row.showMenu(point.position.x, point.position.y)
            }
            contentItem: RowLayout {
                Label {
                    Layout.fillWidth: true
                    text: row.name
                    textFormat: Text.PlainText
                    elide: Text.ElideRight
                }
                Label {
                    visible: row.starred
                    text: "★"
                }
            }
        }
    }

    RecipeContextMenu {
        id: recipeMenu
    }

    Label {
        objectName: "emptyHint"
        anchors.centerIn: parent
        visible: logic.isEmpty || logic.isFilteredEmpty
        text: logic.isEmpty ? qsTrId("还没有菜谱") : qsTrId("没有匹配的菜谱")
    }
}
