import QtQuick
import QtQuick.Controls
import Savorlark

// "全部" as rows: two columns of rows wider than 720, else one list held to 600 and centred.
Item {
    id: body

    required property RecipeListPageLogic logic
    property bool wide: false
    // Whether the page shows this body. Not its visibility, which it also loses while a page
    // covers the home page: the views keep their models, and so their scroll positions.
    property bool shown: true
    property real listContentWidth: width

    signal openRecipe(string uid)
    signal showMenu(var row, point windowPos)

    function animateTo(y) {
        const view = body.wide ? twoColumns : oneColumn
        toTop.target = view
        toTop.to = y
        toTop.restart()
    }
    NumberAnimation { id: toTop; property: "contentY"; duration: 150; easing.type: Easing.InOutQuad }

    HomeRowLook { id: rowLook }

    component Row: HomeRecipeRow {
        look: rowLook
        moreTakesTab: false
        onShowMenu: function(row, pos) { body.showMenu(row, pos) }
    }
    // A view's keys: Enter opens the current row, the menu key its menu.
    component Keyed: DesktopListKeys {
        onActivated: (index) => body.openRecipe(body.logic.model.uidAt(index))
        onMenuRequested: (index) => {
            const row = view.itemAtIndex(index)
            if (row)
                row.openMenu()
        }
    }

    GridView {
        id: twoColumns
        objectName: "allTwoColumns"
        anchors.fill: parent
        anchors.leftMargin: 4
        anchors.rightMargin: 4
        visible: body.wide
        clip: true
        model: body.shown && body.wide ? body.logic.model : null
        cellWidth: width / 2
        cellHeight: 103
        reuseItems: true
        activeFocusOnTab: true
        keyNavigationEnabled: true
        currentIndex: -1
        highlightMoveDuration: 0
        ScrollBar.vertical: ScrollBar { policy: ScrollBar.AlwaysOn; visible: size < 1 }
        Keys.onPressed: (event) => twoColumnKeys.handle(event)
        highlight: FocusRing { target: twoColumns; radius: 4 }
        Keyed {
            id: twoColumnKeys
            view: twoColumns
        }
        delegate: Row {
            required property int index
            width: GridView.view.cellWidth
            height: 103
            showType: RecipeRows.TagAndUpdate
            onOpenRecipe: function(uid) {
                twoColumns.currentIndex = index
                twoColumns.forceActiveFocus()
                body.openRecipe(uid)
            }
        }
    }
    ListView {
        id: oneColumn
        objectName: "recipeList"
        anchors.top: parent.top
        anchors.bottom: parent.bottom
        anchors.horizontalCenter: parent.horizontalCenter
        width: Math.min(parent.width, 600)
        visible: !body.wide
        clip: true
        model: body.shown && !body.wide ? body.logic.model : null
        reuseItems: true
        activeFocusOnTab: true
        keyNavigationEnabled: true
        currentIndex: -1
        highlightMoveDuration: 0
        ScrollBar.vertical: ScrollBar {
            objectName: "recipeListScrollBar"
            // Always there while the content is longer than the view, as desktop lists are.
            policy: ScrollBar.AlwaysOn
            visible: size < 1
        }
        Keys.onPressed: (event) => listKeys.handle(event)
        // The keyboard's place, shown only while the list has the keyboard.
        highlight: FocusRing { target: oneColumn; radius: 4 }
        Keyed {
            id: listKeys
            view: oneColumn
        }
        delegate: Row {
            required property int index
            width: ListView.view.width
            height: 103
            showType: RecipeRows.TagAndUpdate
            onOpenRecipe: function(uid) {
                oneColumn.currentIndex = index
                oneColumn.forceActiveFocus()
                body.openRecipe(uid)
            }
        }
    }
}
