import QtQuick
import QtQuick.Controls
import QtQuick.Layouts
import Savorlark

// The home recipe list: every recipe ("全部") or one section per tag, as rows or cards, under
// a tag bar that follows the scrolled sections. Layout and bindings only; the state is
// RecipeListPageLogic's, which follows the holders itself.
Page {
    id: page

    signal openRecipe(string uid)
    signal addRecipe()
    // "添加分类" of the no-tag view: the tag management page on its "详情" tab; the lists are
    // taken again once it closes.
    signal openTagPage(int tab)
    property int tagPageRoute: -1
    onOpenTagPage: function(tab) {
        tagPageRoute = Navigator.openPage(Qt.resolvedUrl("../tag/TagPage.qml"), { tab: tab })
    }
    Connections {
        target: Navigator
        function onRouteFinished(routeId, result) {
            if (routeId === page.tagPageRoute) {
                page.tagPageRoute = -1
                logic.refresh()
            }
        }
    }

    property alias logic: logic
    readonly property real windowWidth: Window.window ? Window.window.width : width
    // Wider than 720: the two-column "全部" list and no floating button.
    readonly property bool wide: windowWidth > 720
    // The width the list's content gets: the window, less the navigation rail above 800, less 4 a side.
    readonly property real listContentWidth: windowWidth - (windowWidth > 800 ? 90 : 0) - 8

    function jumpToTop() {
        for (const view of [allList, allGrid, tagList, tagGrid])
            if (view.visible)
                view.animateTo(0)
    }

    RecipeListPageLogic {
        id: logic
        recipes: Session.recipes
        tags: Session.tags
        Component.onCompleted: initOk()
        onScrollToSectionRequested: function(section) {
            const view = logic.gridLayout ? tagGrid : tagList
            Qt.callLater(function() { view.scrollToSection(section) })
        }
        onBarScrollRequested: function(chip) { tagBar.showChip(chip) }
    }

    // The tag picker in its home form: the chosen tag is shown here.
    TagSelectPop {
        id: tagPicker
        tags: Session.tags
        recipes: Session.recipes
        dialogs: DialogKit
        onHomeTagChosen: function(uid) { logic.onTagClick(uid, true) }
    }
    function openTagPicker() {
        tagPicker.showForHome(logic.contentType === RecipeListPageLogic.Tag ? logic.selectedTagUid : "")
    }

    background: Rectangle { color: Theme.styles.surface1 }

    RecipeContextMenu {
        id: recipeMenu
    }

    // The tag menu: a long press or right click on a chip.
    TagMenu {
        id: tagMenu
        tags: Session.tags
        dialogs: Session.tagDialogs
        recipes: Session.recipes
    }

    PagerLoading {
        objectName: "listLoading"
        anchors.fill: parent
        visible: logic.loadState === 0
    }
    MyErrorWidget {
        objectName: "listError"
        anchors.fill: parent
        visible: logic.loadState === 2
    }

    ColumnLayout {
        anchors.fill: parent
        spacing: 0
        visible: logic.loadState === 1

        HomeShowTagBar {
            id: tagBar
            objectName: "tagBar"
            Layout.fillWidth: true
            Layout.preferredHeight: 44
            visible: logic.hasTags
            logic: logic
            onTagLongClicked: function(uid, pos) { tagMenu.showTag(uid, pos) }
            onExpand: page.openTagPicker()
        }

        Item {
            Layout.fillWidth: true
            Layout.fillHeight: true

            readonly property bool showAll: logic.contentType === RecipeListPageLogic.All
            readonly property bool showTag: logic.contentType === RecipeListPageLogic.Tag

            MyErrorWidget {
                objectName: "noRecipeView"
                anchors.fill: parent
                visible: parent.showAll && logic.isEmpty
                picture: Component { ErrorImage { kind: 2 } }
                message: qsTrId("你还没有菜谱哦，先创建一个菜谱吧～")
                buttons: [{ text: qsTrId("新建菜谱"), icon: 0xE145, onTap: function() { page.addRecipe() } }]
            }
            MyErrorWidget {
                objectName: "noTagView"
                anchors.fill: parent
                visible: parent.showTag && logic.noTaggedRecipe
                picture: Component { ErrorImage { kind: 2 } }
                message: qsTrId("你菜谱还没有任何分类哦")
                buttons: [{ text: qsTrId("添加分类"), icon: 0xE145, onTap: function() { page.openTagPage(1) } }]
            }

            // "全部" as rows: two columns wider than 720, else one list held to 600.
            HomeAllRecipeList {
                id: allList
                objectName: "allList"
                anchors.fill: parent
                shown: parent.showAll && !logic.isEmpty && !logic.gridLayout
                visible: shown
                logic: logic
                wide: page.wide
                listContentWidth: page.listContentWidth
                onOpenRecipe: function(uid) { page.openRecipe(uid) }
                onShowMenu: function(row, pos) { recipeMenu.showRow(row, pos) }
            }
            // "全部" as cards, with its own scroll view.
            RecipeGridList {
                id: allGrid
                objectName: "allGrid"
                function animateTo(y) { allGridTop.to = y; allGridTop.restart() }
                NumberAnimation { id: allGridTop; target: allGrid; property: "contentY"; duration: 150; easing.type: Easing.InOutQuad }
                anchors.fill: parent
                anchors.leftMargin: 4
                anchors.rightMargin: 4
                // The grid lies straight on the page's ground.
                ground: page.background ? page.background.color : "transparent"
                // By what the page shows, not by visibility, which a covering page takes away.
                readonly property bool shown: parent.showAll && !logic.isEmpty && logic.gridLayout
                visible: shown
                model: shown ? logic.model : null
                itemWidth: logic.homeGridRecipeSize > 1 ? logic.homeGridRecipeSize
                                                       : logic.gridItemWidth(page.listContentWidth, page.windowWidth)
                onRecipeClicked: function(uid) { page.openRecipe(uid) }
            }
            // The tag sections as rows.
            HomeTagRecipeList {
                id: tagList
                objectName: "tagList"
                anchors.fill: parent
                shown: parent.showTag && !logic.noTaggedRecipe && !logic.gridLayout
                visible: shown
                logic: logic
                onOpenRecipe: function(uid) { page.openRecipe(uid) }
                onShowMenu: function(row, pos) { recipeMenu.showRow(row, pos) }
            }
            // The tag sections as cards.
            HomeTagRecipeGrid {
                id: tagGrid
                objectName: "tagGrid"
                anchors.fill: parent
                shown: parent.showTag && !logic.noTaggedRecipe && logic.gridLayout
                visible: shown
                logic: logic
                listContentWidth: page.listContentWidth
                onOpenRecipe: function(uid) { page.openRecipe(uid) }
            }
        }
    }

    // The tag picker's floating button, on narrow windows with tags.
    RoundButton {
        objectName: "tagFab"
        ToolTip.visible: hovered
        ToolTip.delay: 600
        ToolTip.text: qsTrId("分类")
        visible: logic.loadState === 1 && !page.wide && logic.hasTags
        anchors.right: parent.right
        anchors.bottom: parent.bottom
        anchors.margins: 16
        width: 48
        height: 48
        radius: 12
        onClicked: page.openTagPicker()
        contentItem: AppSymbolIcon {
            symbol: 0xE892
            size: 24 * Theme.textScale
            color: Theme.colors.onPrimaryContainer
        }
        background: Rectangle {
            radius: 12
            color: Theme.colors.primaryContainer
        }
    }
}
