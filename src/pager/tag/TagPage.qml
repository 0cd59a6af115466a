import QtQuick
import QtQuick.Controls
import QtQuick.Layouts
import Savorlark

// The tag management page: "分类" (the tree, with adding, a delete mode and a rename mode, and
// the sort page) and "详情" (recipes by tag). Leaving it asks for one automatic sync.
Page {
    id: page
    objectName: "tagPage"

    // The tab to open on: 0 "分类", 1 "详情".
    property int tab: 0
    property alias logic: logic
    property alias recipeList: recipeList

    TagLogic {
        id: logic
        user: Session.user
        Component.onCompleted: currentTab = page.tab
    }
    TagRecipeListLogic {
        id: recipeList
        recipes: Session.recipes
        tags: Session.tags
        navigator: Navigator
        dialogs: DialogKit
        Component.onCompleted: onAllClick()
    }
    TagMenu {
        id: tagMenu
        tags: Session.tags
        dialogs: Session.tagDialogs
        recipes: Session.recipes
    }
    TagTreeGroups {
        id: tree
        tags: Session.tags
    }

    // A tap on a tag of the tree, by mode.
    function tagTapped(uid) {
        const mode = logic.onTagClick()
        if (mode === TagLogic.Rename)
            tagMenu.showRenameDialog(uid)
        else if (mode === TagLogic.Del)
            tagMenu.showDelTagDialog(uid)
        else {
            recipeList.onTagClick(uid)
            Qt.callLater(function() { detail.bar.scrollToTag(uid) })
        }
    }
    function openAddRecipes() {
        if (recipeList.contentType !== TagRecipeListLogic.Tag)
            return
        Navigator.openPage(Qt.resolvedUrl("TagAddRecipeListPage.qml"),
                           { logic: recipeList, tagUid: recipeList.chosenTagUid, tagName: recipeList.chosenTagName })
    }

    header: MyAppBar {
        showBack: Navigator.depth > 1
        onBack: Navigator.back()
        trailing: Row {
            ToolButton {
                objectName: "tagPageAdd"
                ToolTip.visible: hovered
                ToolTip.delay: 600
                ToolTip.text: qsTrId("添加")
                visible: logic.currentTab === 0 ? logic.mode === TagLogic.Common
                                                : recipeList.contentType === TagRecipeListLogic.Tag
                onClicked: logic.currentTab === 0 ? tagMenu.onAddTagClick() : page.openAddRecipes()
                contentItem: AppSymbolIcon { symbol: 0xE145; size: 24 * Theme.textScale; color: Theme.colors.onSurface }
            }
            ToolButton {
                objectName: "tagPageDone"
                ToolTip.visible: hovered
                ToolTip.delay: 600
                ToolTip.text: qsTrId("完成")
                visible: logic.currentTab === 0 && logic.mode !== TagLogic.Common
                onClicked: logic.onEditClick()
                contentItem: AppSymbolIcon { symbol: 0xE5CA; size: 24 * Theme.textScale; color: Theme.colors.onSurface }
            }
            ToolButton {
                objectName: "tagPageMore"
                ToolTip.visible: hovered
                ToolTip.delay: 600
                ToolTip.text: qsTrId("更多")
                visible: logic.currentTab === 0
                onClicked: moreMenu.popup()
                contentItem: AppSymbolIcon { symbol: 0xE5D4; size: 24 * Theme.textScale; color: Theme.colors.onSurface }
                AppMenu {
                    id: moreMenu
                    MenuItem { height: 48; text: qsTrId("编辑"); onTriggered: logic.onEditClick() }
                    MenuItem { height: 48; text: qsTrId("排序"); onTriggered: tagMenu.openSort() }
                }
            }
        }
        TabBar {
            objectName: "tagPageTabs"
            anchors.centerIn: parent
            width: Math.min(implicitWidth, parent.width - 200)
            currentIndex: logic.currentTab
            onCurrentIndexChanged: logic.currentTab = currentIndex
            TabButton { text: qsTrId("分类"); width: implicitWidth }
            TabButton { text: qsTrId("详情"); width: implicitWidth }
        }
    }

    // A swipe half-way to the other tab switches the app bar's actions at once; the view is
    // left where the finger has it.
    FastSwitchTabHelp {
        id: switchHelp
        onSwitched: function(index) {
            page.followingSwipe = true
            logic.currentTab = index
            page.followingSwipe = false
        }
    }
    property bool followingSwipe: false
    Connections {
        target: logic
        function onCurrentTabChanged() {
            if (!page.followingSwipe && swipe.currentIndex !== logic.currentTab) {
                switchHelp.controllerChanged(logic.currentTab, true)
                swipe.currentIndex = logic.currentTab
            }
        }
    }
    Connections {
        target: swipe.contentItem
        function onContentXChanged() {
            if (swipe.width > 0)
                switchHelp.animationTick(swipe.contentItem.contentX / swipe.width)
        }
        function onMovementEnded() {
            switchHelp.controllerChanged(swipe.currentIndex, false)
            logic.currentTab = swipe.currentIndex
        }
    }

    SwipeView {
        id: swipe
        anchors.fill: parent
        clip: true
        Component.onCompleted: {
            currentIndex = logic.currentTab
            switchHelp.controllerChanged(logic.currentTab, false)
        }

        // "分类".
        Item {
            DesktopLimitSizePager {
                anchors.fill: parent
                ColumnLayout {
                    width: parent.width
                    height: parent.height
                    spacing: 0
                    Item {
                        Layout.fillWidth: true
                        Layout.fillHeight: true
                        MyErrorWidget {
                            anchors.fill: parent
                            visible: Session.tags && Session.tags.pagerState === 2
                        }
                        PagerLoading {
                            anchors.fill: parent
                            visible: !Session.tags || Session.tags.pagerState === 0
                        }
                        TagNullTipWidget {
                            objectName: "tagPageEmpty"
                            anchors.fill: parent
                            visible: Session.tags && Session.tags.pagerState === 1 && tree.count === 0
                            onAddRecommend: tagMenu.addRecommended()
                            onAddTag: tagMenu.onAddTagClick()
                        }
                        Flickable {
                            id: treeView
                            objectName: "tagTreeView"
                            anchors.fill: parent
                            visible: Session.tags && Session.tags.pagerState === 1 && tree.count > 0
                            clip: true
                            // Scrolls even when short, so pulling down always refreshes.
                            contentHeight: Math.max(height + 1, treeColumn.implicitHeight)
                            boundsBehavior: Flickable.DragOverBounds
                            onDragEnded: if (contentY < -64) {
                                Session.tags.load()
                                Session.recipes.load()
                            }
                            Column {
                                id: treeColumn
                                width: parent.width
                                Text {
                                    objectName: "tagListTip"
                                    visible: logic.tagListTip !== ""
                                    width: parent.width
                                    padding: 8
                                    wrapMode: Text.Wrap
                                    text: logic.tagListTip
                                    textFormat: Text.PlainText
                                    color: Theme.colors.onSurfaceVariant
                                    font.pixelSize: Theme.text.bodySmall
                                }
                                CommonDivider { width: parent.width; visible: logic.tagListTip !== "" }
                                TagGroupsView {
                                    objectName: "tagTree"
                                    width: parent.width
                                    height: contentHeight + 8
                                    interactive: false
                                    model: tree
                                    onTagClicked: function(uid) { page.tagTapped(uid) }
                                    onTagLongClicked: function(uid, pos) { tagMenu.showTag(uid, pos) }
                                }
                                Item { width: 1; height: 24 }
                            }
                        }
                    }
                    // The edit-mode bar.
                    RowLayout {
                        objectName: "editModeBar"
                        Layout.fillWidth: true
                        Layout.preferredHeight: 56
                        visible: logic.mode !== TagLogic.Common && tree.count > 0
                        Text {
                            Layout.leftMargin: 16
                            text: qsTrId("编辑")
                            textFormat: Text.PlainText
                            color: Theme.colors.onSurface
                            font.pixelSize: Theme.text.titleMedium
                        }
                        TabBar {
                            Layout.fillWidth: true
                            currentIndex: logic.mode === TagLogic.Rename ? 1 : 0
                            TabButton { text: qsTrId("删除"); onClicked: logic.onTabCallback(0) }
                            TabButton { text: qsTrId("重命名"); onClicked: logic.onTabCallback(1) }
                        }
                    }
                }
            }
        }
        // "详情".
        TagRecipeListPage {
            id: detail
            logic: recipeList
            tagMenu: tagMenu
        }
    }
}
