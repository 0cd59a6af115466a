import QtQuick
import QtQuick.Controls
import QtQuick.Layouts
import Savorlark

// The home tab: two sub-tabs (the home cards and the recipe list) in the title bar, the
// settings button of the shown sub-tab and the add button; the sub-tabs swipe.
Page {
    id: page
    objectName: "homePager"

    property alias logic: logic
    // The main window holding this tab; it sets this when it loads the page.
    property MainPagerLogic mainLogic: null
    // The card settings page opened from Settings changes the cards through this page's logic.
    onMainLogicChanged: if (mainLogic) mainLogic.homeCardLogic = cardPlaceholder.logic
    readonly property bool centredTitle: width > 720

    HomePagerLogic {
        id: logic
        ports: ShellPorts
        dialogs: DialogKit
        telemetry: Telemetry
        clipboard: Clipboard
        syncs: SyncRequests
        main: page.mainLogic
        recipes: Session.recipes
        onJumpToTop: function(subTab) {
            if (subTab === 0)
                cardPlaceholder.jumpToTop()
            else
                { if (recipeListLoader.item) recipeListLoader.item.jumpToTop() }
        }
        onTip: function(text, withGuide) {
            DialogKit.showSnackBar(text, withGuide ? {
                duration: 3,
                actionText: qsTrId("使用说明"),
                onAction: function() { logic.openUsageGuide("addRecipeHtml") }
            } : {})
        }
        // A tap or another caller changed the sub-tab: the view animates to it. A change that
        // follows the user's swipe leaves the view where the finger has it.
        onSelectIndexChanged: {
            if (!page.followingSwipe && swipe.currentIndex !== logic.selectIndex)
                page.showSubTab(logic.selectIndex)
        }
    }
    Component.onDestruction: logic.mounted = false
    // The window's sync key runs the home cards' pull-to-refresh: its indicator and messages.
    function syncNow() { cardPlaceholder.logic.pullRefresh() }
    // The recipe list's settings at the window's size, whether or not the list was made yet.
    function setRecipeList() {
        const windowWidth = page.Window.window ? page.Window.window.width : page.width
        logic.setRecipeList(windowWidth - (windowWidth > 800 ? 90 : 0) - 8, windowWidth)
    }
    // Whether a sub-tab's page lies (partly) in the swipe view's sight.
    function inSight(item) {
        const left = swipe.contentItem.contentX
        return item.x + item.width > left + 0.5 && item.x < left + swipe.width - 0.5
    }
    // Texts built in C++ are read again when the language changes; QML's own follow by themselves.
    Connections {
        target: Translation
        function onLanguageChanged() { logic.retranslate() }
    }

    // The app's start tasks begin once the home page has drawn its first frame.
    property bool firstFrameSeen: false
    Connections {
        target: page.Window.window
        enabled: !page.firstFrameSeen
        function onFrameSwapped() {
            page.firstFrameSeen = true
            logic.startTasks()
        }
    }

    component AddEntry: AbstractButton {
        id: entry
        property var iconInfo
        property string title
        property string subtitle
        width: 280
        padding: 12
        background: Rectangle {
            radius: 12
            color: entry.hovered ? Qt.rgba(1, 1, 1, 0.08) : "transparent"
        }
        contentItem: RowLayout {
            spacing: 12
            MyImageWidget {
                Layout.preferredWidth: 50
                Layout.preferredHeight: 50
                info: entry.iconInfo
            }
            ColumnLayout {
                Layout.fillWidth: true
                spacing: 2
                Text {
                    Layout.fillWidth: true
                    text: entry.title
                    color: "white"
                    font.pixelSize: Theme.text.titleLarge
                    wrapMode: Text.Wrap
                }
                Text {
                    Layout.fillWidth: true
                    text: entry.subtitle
                    color: "white"
                    font.pixelSize: Theme.text.bodySmall
                    wrapMode: Text.Wrap
                }
            }
        }
    }

    FastSwitchTabHelp {
        id: switchHelp
        onSwitched: function(index) { page.followSwipe(index) }
    }
    property bool followingSwipe: false
    function followSwipe(index) {
        page.followingSwipe = true
        logic.swiped(index)
        page.followingSwipe = false
    }
    // The sub-tab a tapped tab is animating to; -1 while none.
    property int animatingTo: -1

    function showSubTab(index) {
        switchHelp.controllerChanged(index, true)
        page.animatingTo = index
        swipe.currentIndex = index
    }

    header: Rectangle {
        color: Theme.colors.surface
        implicitHeight: 56
        RowLayout {
            anchors.fill: parent
            anchors.leftMargin: 8
            spacing: 0
            Item {
                Layout.fillWidth: true
                Layout.fillHeight: true
                Row {
                    id: subTabs
                    objectName: "subTabs"
                    anchors.verticalCenter: parent.verticalCenter
                    x: page.centredTitle ? (page.width - width) / 2 - parent.x : 0
                    Repeater {
                        model: logic.tabTitles
                        delegate: Item {
                            id: subTab
                            required property string modelData
                            required property int index
                            readonly property bool selected: logic.selectIndex === index
                            objectName: "subTab" + index
                            width: subTabText.implicitWidth + 32
                            height: 48
                            Text {
                                id: subTabText
                                objectName: "subTabText"
                                anchors.centerIn: parent
                                text: subTab.modelData
                                textFormat: Text.PlainText
                                color: subTab.selected ? Theme.colors.onSurface : Theme.colors.onSurfaceVariant
                                font.pixelSize: Theme.text.titleMedium
                                font.weight: subTab.selected ? Font.DemiBold : Font.Normal
                            }
                            RoundTabIndicator {
                                anchors.fill: parent
                                anchors.leftMargin: 12
                                anchors.rightMargin: 12
                                visible: subTab.selected
                            }
                            TapHandler {
                                onTapped: logic.tapSubTab(subTab.index)
                            }
                        }
                    }
                }
            }
            // The settings of the shown sub-tab, cross-fading between the two.
            ToolButton {
                objectName: "settingsButton"
                ToolTip.visible: hovered
                ToolTip.delay: 600
                ToolTip.text: qsTrId("设置")
                Layout.preferredWidth: 48
                Layout.preferredHeight: 48
                onClicked: logic.selectIndex === 0 ? logic.setCard(cardPlaceholder.logic) : page.setRecipeList()
                contentItem: Item {
                    AppSymbolIcon {
                        anchors.centerIn: parent
                        symbol: 0xF500
                        color: Theme.colors.onSurface
                        opacity: logic.selectIndex === 0 ? 1 : 0
                        Behavior on opacity { NumberAnimation { duration: 150; easing.type: Easing.OutCubic } }
                    }
                    AppSymbolIcon {
                        anchors.centerIn: parent
                        symbol: 0xE0EE
                        color: Theme.colors.onSurface
                        transform: Scale {
                            origin.x: 12
                            xScale: Qt.application.layoutDirection === Qt.RightToLeft ? -1 : 1
                        }
                        opacity: logic.selectIndex === 1 ? 1 : 0
                        Behavior on opacity { NumberAnimation { duration: 150; easing.type: Easing.OutCubic } }
                    }
                }
            }
            // A press adds a recipe; a long press opens the add dialog, and a right click the menu
            // of ways to add one (new recipe, web address, recipe file) at the pointer.
            Item {
                id: addButton
                objectName: "addButton"
                Layout.preferredWidth: 48
                Layout.preferredHeight: 48
                Rectangle {
                    anchors.centerIn: parent
                    width: 40
                    height: 40
                    radius: 20
                    color: Theme.colors.onSurface
                    opacity: addTap.pressed ? 0.12 : addHover.hovered ? 0.08 : 0
                }
                AppSymbolIcon {
                    anchors.centerIn: parent
                    symbol: 0xE145
                    size: 24 * Theme.textScale
                    color: Theme.colors.onSurface
                }
                HoverHandler {
                    id: addHover
                }
                TapHandler {
                    id: addTap
                    acceptedButtons: Qt.LeftButton
                    onTapped: logic.addRecipe()
                    onLongPressed: addDialog.open()
                }
                // The desktop's way to the long press: a menu at the pointer naming each
                // action's key.
                TapHandler {
                    acceptedButtons: Qt.RightButton
                    onTapped: function(point) { addMenu.popup(addButton, point.position) }
                }
                ToolTip.visible: addHover.hovered && !addMenu.visible
                ToolTip.delay: 600
                ToolTip.text: qsTrId("新建菜谱") + "  " + DesktopKeys.text(StandardKey.New, "Ctrl+N")
                AppMenu {
                    id: addMenu
                    objectName: "addMenu"
                    ShortcutMenuItem {
                        objectName: "addMenuNew"
                        text: qsTrId("新建菜谱")
                        keys: DesktopKeys.text(StandardKey.New, "Ctrl+N")
                        onTriggered: logic.addRecipe()
                    }
                    ShortcutMenuItem {
                        objectName: "addMenuAddress"
                        text: qsTrId("使用网址")
                        keys: DesktopKeys.text(0, "Ctrl+I")
                        onTriggered: logic.addRecipeFormHtml()
                    }
                    ShortcutMenuItem {
                        objectName: "addMenuFile"
                        text: qsTrId("使用文件")
                        keys: DesktopKeys.text(StandardKey.Open, "Ctrl+O")
                        onTriggered: logic.addRecipeFromFile()
                    }
                }
            }
        }
    }

    SwipeView {
        id: swipe
        objectName: "subTabView"
        anchors.fill: parent
        clip: true
        Component.onCompleted: {
            currentIndex = logic.selectIndex
            switchHelp.controllerChanged(logic.selectIndex, false)
        }

        // A sub-tab out of sight is hidden, so Tab never walks through its items.
        DesktopLimitSizePager {
            maxWidth: 600
            visible: page.inSight(this)
            HomeCardPager {
                id: cardPlaceholder
                objectName: "homeCardPager"
                width: parent.width
                height: parent.height
                function jumpToTop() { listView.positionViewAtBeginning() }
                onOpenRecipe: function(uid) { logic.openRecipeDetail(uid) }
                onOpenGuide: logic.openUsageGuide("first")
                onOpenPlanList: function(edit) { logic.openPlanList(edit) }
                // The add-to-plan pop-ups of the session's plan screens.
                onAddPlan: function(uid, name) { if (Session.planPop) Session.planPop.openAdd(name, uid) }
                onAddInputPlan: if (Session.planPop) Session.planPop.openAddInput()
                onOpenPlanRecipe: function(uid, mealTimeName) {
                    logic.openPlanDetails(uid, mealTimeName)
                }
                onOpenGallery: function(images, index) {
                    Navigator.openPage(Qt.resolvedUrl("../gallery/GalleryPager.qml"), { images: images, index: index })
                }
            }
        }
        // The recipe list over every recipe is made when the sub-tab first comes in sight (shown,
        // or swiped towards), and kept.
        Loader {
            id: recipeListLoader
            objectName: "recipeListLoader"
            visible: page.inSight(this)
            active: false
            onVisibleChanged: if (visible) active = true
            Component.onCompleted: if (visible || logic.selectIndex === 1) active = true
            // (page.logic: inside the list, "logic" is the list's own.)
            sourceComponent: RecipeListPage {
                onOpenRecipe: function(uid) { page.logic.openRecipeDetail(uid) }
                onAddRecipe: page.logic.addRecipe()
            }
        }
    }
    Connections {
        target: swipe.contentItem
        function onContentXChanged() {
            if (swipe.width <= 0)
                return
            const position = swipe.contentItem.contentX / swipe.width
            switchHelp.animationTick(position)
            // A tapped tab's animation has arrived: its second notification.
            if (page.animatingTo >= 0 && Math.abs(position - page.animatingTo) < 0.001) {
                switchHelp.controllerChanged(page.animatingTo, false)
                page.animatingTo = -1
            }
        }
        function onMovementEnded() {
            switchHelp.controllerChanged(swipe.currentIndex, false)
            page.followSwipe(swipe.currentIndex)
        }
    }

    // The add dialog: recipe file or web address, over a dark scrim; a tap outside the two
    // entries closes it.
    Popup {
        id: addDialog
        objectName: "addDialog"
        parent: Overlay.overlay
        x: 0
        y: 0
        width: parent ? parent.width : 0
        height: parent ? parent.height : 0
        modal: true
        dim: false
        padding: 0
        // Takes the keyboard, so Esc closes it.
        focus: true
        closePolicy: Popup.CloseOnEscape | Popup.CloseOnPressOutside
        background: Rectangle { color: Qt.rgba(16 / 255, 16 / 255, 16 / 255, 246 / 255) }

        contentItem: Item {
            TapHandler {
                onTapped: addDialog.close()
            }
            Column {
                anchors.centerIn: parent
                spacing: 48
                AddEntry {
                    objectName: "addFromFile"
                    iconInfo: ImageInfos.svg("assets/cb_Icon.svg", 50, 50)
                    title: qsTrId("使用文件")
                    subtitle: qsTrId("导入CB1文件")
                    // A second click of a double click lands while the dialog fades out.
                    onClicked: {
                        if (!addDialog.opened)
                            return
                        addDialog.close()
                        logic.addRecipeFromFile()
                    }
                }
                AddEntry {
                    objectName: "addFromAddress"
                    iconInfo: ImageInfos.assets("assets/add_url.png", 48, 48)
                    title: qsTrId("使用网址")
                    subtitle: qsTrId("用粘贴板中的的网址新建菜谱")
                    onClicked: {
                        if (!addDialog.opened)
                            return
                        addDialog.close()
                        logic.addRecipeFormHtml()
                    }
                }
            }
        }
    }
}
