import QtQuick
import QtQuick.Controls
import Savorlark

// The plan tab: the calendar column, the recipe picker and the search drawer (docked when the
// window is over 800 wide, an end drawer otherwise), with the theme card over the bottom edge
// while the settings page asks for it. The state is the session's (Session.markPlan).
Page {
    id: page
    objectName: "markPlanPage"

    readonly property MarkPlanPageLogic logic: Session.markPlan
    readonly property ChoosePlanCalendarLogic calendar: Session.planCalendar
    readonly property SearchDrawController searchDraw: Session.searchDraw
    readonly property SearchSelectInventoryLogic inventory: Session.selectInventory
    readonly property real windowWidth: Window.window ? Window.window.width : width
    readonly property bool wide: MarkPlanLayout.isWide(windowWidth)
    readonly property real columnWidth: MarkPlanLayout.planColumnWidth(windowWidth, Theme.textScale)
    readonly property real drawWidth: MarkPlanLayout.drawWidth(windowWidth)
    readonly property real columnInset: MarkPlanLayout.leftInset(windowWidth)
    property int widthRevision: 0
    readonly property real pickerWidth: Math.max(0, width - columnInset - columnWidth - 8 - (wide ? 0 : 8) - drawWidth)

    // The loading and error views are made only while they show: a tab that opens loaded
    // never does.
    Loader {
        anchors.fill: parent
        active: !page.logic || !page.calendar || !page.searchDraw
        sourceComponent: PagerLoading {}
    }

    // Texts built in C++ (the day captions, the list's title) are made again in a new language,
    // and when the tab opens: the session's calendar outlives the tab and may have made them in
    // a language chosen before.
    function retranslate() {
        if (page.calendar)
            page.calendar.retranslate()
        if (page.logic)
            page.logic.retranslate()
    }
    Component.onCompleted: retranslate()
    Connections {
        target: Translation
        function onLanguageChanged() { page.retranslate() }
    }

    // Taps anywhere close the keyboard, without taking the tap. Only focus on this page is
    // taken: a menu the tap opened keeps the keys (Esc, Tab, Enter).
    TapHandler {
        gesturePolicy: TapHandler.DragThreshold
        grabPermissions: PointerHandler.ApprovesTakeOverByAnything
        onTapped: {
            let item = page.Window.activeFocusItem
            while (item && item !== page) item = item.parent
            if (item || !page.Window.activeFocusItem) page.forceActiveFocus()
        }
    }

    Item {
        id: body
        anchors.fill: parent
        visible: page.logic !== null && page.calendar !== null && page.searchDraw !== null

        Column {
            id: calendarColumn
            objectName: "calendarColumn"
            x: page.columnInset
            y: 12
            width: page.columnWidth - page.columnInset
            height: parent.height - y
            spacing: 8

            Button {
                id: chooseDateButton
                objectName: "chooseDateButton"
                width: parent.width
                height: Math.max(44, implicitHeight)
                flat: true
                text: "📅 " + qsTrId("选择日期")
                font.pixelSize: Theme.text.labelLarge
                // The column is narrow: the words wrap instead of being cut ("PICK A D…").
                // One picture: its emoji is laid out once, not at each size the column passes.
                contentItem: TextPicture {
                    objectName: "chooseDateText"
                    text: chooseDateButton.text
                    font: chooseDateButton.font
                    color: Theme.colors.primary
                    horizontalAlignment: Text.AlignHCenter
                    wrap: true
                }
                onClicked: page.calendar.openCalendar()
            }
            ChoosePlanCalendar {
                objectName: "choosePlanCalendar"
                width: parent.width
                height: parent.height - chooseDateButton.height - parent.spacing - (pickPanel.active ? pickPanel.height + parent.spacing : 0)
                logic: page.calendar
            }
            // Narrow windows: the picked pantry items under the calendar, since the drawer is
            // out of sight.
            Loader {
                id: pickPanel
                objectName: "pickedInventoryPanel"
                active: !page.wide && page.inventory !== null && page.inventory.picked && page.inventory.hasItems
                visible: active
                width: parent.width
                height: active ? (Window.window ? Window.window.height : page.height) * 0.35 : 0
                sourceComponent: Column {
                    spacing: 4
                    Rectangle {
                        width: parent.width
                        height: 1
                        color: Theme.colors.outlineVariant
                    }
                    SearchSelectInventoryList {
                        width: parent.width
                        height: pickPanel.height - 5
                        listLayout: true
                        logic: page.inventory
                        controller: page.searchDraw
                    }
                }
            }
        }

        MarkPlanRecipeList {
            id: picker
            objectName: "planPicker"
            x: calendarColumn.x + calendarColumn.width + 8
            y: 16
            width: page.pickerWidth
            height: parent.height - y
            bottomInset: page.wide ? 0 : bottomBar.height
            logic: page.logic
            inventory: page.inventory
            // Taken again when the size pop-up stores a new width.
            itemWidth: page.logic ? (page.widthRevision, page.logic.itemWidth(width, page.windowWidth)) : 200
            onCardTapped: (index, pos) => page.showMealMenu(page.logic.onRecipeTap(index), pos)
            onTagCardTapped: (recipeId, pos) => page.showMealMenu(page.logic.onTagCardTap(recipeId), pos)
            onPantryNameTapped: (name, pos) => page.showMealMenu(page.logic.onNameTap(name), pos)
            onContentMoved: (dy) => {
                // The field keeps the keyboard while the user is still typing.
                if (page.searchDraw && !page.searchDraw.inInput && !page.logic.contentScrolling)
                    page.forceActiveFocus()
                page.logic.onContentScroll()
                // The bottom bar makes room while the list scrolls towards its end.
                if (dy > 2)
                    bottomBar.slidOut = true
                else if (dy < -2)
                    bottomBar.slidOut = false
            }
        }

        // Wide windows: the drawer docked beside the picker. Made only while it shows.
        Loader {
            active: page.wide
            visible: active
            x: parent.width - width
            width: page.drawWidth
            height: parent.height
            sourceComponent: SearchDraw {
                objectName: "dockedDraw"
                logic: page.logic
                controller: page.searchDraw
                embedded: true
                withField: page.windowWidth > 720
            }
        }

        // Narrow windows: the search field and the drawer's button under the picker. Made
        // only while it shows: wide windows have the docked drawer's field instead.
        Loader {
            id: bottomBar
            active: !page.wide
            visible: active
            property bool slidOut: false
            x: picker.x
            y: parent.height - (slidOut ? 0 : height)
            Behavior on y {
                NumberAnimation { duration: 180; easing.type: Easing.OutCubic }
            }
            width: picker.width
            height: active ? 60 : 0
            sourceComponent: Rectangle {
                objectName: "bottomSearchBar"
                color: Theme.colors.surface
                PlanSearchField {
                    objectName: "bottomSearchField"
                    anchors.left: parent.left
                    anchors.right: drawButton.left
                    anchors.rightMargin: 8
                    anchors.verticalCenter: parent.verticalCenter
                    height: 44
                    visible: page.searchDraw !== null
                    controller: page.searchDraw
                    hint: "🔍" + qsTrId("想吃点什么?")
                }
                Button {
                    id: drawButton
                    objectName: "openDrawButton"
                    anchors.right: parent.right
                    anchors.verticalCenter: parent.verticalCenter
                    height: 44
                    flat: true
                    text: "☰ " + qsTrId("筛选")
                    onClicked: {
                        page.forceActiveFocus()
                        endDraw.open()
                    }
                }
            }
        }
    }

    Drawer {
        id: endDraw
        objectName: "endDraw"
        edge: Qt.RightEdge
        interactive: !page.wide
        width: Math.min(320, page.width * 0.8)
        height: page.height
        property bool pulled: false
        onPositionChanged: if (position > 0) pulled = true
        // Built once the drawer is first pulled out: wide windows never need it.
        Loader {
            anchors.fill: parent
            active: endDraw.pulled
            sourceComponent: SearchDraw {
                logic: page.logic
                controller: page.searchDraw
                embedded: false
                withField: page.windowWidth > 720
            }
        }
    }

    // The theme-colour card, while the settings page asks for it.
    Loader {
        objectName: "themeCardHost"
        anchors.left: parent.left
        anchors.right: parent.right
        anchors.bottom: parent.bottom
        active: page.logic !== null && page.logic.showTheme
        sourceComponent: ChangeThemeCard {
            onCloseRequested: page.logic.closeChangeTheme()
        }
    }

    function showMealMenu(labels, pos) {
        if (labels.length === 0)
            return
        const window = Window.window
        mealMenuHost.active = true
        const mealMenu = mealMenuHost.item
        mealMenu.labels = labels
        mealMenu.headText = page.logic.menuHead
        mealMenu.headTappable = page.logic.menuHeadOpens
        mealMenu.popupAt(page.logic.menuLocation(pos, labels.length + 2,
                                                 Qt.size(window ? window.width : page.width,
                                                         window ? window.height : page.height)), 3)
    }

    // The pop-ups are made at their first opening: the tab's first frame shows none of them.
    Loader {
        id: mealMenuHost
        active: false
        sourceComponent: PlanPopMenu {
            objectName: "mealTimeMenu"
            bottomText: qsTrId("添加到...")
            onTriggered: (label) => page.logic.chooseMealTime(label)
            onHeadTapped: page.logic.openMenuRecipe()
            onBottomTapped: page.logic.addToOtherDay()
        }
    }

    Connections {
        target: page.logic
        function onJumpToTop() { picker.jumpToTop() }
    }
    Loader {
        id: sizePopHost
        active: false
        sourceComponent: SetMarkPlanRecipeListPop {
            logic: page.logic
            pickerWidth: page.pickerWidth
            windowWidth: page.windowWidth
        }
    }
    Connections {
        target: page.logic
        function onSizePopRequested() {
            sizePopHost.active = true
            sizePopHost.item.open()
        }
        function onItemWidthChanged() { page.widthRevision++ }
    }
    Connections {
        target: page.searchDraw
        function onCloseDrawer() { endDraw.close() }
    }
}
