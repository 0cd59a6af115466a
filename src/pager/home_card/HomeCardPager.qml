import QtQuick
import QtQuick.Controls
import QtQuick.Layouts
import Savorlark

// The home page's cards sub-tab: one flat, lazily built list of card rows (a card of
// thousands of recipes scrolls like a short one) under a pull-to-refresh header. The holders
// are the session's unless the page is given others.
Item {
    id: page

    property RecipeController recipes: Session.recipes
    property TagController tags: Session.tags
    property PlanController plans: Session.plans
    property BuyTodoController buyTodo: Session.shopping
    property alias logic: pagerLogic
    property alias listView: list
    // Pulled past this distance, a release starts the refresh.
    readonly property real pullThreshold: 64

    signal openRecipe(string uid)
    signal openPlanList(bool edit)
    signal addPlan(string uid, string name)
    signal addInputPlan()
    signal openGuide()
    // The plan card: a planned recipe, a note, and a note's pictures from index.
    signal openPlanRecipe(string uid, string mealTimeName)
    signal openPlanNote(string uid)
    signal openGallery(var images, int index)

    CardPagerLogic {
        id: pagerLogic
        ports: ShellPorts
        refreshHub: RefreshHub
        recipes: page.recipes
        tags: page.tags
        plans: page.plans
        buyTodo: page.buyTodo
        onJumpToTopRequested: toTop.restart()
        onRefreshFailed: function(message) { DialogKit.showSnackBar(message) }
    }

    Component.onCompleted: pagerLogic.start()
    // Texts built in C++ are read again when the language changes; QML's own follow by themselves.
    Connections {
        target: Translation
        function onLanguageChanged() { pagerLogic.rebuild() }
    }

    // The shopping card's rows and actions.
    BuyTodoCardLogic {
        id: buyCard
        shopping: page.buyTodo
        pantry: Session.pantry
        kit: DialogKit
        ports: ShellPorts
    }
    BuyTodoGroupMenu {
        id: buyGroupMenu
        logic: buyCard
    }

    NumberAnimation {
        id: toTop
        target: list
        property: "contentY"
        to: list.originY
        duration: 150
        easing.type: Easing.OutCubic
    }

    // The header above the list: the pull phases, then the processing and done texts.
    Item {
        id: pullHeader
        objectName: "pullHeader"
        // How far the list is pulled past its top: the view's own overshoot, which does not
        // depend on how well the view has estimated the height of rows not yet made.
        readonly property real pull: Math.max(0, -list.verticalOvershoot)
        readonly property bool armed: pull >= page.pullThreshold
        property bool showDone: false
        readonly property string phaseText: pagerLogic.refreshing ? qsTrId("正在同步数据中")
                                            : showDone ? qsTrId("完成同步")
                                            : armed ? qsTrId("松手同步数据")
                                            : qsTrId("继续下拉立即同步:") + pagerLogic.lastSyncText
        width: page.width
        height: 56
        y: Math.min(0, -height + pull + list.topMargin)
        visible: pull > 0 || pagerLogic.refreshing || showDone
        z: 1
        Column {
            anchors.centerIn: parent
            spacing: 2
            Row {
                anchors.horizontalCenter: parent.horizontalCenter
                spacing: 8
                BusyIndicator {
                    visible: pagerLogic.refreshing
                    running: visible
                    width: 20
                    height: 20
                }
                Label {
                    objectName: "pullPhase"
                    text: pullHeader.phaseText
                    textFormat: Text.PlainText
                    font.pixelSize: Theme.text.bodyMedium
                    color: Theme.colors.onSurface
                }
            }
            Label {
                anchors.horizontalCenter: parent.horizontalCenter
                text: qsTrId("上次同步：") + pagerLogic.lastSyncText
                textFormat: Text.PlainText
                font.pixelSize: Theme.text.bodySmall
                color: Theme.colors.onSurfaceVariant
            }
        }
        Timer {
            id: doneTimer
            interval: 800
            onTriggered: pullHeader.showDone = false
        }
        Connections {
            target: pagerLogic
            function onRefreshingChanged() {
                if (!pagerLogic.refreshing) {
                    pullHeader.showDone = true
                    doneTimer.restart()
                    // The header's room goes: the cards move back up to the top.
                    list.returnToBounds()
                }
            }
        }
    }

    ListView {
        id: list
        objectName: "cardList"
        anchors.fill: parent
        clip: true
        model: pagerLogic.model
        topMargin: pagerLogic.refreshing ? pullHeader.height : 0
        boundsBehavior: Flickable.DragOverBounds
        reuseItems: true
        onDragEnded: if (pullHeader.armed && !pagerLogic.refreshing) pagerLogic.pullRefresh()
        ScrollBar.vertical: ScrollBar {
            objectName: "cardScrollBar"
            // Always there while the content is longer than the view, as desktop lists are.
            policy: ScrollBar.AlwaysOn
            visible: size < 1
        }
        activeFocusOnTab: true
        Keys.onPressed: (event) => listKeys.handle(event)
        DesktopListKeys {
            id: listKeys
            view: list
            scrollOnly: true
        }
        // A click on the cards gives them the keyboard.
        TapHandler {
            onTapped: list.forceActiveFocus()
        }

        delegate: Item {
            id: row
            required property int index
            required property string kind
            required property int cardType
            required property int item
            required property string title
            required property string uid
            required property string name
            required property string cover
            required property string subtitle
            required property bool starred
            required property string detail
            required property bool isDone
            required property string caption
            required property var entries
            required property var strip
            required property bool isFirst
            required property int count
            width: ListView.view ? ListView.view.width : 0
            height: loader.item ? loader.item.implicitHeight : 0

            Loader {
                id: loader
                width: row.width
                sourceComponent: {
                    switch (row.kind) {
                    case "gap": return gapRow
                    case "firstTip": return firstTipRow
                    case "update": return updateRow
                    case "recent": return recentCard
                    case "planHead": return planHead
                    case "planLoading": return planLoading
                    case "planEmpty": return emptyMiddle
                    case "planDay": return planDay
                    case "buyHead": return buyHead
                    case "buyRow": return buyRow
                    case "starHead": return starHead
                    case "starRow": return starRow
                    case "noTagHead": return noTagHead
                    case "noTagRow": return noTagRow
                    case "cardFoot": return cardFoot
                    default: return null
                    }
                }
            }

            Component {
                id: gapRow
                Item { implicitHeight: 8 }
            }
            Component {
                id: firstTipRow
                FirstTipCard {
                    logic: pagerLogic
                    onOpenGuide: page.openGuide()
                }
            }
            Component {
                id: updateRow
                UpdateCard { logic: pagerLogic.updateCard }
            }
            Component {
                id: emptyMiddle
                HomeSliverCard { part: "middle" }
            }
            Component {
                id: cardFoot
                HomeSliverCard { part: "bottom" }
            }
            Component {
                id: recentCard
                HomeSliverCard {
                    id: recent
                    objectName: "recentCard"
                    part: "whole"
                    readonly property real side: Theme.isBigScreenModel(page.width) ? 88 : 72
                    HomeSliverCardTitle { title: row.title }
                    Item {
                        width: recent.contentWidth
                        height: recent.side + 26 * Theme.textScale + 10 + 12
                        Label {
                            objectName: "recentEmptyHint"
                            anchors.centerIn: parent
                            visible: row.strip.length === 0
                            text: qsTrId("点击右上角「+」可以创建菜谱")
                            font.pixelSize: Theme.text.bodyMedium
                            color: Theme.colors.onSurfaceVariant
                        }
                        ListView {
                            objectName: "recentStrip"
                            x: 10
                            y: 12
                            width: parent.width - 20
                            height: parent.height - 12
                            orientation: ListView.Horizontal
                            clip: true
                            model: row.strip
                            delegate: Item {
                                id: cover
                                required property var modelData
                                width: recent.side + 12
                                height: recent.side + 26 * Theme.textScale
                                Item {
                                    x: 6
                                    width: recent.side
                                    height: recent.side
                                    Rectangle {
                                        anchors.fill: parent
                                        radius: 12
                                        visible: cover.modelData.cover.length === 0
                                        color: Theme.styles.imageClick
                                    }
                                    MyImageWidget {
                                        anchors.fill: parent
                                        visible: cover.modelData.cover.length > 0
                                        info: cover.modelData.cover.length > 0
                                              ? ImageInfos.userImage(cover.modelData.cover, recent.side, recent.side, 12)
                                              : undefined
                                    }
                                    RecipeStarBadge {
                                        anchors.top: parent.top
                                        anchors.right: parent.right
                                        anchors.margins: 6
                                        recipeId: cover.modelData.uid
                                        isStarred: cover.modelData.starred
                                        starLabel: qsTrId("星标")
                                        size: 22
                                    }
                                }
                                // The name uses the whole column and fades out at its end
                                // rather than giving room to an ellipsis.
                                Label {
                                    id: tileName
                                    objectName: "recentName"
                                    x: 6
                                    // On one baseline whichever font a name falls back to.
                                    y: recent.side + 4 + nameMetrics.ascent - baselineOffset
                                    width: cover.width - 6
                                    text: cover.modelData.name
                                    textFormat: Text.PlainText
                                    wrapMode: Text.NoWrap
                                    clip: true
                                    font.pixelSize: Theme.text.labelLarge
                                    color: Theme.colors.onSurfaceVariant
                                    FontMetrics {
                                        id: nameMetrics
                                        font: tileName.font
                                    }
                                    Rectangle {
                                        visible: tileName.implicitWidth > tileName.width
                                        anchors.right: parent.right
                                        width: 16
                                        height: parent.height
                                        gradient: Gradient {
                                            orientation: Gradient.Horizontal
                                            GradientStop { position: 0; color: "transparent" }
                                            GradientStop { position: 1; color: Theme.styles.surface1 }
                                        }
                                    }
                                }
                                TapHandler { onTapped: page.openRecipe(cover.modelData.uid) }
                                LongSecondaryGestureDetector {
                                    anchors.fill: parent
                                    onContextRequested: function(pos) {
                                        recentMenu.showRecent({ recipeId: cover.modelData.uid,
                                                                recipeNameShow: cover.modelData.name }, pos)
                                    }
                                }
                            }
                        }
                    }
                }
            }
            Component {
                id: planHead
                HomeSliverCard {
                    part: "top"
                    HomeSliverCardTitle {
                        title: row.title
                        trailing: [
                            AppButton {
                                objectName: "planAdd"
                                symbol: 0xE145
                                buttonStyle: Theme.buttons.cardButtonStyle
                                onClicked: page.addInputPlan()
                            },
                            AppButton {
                                id: planMenuButton
                                objectName: "planMenu"
                                symbol: row.count > 0 ? 0xE5D4 : 0xE5E1
                                buttonStyle: Theme.buttons.cardButtonStyle
                                onClicked: {
                                    if (row.count === 0) {
                                        page.openPlanList(false)
                                        return
                                    }
                                    planMenu.popupAt(planMenuButton.mapToItem(null, 0, 0))
                                }
                            }
                        ]
                    }
                }
            }
            Component {
                id: planLoading
                HomeSliverCard {
                    part: "middle"
                    Item {
                        objectName: "planLoading"
                        width: parent.width
                        height: 150
                        BusyIndicator {
                            anchors.centerIn: parent
                            width: 20
                            height: 20
                            running: true
                        }
                    }
                }
            }
            Component {
                id: planDay
                HomeSliverCard {
                    part: "middle"
                    PlanCardDay {
                        caption: row.caption
                        entries: row.entries
                        isFirst: row.isFirst
                        gridMode: pagerLogic.planShowType === 1
                        onRecipeClicked: function(recipe, head) { page.openPlanRecipe(recipe.uid, head.mealTimeName) }
                        onNoteClicked: function(note) { page.openPlanNote(note.uid) }
                        onPictureClicked: function(images, index) { page.openGallery(images, index) }
                        onRecipeContext: function(recipe, pos) {
                            planRecipeMenu.headText = recipe.name
                            planRecipeMenu.planUid = recipe.uid
                            planRecipeMenu.recipeId = recipe.recipeId
                            planRecipeMenu.labels = recipe.recipeId.length > 0 ? [qsTrId("加入采购"), qsTrId("删除")]
                                                                               : [qsTrId("删除")]
                            planRecipeMenu.popupAt(pos)
                        }
                        onNoteContext: function(note, pos) {
                            noteMenu.planUid = note.uid
                            noteMenu.popupAt(pos)
                        }
                    }
                }
            }
            Component {
                id: buyHead
                HomeSliverCard {
                    part: "top"
                    BuyTodoCardList { logic: buyCard }
                }
            }
            Component {
                id: buyRow
                HomeSliverCard {
                    part: "middle"
                    BuyTodoCardRow {
                        logic: buyCard
                        item: row.item
                        onGroupMenuRequested: function(position, pos) { buyGroupMenu.showFor(position, pos) }
                    }
                }
            }
            Component {
                id: starHead
                HomeSliverCard {
                    part: "top"
                    HomeSliverCardTitle {
                        title: row.title
                        trailing: AppButton {
                            objectName: "openTodoPager"
                            symbol: 0xE5E1
                            buttonStyle: Theme.buttons.cardButtonStyle
                            onClicked: Navigator.open("/todo_recipe")
                        }
                    }
                }
            }
            Component {
                id: starRow
                HomeSliverCard {
                    part: "middle"
                    HomeCardRecipeItem {
                        uid: row.uid
                        name: row.name
                        cover: row.cover
                        subtitle: row.subtitle
                        starred: row.starred
                        onClicked: page.openRecipe(row.uid)
                        onContextRequested: function(pos) {
                            starMenu.recipeId = row.uid
                            starMenu.headText = row.name
                            starMenu.popupAt(pos)
                        }
                        trailing: AppButton {
                            objectName: "addPlanButton"
                            buttonStyle: Theme.buttons.cardButtonStyle
                            contentItem: MyImageWidget { info: ImageInfos.svg("assets/add_plan.svg", 24, 24, Theme.colors.primary) }
                            onClicked: page.addPlan(row.uid, row.name)
                        }
                    }
                }
            }
            Component {
                id: noTagHead
                HomeSliverCard {
                    part: "top"
                    HomeSliverCardTitle { title: row.title }
                }
            }
            Component {
                id: noTagRow
                HomeSliverCard {
                    part: "middle"
                    HomeCardRecipeItem {
                        uid: row.uid
                        name: row.name
                        cover: row.cover
                        subtitle: row.subtitle
                        onClicked: page.openRecipe(row.uid)
                        trailing: AppButton {
                            objectName: "tagButton"
                            symbol: 0xE892
                            buttonStyle: Theme.buttons.cardButtonStyle
                            // The card stays while the recipe is filed; the tag picker edits its tags.
                            onClicked: {
                                pagerLogic.tagButtonClicked(row.uid)
                                tagPicker.selectRecipeTagOf(row.uid)
                            }
                        }
                    }
                }
            }
        }
    }

    // The keyboard's place: a ring round the cards while they have it.
    Rectangle {
        objectName: "cardFocus"
        anchors.fill: list
        visible: list.activeFocus
        color: "transparent"
        border.width: 2
        border.color: Theme.colors.primary
        radius: 4
        z: 2
    }

    // The tag picker of an untagged recipe; the card follows the holders once the links are written.
    TagSelectPop {
        id: tagPicker
        tags: page.tags
        recipes: page.recipes
        dialogs: DialogKit
    }

    FloatMenu {
        id: starMenu
        objectName: "starMenu"
        property string recipeId
        labels: [qsTrId("移除")]
        onTriggered: pagerLogic.removeStar(recipeId)
    }
    // The recently viewed card's menu, with the standard actions and the delete confirmation.
    RecipeContextMenu {
        id: recentMenu
        objectName: "recentMenu"
    }
    FloatMenu {
        id: planMenu
        labels: [qsTrId("编辑"), qsTrId("历史")]
        onTriggered: function(label) { page.openPlanList(label === qsTrId("编辑")) }
    }
    // A planned recipe's menu. Moving, sorting, renaming and records come with the plan pages.
    FloatMenu {
        id: planRecipeMenu
        property string planUid
        property string recipeId
        onTriggered: function(label) {
            if (label === qsTrId("删除"))
                pagerLogic.deletePlanEntry(planUid)
            else
                pagerLogic.addRecipeToBuyList(recipeId, headText)
        }
    }
    FloatMenu {
        id: noteMenu
        property string planUid
        headText: qsTrId("备注")
        labels: [qsTrId("删除")]
        onTriggered: pagerLogic.deletePlanEntry(planUid)
    }
}
