import QtQuick
import QtQuick.Controls
import QtQuick.Layouts
import Qt.labs.qmlmodels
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
    // The rows leave the vertical scroll bar its room.
    readonly property real rowWidth: list.width - (cardScrollBar.visible ? cardScrollBar.width : 0)
    // Pulled past this distance, a release starts the refresh.
    readonly property real pullThreshold: 64

    signal openRecipe(string uid)
    signal openPlanList(bool edit)
    signal addPlan(string uid, string name)
    signal addInputPlan()
    signal openGuide()
    // The plan card: a planned recipe, and a note's pictures from index.
    signal openPlanRecipe(string uid, string mealTimeName)
    signal openGallery(var images, int index)

    CardPagerLogic {
        id: pagerLogic
        ports: ShellPorts
        refreshHub: RefreshHub
        telemetry: Telemetry
        syncs: SyncRequests
        links: Links
        recipes: page.recipes
        tags: page.tags
        plans: page.plans
        buyTodo: page.buyTodo
        onJumpToTopRequested: toTop.restart()
        onRefreshFailed: function(message) { DialogKit.showSnackBar(message) }
    }

    HomeCardRowLook { id: rowLook }

    // Each menu is made at its first use and kept: most visits to the cards open none.
    property var madeMenus: ({})
    function menu(name, component) {
        if (!madeMenus[name])
            madeMenus[name] = component.createObject(page)
        return madeMenus[name]
    }

    Component.onCompleted: pagerLogic.start()
    // Set once the window has taken the page's first frame to draw: the window announces
    // the frame on the main thread after its layout and before handing it over, so the flag
    // is set just after that, never inside the frame (a larger cache makes its rows at once).
    property bool pastFirstFrame: false
    function markPastFirstFrame() { pastFirstFrame = true }
    // The Tab stops under an item, in the order Tab visits them.
    function tabStopsIn(item) {
        const out = []
        const walk = function(i) {
            if (!i.visible || !i.enabled) return
            if (i.activeFocusOnTab) out.push(i)
            for (let k = 0; k < i.children.length; ++k) walk(i.children[k])
        }
        walk(item)
        return out
    }
    // The plan card's day of a list row, if it is one.
    function planDayIn(row) {
        if (!row) return null
        if (row.objectName === "planCardDay") return row
        for (let k = 0; k < row.children.length; ++k) {
            const found = planDayIn(row.children[k])
            if (found) return found
        }
        return null
    }
    // A removed entry's button had the keyboard: the focus goes on to the control that now
    // stands where it stood in the plan card (the stop-th of the day's row at rowIndex, when
    // that day is still there), else to the first of a later day, else back to the last
    // control before it (the card's menu button), not to the whole list.
    function focusPlanStopFrom(rowIndex, caption, stop) {
        list.forceLayout()
        for (let i = rowIndex; i < list.count; ++i) {
            if (!list.itemAtIndex(i)) list.positionViewAtIndex(i, ListView.Contain)
            const day = planDayIn(list.itemAtIndex(i))
            if (!day) break
            const stops = tabStopsIn(day)
            const from = i === rowIndex && day.caption === caption ? stop : 0
            if (from < stops.length) {
                stops[from].forceActiveFocus(Qt.TabFocusReason)
                return
            }
        }
        for (let i = Math.min(rowIndex, list.count) - 1; i >= 0; --i) {
            if (!list.itemAtIndex(i)) list.positionViewAtIndex(i, ListView.Contain)
            const row = list.itemAtIndex(i)
            const stops = row ? tabStopsIn(row) : []
            if (stops.length > 0) {
                stops[stops.length - 1].forceActiveFocus(Qt.BacktabFocusReason)
                return
            }
        }
    }
    Connections {
        target: page.Window.window
        enabled: !page.pastFirstFrame
        function onAfterAnimating() { Qt.callLater(page.markPastFirstFrame) }
    }
    // Texts built in C++ are read again when the language changes; QML's own follow by themselves.
    Connections {
        target: Translation
        function onLanguageChanged() { pagerLogic.rebuild() }
    }

    // The plan card's notes open the note editor, as the plan tab's do.
    RecipeMenuLogic {
        id: planNotes
        stamps: RecordStamps
        plans: page.plans
        navigator: Navigator
        dialogs: DialogKit
        syncs: SyncRequests
    }

    // The shopping card's rows and actions.
    BuyTodoCardLogic {
        id: buyCard
        shopping: page.buyTodo
        pantry: Session.pantry
        kit: DialogKit
        ports: ShellPorts
    }
    Component {
        id: buyGroupMenu
        BuyTodoGroupMenu {
            logic: buyCard
        }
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
        width: page.width
        height: 56
        y: Math.min(0, -height + pull + list.topMargin)
        visible: pull > 0 || pagerLogic.refreshing || showDone
        z: 1
        // Made while it shows: most visits never pull.
        Loader {
            anchors.centerIn: parent
            active: pullHeader.visible
            sourceComponent: Column {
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
                        text: pagerLogic.refreshing ? qsTrId("正在同步数据中")
                              : pullHeader.showDone ? qsTrId("完成同步")
                              : pullHeader.armed ? qsTrId("松手同步数据")
                              : qsTrId("继续下拉立即同步:") + pagerLogic.lastSyncText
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
        }
        Timer {
            id: doneTimer
            interval: 800
            onTriggered: pullHeader.showDone = false
        }
        Connections {
            target: pagerLogic
            function onRefreshingChanged() {
                // A pass started elsewhere (the sync key, the My tab) while the cards rest at the
                // top: they move down under the header, as after a pull, so its texts do not stand
                // over the first card.
                if (pagerLogic.refreshing && !list.dragging && list.contentY <= list.originY + 0.5)
                    list.contentY = list.originY - pullHeader.height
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
        // Rows below the fold are made once the first frame is on its way: the page shows
        // sooner, and the usual margin of ready rows is there before the user scrolls.
        cacheBuffer: page.pastFirstFrame ? 320 : 0
        model: pagerLogic.model
        topMargin: pagerLogic.refreshing ? pullHeader.height : 0
        boundsBehavior: Flickable.DragOverBounds
        reuseItems: true
        onDragEnded: if (pullHeader.armed && !pagerLogic.refreshing) pagerLogic.pullRefresh()
        ScrollBar.vertical: ScrollBar {
            id: cardScrollBar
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
        // The sides and fill of every card: one box behind all rows, drawn once a frame
        // rather than by each row. The rows between cards and the cards' corners cover it
        // with the page's colour.
        Rectangle {
            objectName: "cardBox"
            parent: list.contentItem
            z: -1
            x: 12
            y: list.originY
            width: page.rowWidth - 24
            height: list.contentHeight
            color: rowLook.cardFill
            border.width: 1
            border.color: rowLook.cardLine
        }
        // A click on the cards gives them the keyboard.
        TapHandler {
            onTapped: list.forceActiveFocus()
        }

        // One delegate per kind of row, each made for as many rows as show and reused while
        // the list scrolls; a row reads only the roles it shows.
        delegate: DelegateChooser {
            role: "kind"
            DelegateChoice {
                roleValue: "gap"
                delegate: Rectangle {
                    width: page.rowWidth
                    height: 8
                    color: rowLook.pageFill
                }
            }
            DelegateChoice {
                roleValue: "firstTip"
                delegate: FirstTipCard {
                    width: page.rowWidth
                    logic: pagerLogic
                    onOpenGuide: page.openGuide()
                    // Its box is drawn on the page, not on the cards' box behind the rows.
                    Rectangle {
                        z: -1
                        x: 12
                        width: parent.width - 24
                        height: parent.height
                        color: rowLook.pageFill
                    }
                }
            }
            DelegateChoice {
                roleValue: "update"
                delegate: UpdateCard {
                    width: page.rowWidth
                    logic: pagerLogic.updateCard
                    // Its box is drawn on the page, not on the cards' box behind the rows.
                    Rectangle {
                        z: -1
                        x: 12
                        width: parent.width - 24
                        height: parent.height
                        color: rowLook.pageFill
                    }
                }
            }
            DelegateChoice {
                roleValue: "planEmpty"
                delegate: HomeSliverCard {
                    width: page.rowWidth
                    underlaid: true
                    look: rowLook
                    part: "middle"
                }
            }
            DelegateChoice {
                roleValue: "cardFoot"
                delegate: HomeSliverCard {
                    width: page.rowWidth
                    underlaid: true
                    look: rowLook
                    part: "bottom"
                }
            }
            DelegateChoice {
                roleValue: "recent"
                delegate: HomeSliverCard {
                    id: recent
                    objectName: "recentCard"
                    required property string title
                    required property var strip
                    width: page.rowWidth
                    underlaid: true
                    look: rowLook
                    part: "whole"
                    readonly property real side: Theme.isBigScreenModel(page.width) ? 88 : 72
                    // Room under the pictures for a name on two lines.
                    readonly property real nameHeight: 46 * Theme.textScale
                    HomeSliverCardTitle { title: recent.title; look: rowLook }
                    Item {
                        width: recent.contentWidth
                        height: recent.side + recent.nameHeight + 10 + 12
                        Label {
                            objectName: "recentEmptyHint"
                            anchors.centerIn: parent
                            visible: recent.strip.length === 0
                            text: qsTrId("点击右上角「+」可以创建菜谱")
                            font.pixelSize: rowLook.sizes.bodyMedium
                            color: rowLook.subtitleColor
                        }
                        ListView {
                            objectName: "recentStrip"
                            x: 10
                            y: 12
                            width: parent.width - 20
                            height: parent.height - 12
                            orientation: ListView.Horizontal
                            clip: true
                            model: recent.strip
                            delegate: Item {
                                id: cover
                                objectName: "recentRecipe"
                                required property var modelData
                                width: recent.side + 12
                                height: recent.side + recent.nameHeight
                                // The keyboard's way: a Tab stop, Enter or Space opens, the Menu key asks for the menu.
                                activeFocusOnTab: true
                                Keys.onPressed: function(event) {
                                    if (DesktopKeys.activates(event.key, event.modifiers))
                                        page.openRecipe(cover.modelData.uid)
                                    else if (DesktopKeys.asksMenu(event.key, event.modifiers))
                                        page.menu("recentMenu", recentMenu).showRecent({ recipeId: cover.modelData.uid,
                                                                recipeNameShow: cover.modelData.name },
                                                                cover.mapToItem(null, cover.width / 2, cover.height / 2))
                                    else
                                        return
                                    event.accepted = true
                                }
                                FocusRing {
                                    target: cover
                                    anchors.fill: parent
                                    radius: 12
                                }
                                Item {
                                    x: 6
                                    width: recent.side
                                    height: recent.side
                                    Rectangle {
                                        anchors.fill: parent
                                        radius: 12
                                        visible: cover.modelData.cover.length === 0
                                        color: rowLook.placeholder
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
                                // The name uses the whole column on up to two lines,
                                // wrapped between words; a longer one fades out at its end
                                // rather than giving room to an ellipsis.
                                Label {
                                    id: tileName
                                    objectName: "recentName"
                                    x: 6
                                    // On one baseline whichever font a name falls back to.
                                    y: recent.side + 4 + nameMetrics.ascent - baselineOffset
                                    width: cover.width - 6
                                    height: Math.min(implicitHeight, recent.nameHeight - 4)
                                    text: cover.modelData.name
                                    textFormat: Text.PlainText
                                    wrapMode: Text.WordWrap
                                    maximumLineCount: 2
                                    clip: true
                                    font.pixelSize: rowLook.sizes.labelLarge
                                    color: rowLook.subtitleColor
                                    FontMetrics {
                                        id: nameMetrics
                                        font: tileName.font
                                    }
                                    Rectangle {
                                        visible: tileName.truncated || tileName.contentWidth > tileName.width
                                        anchors.right: parent.right
                                        width: 16
                                        height: parent.height
                                        gradient: Gradient {
                                            orientation: Gradient.Horizontal
                                            GradientStop { position: 0; color: "transparent" }
                                            GradientStop { position: 1; color: rowLook.cardFill }
                                        }
                                    }
                                }
                                TapHandler { onTapped: page.openRecipe(cover.modelData.uid) }
                                LongSecondaryGestureDetector {
                                    anchors.fill: parent
                                    onContextRequested: function(pos) {
                                        page.menu("recentMenu", recentMenu).showRecent({ recipeId: cover.modelData.uid,
                                                                recipeNameShow: cover.modelData.name }, pos)
                                    }
                                }
                            }
                        }
                    }
                }
            }
            DelegateChoice {
                roleValue: "planHead"
                delegate: HomeSliverCard {
                    id: planHeadRow
                    required property string title
                    required property int count
                    width: page.rowWidth
                    underlaid: true
                    look: rowLook
                    part: "top"
                    HomeSliverCardTitle {
                        title: planHeadRow.title
                        look: rowLook
                        trailing: [
                            AppButton {
                                objectName: "planAdd"
                                ToolTip.visible: hovered
                                ToolTip.delay: 600
                                ToolTip.text: qsTrId("添加")
                                symbol: 0xE145
                                buttonStyle: rowLook.style
                                onClicked: page.addInputPlan()
                            },
                            AppButton {
                                id: planMenuButton
                                objectName: "planMenu"
                                ToolTip.visible: hovered
                                ToolTip.delay: 600
                                ToolTip.text: qsTrId("更多")
                                symbol: planHeadRow.count > 0 ? 0xE5D4 : 0xE5E1
                                buttonStyle: rowLook.style
                                onClicked: {
                                    if (planHeadRow.count === 0) {
                                        page.openPlanList(false)
                                        return
                                    }
                                    page.menu("planMenu", planMenu).popupAt(planMenuButton.mapToItem(null, 0, 0))
                                }
                            }
                        ]
                    }
                }
            }
            DelegateChoice {
                roleValue: "planLoading"
                delegate: HomeSliverCard {
                    width: page.rowWidth
                    underlaid: true
                    look: rowLook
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
            DelegateChoice {
                roleValue: "planDay"
                delegate: HomeSliverCard {
                    id: planDayRow
                    required property int index
                    required property string caption
                    required property var entries
                    required property bool isFirst
                    width: page.rowWidth
                    underlaid: true
                    look: rowLook
                    part: "middle"
                    PlanCardDay {
                        caption: planDayRow.caption
                        entries: planDayRow.entries
                        isFirst: planDayRow.isFirst
                        gridMode: pagerLogic.planShowType === 1
                        onRecipeClicked: function(recipe, head) { page.openPlanRecipe(recipe.uid, head.mealTimeName) }
                        onRecipeRemoved: function(recipe, button) {
                            // Where the button stood, read before the row changes or goes.
                            const refocus = button.activeFocus
                            const stop = page.tabStopsIn(this).indexOf(button)
                            const rowIndex = planDayRow.index
                            const day = caption
                            pagerLogic.deletePlanEntry(recipe.uid)
                            if (refocus) page.focusPlanStopFrom(rowIndex, day, stop)
                        }
                        onNoteClicked: function(note) { planNotes.openPlanNote(note.uid) }
                        onPictureClicked: function(images, index) { page.openGallery(images, index) }
                        onRecipeContext: function(recipe, pos) {
                            const menu = page.menu("planRecipeMenu", planRecipeMenu)
                            menu.headText = recipe.name
                            menu.planUid = recipe.uid
                            menu.recipeId = recipe.recipeId
                            menu.labels = recipe.gone === true ? [qsTrId("从计划移除")]
                                          : recipe.recipeId.length > 0 ? [qsTrId("加入采购"), qsTrId("删除")]
                                                                       : [qsTrId("删除")]
                            menu.popupAt(pos)
                        }
                        onNoteContext: function(note, pos) {
                            const menu = page.menu("noteMenu", noteMenu)
                            menu.planUid = note.uid
                            menu.popupAt(pos)
                        }
                    }
                }
            }
            DelegateChoice {
                roleValue: "buyHead"
                delegate: HomeSliverCard {
                    width: page.rowWidth
                    underlaid: true
                    look: rowLook
                    part: "top"
                    BuyTodoCardList { logic: buyCard }
                }
            }
            DelegateChoice {
                roleValue: "buyRow"
                delegate: HomeSliverCard {
                    id: buyRowItem
                    required property int item
                    width: page.rowWidth
                    underlaid: true
                    look: rowLook
                    part: "middle"
                    BuyTodoCardRow {
                        logic: buyCard
                        item: buyRowItem.item
                        onGroupMenuRequested: function(position, pos) { page.menu("buyGroupMenu", buyGroupMenu).showFor(position, pos) }
                    }
                }
            }
            DelegateChoice {
                roleValue: "starHead"
                delegate: HomeSliverCard {
                    id: starHeadRow
                    required property string title
                    width: page.rowWidth
                    underlaid: true
                    look: rowLook
                    part: "top"
                    HomeSliverCardTitle {
                        title: starHeadRow.title
                        look: rowLook
                        trailing: HomeCardRowButton {
                            objectName: "openTodoPager"
                            look: rowLook
                            onActivated: Navigator.open("/todo_recipe")
                            HomeCardButtonFace {
                                look: rowLook
                                iconSource: rowLook.openIcon
                                iconSize: rowLook.symbolSize
                            }
                        }
                    }
                }
            }
            DelegateChoice {
                roleValue: "starRow"
                delegate: HomeCardRecipeItem {
                    id: starRowItem
                    required uid
                    required name
                    required cover
                    required subtitle
                    width: page.rowWidth
                    inset: 12
                    look: rowLook
                    iconSource: rowLook.addPlanIcon
                    onClicked: page.openRecipe(starRowItem.uid)
                    onContextRequested: function(pos) {
                        const menu = page.menu("starMenu", starMenu)
                        menu.recipeId = starRowItem.uid
                        menu.headText = starRowItem.name
                        menu.popupAt(pos)
                    }
                    trailing: HomeCardRowButton {
                        objectName: "addPlanButton"
                        look: rowLook
                        onActivated: page.addPlan(starRowItem.uid, starRowItem.name)
                    }
                }
            }
            DelegateChoice {
                roleValue: "noTagHead"
                delegate: HomeSliverCard {
                    id: noTagHeadRow
                    required property string title
                    width: page.rowWidth
                    underlaid: true
                    look: rowLook
                    part: "top"
                    HomeSliverCardTitle { title: noTagHeadRow.title; look: rowLook }
                }
            }
            DelegateChoice {
                roleValue: "noTagRow"
                delegate: HomeCardRecipeItem {
                    id: noTagRowItem
                    required uid
                    required name
                    required cover
                    required subtitle
                    width: page.rowWidth
                    inset: 12
                    look: rowLook
                    iconSource: rowLook.tagIcon
                    iconSize: rowLook.symbolSize
                    onClicked: page.openRecipe(noTagRowItem.uid)
                    trailing: HomeCardRowButton {
                        objectName: "tagButton"
                        look: rowLook
                        // The card stays while the recipe is filed; the tag picker edits its tags.
                        onActivated: {
                            pagerLogic.tagButtonClicked(noTagRowItem.uid)
                            tagPicker.selectRecipeTagOf(noTagRowItem.uid)
                        }
                    }
                }
            }
        }
    }

    // The keyboard's place: a ring round the cards while they have it; a Tab stop on a card
    // draws its own ring, and the list then only holds the focus for it.
    Rectangle {
        objectName: "cardFocus"
        anchors.fill: list
        visible: list.activeFocus && (Window.activeFocusItem === list || !Window.activeFocusItem
                                      || !Window.activeFocusItem.activeFocusOnTab)
        color: "transparent"
        border.width: 2
        border.color: rowLook.colors.primary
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

    Component {
        id: starMenu
        FloatMenu {
            objectName: "starMenu"
            property string recipeId
            labels: [qsTrId("移除")]
            onTriggered: pagerLogic.removeStar(recipeId)
        }
    }
    // The recently viewed card's menu, with the standard actions and the delete confirmation.
    Component {
        id: recentMenu
        RecipeContextMenu {
            objectName: "recentMenu"
        }
    }
    Component {
        id: planMenu
        FloatMenu {
            labels: [qsTrId("编辑"), qsTrId("历史")]
            onTriggered: function(label) { page.openPlanList(label === qsTrId("编辑")) }
        }
    }
    // A planned recipe's menu. Moving, sorting, renaming and records come with the plan pages.
    Component {
        id: planRecipeMenu
        FloatMenu {
            property string planUid
            property string recipeId
            onTriggered: function(label) {
                if (label === qsTrId("删除") || label === qsTrId("从计划移除"))
                    pagerLogic.deletePlanEntry(planUid)
                else
                    pagerLogic.addRecipeToBuyList(recipeId, headText)
            }
        }
    }
    Component {
        id: noteMenu
        FloatMenu {
            property string planUid
            headText: qsTrId("备注")
            labels: [qsTrId("删除")]
            onTriggered: pagerLogic.deletePlanEntry(planUid)
        }
    }
}
