import QtQuick
import QtQuick.Controls
import QtQuick.Layouts
import Savorlark

// The main window of a signed-in user: five tabs, in a rail on the left when the window is
// over 800 wide, else in a bottom bar. A tab change is an immediate jump, never a swipe.
Page {
    id: page
    objectName: "mainPager"
    // Every named route's page gets these.
    property string routeName
    property var routeArguments: ({})

    readonly property bool wide: Theme.isBigScreenModelC800(width)
    readonly property MainPagerLogic logic: mainState.logic
    readonly property real iconSize: 24 * Theme.textScale

    MainPagerState {
        id: mainState
        ports: ShellPorts
        telemetry: Telemetry
        syncs: SyncRequests
    }

    // The window's shortcuts, while this page is the top route (no dialog or page above it).
    // The home tab's actions load its page when it was not shown yet, without showing it.
    // (depth names the navigator's change signal, so the binding follows every change.)
    readonly property bool onTop: Navigator.depth > 0 && Navigator.currentItem() === page
    function homePage() {
        const tab = tabRepeater.itemAt(0)
        if (!tab) return null
        tab.active = true
        return tab.item
    }
    Shortcut {
        objectName: "searchShortcut"
        sequences: DesktopKeys.of(StandardKey.Find, "Ctrl+F")
        enabled: page.onTop
        onActivated: page.logic.jumpToPager(3)
    }
    Shortcut {
        objectName: "newRecipeShortcut"
        sequences: DesktopKeys.of(StandardKey.New, "Ctrl+N")
        enabled: page.onTop
        onActivated: { const home = page.homePage(); if (home) home.logic.addRecipe() }
    }
    Shortcut {
        objectName: "importAddressShortcut"
        sequences: DesktopKeys.of(0, "Ctrl+I")
        enabled: page.onTop
        onActivated: { const home = page.homePage(); if (home) home.logic.addRecipeFormHtml() }
    }
    Shortcut {
        objectName: "openFileShortcut"
        sequences: DesktopKeys.of(StandardKey.Open, "Ctrl+O")
        enabled: page.onTop
        onActivated: { const home = page.homePage(); if (home) home.logic.addRecipeFromFile() }
    }
    Shortcut {
        objectName: "syncShortcut"
        sequences: DesktopKeys.of(StandardKey.Refresh, "F5")
        enabled: page.onTop
        onActivated: { const home = page.homePage(); if (home) home.syncNow() }
    }
    Shortcut {
        objectName: "settingsShortcut"
        sequences: DesktopKeys.of(StandardKey.Preferences, "Ctrl+,")
        enabled: page.onTop
        onActivated: Navigator.openPage(Qt.resolvedUrl("../my/SetPager.qml"), { mainLogic: page.logic })
    }

    // The plan tab shows its theme-colour card when another screen asks for it.
    Connections {
        target: page.logic
        function onThemeModuleAsked() {
            const plan = tabRepeater.itemAt(1) ? tabRepeater.itemAt(1).item : null
            if (plan && plan.logic)
                plan.logic.showChangeTheme()
        }
        function onRecipeSizeAsked() {
            const plan = tabRepeater.itemAt(1) ? tabRepeater.itemAt(1).item : null
            if (plan && plan.logic)
                plan.logic.editRecipeSize()
        }
    }

    // The pantry's expiring items were made the plan tab's filter: show the plan tab.
    Connections {
        target: Session
        function onPlanTabWanted() { page.logic.jumpToMarkPlan() }
    }

    // The surface is recorded once the window has drawn its first frame.
    Connections {
        target: page.Window.window
        enabled: !page.firstFrameSeen
        function onFrameSwapped() {
            page.firstFrameSeen = true
            page.logic.recordVisibleSurface()
        }
    }
    property bool firstFrameSeen: false

    component TabIcon: MyImageWidget {
        required property var tab
        required property bool selected
        width: page.iconSize
        height: page.iconSize
        info: ImageInfos.svg(selected ? tab.selectedIcon : tab.icon, page.iconSize, page.iconSize,
                             selected ? Theme.colors.onPrimaryContainer : Theme.colors.onSurfaceVariant)
    }

    RowLayout {
        anchors.fill: parent
        spacing: 0

        Rectangle {
            id: rail
            objectName: "navigationRail"
            visible: page.wide
            Layout.fillHeight: true
            Layout.preferredWidth: Theme.navigationRailWidthSum(0, page.width)
            color: Theme.styles.surface2

            Column {
                // Destinations grouped near the top (alignment -0.9 of the free height).
                y: (rail.height - height) * 0.05
                width: parent.width
                spacing: 12
                Repeater {
                    model: mainState.tabs
                    delegate: Item {
                        id: railItem
                        required property var modelData
                        required property int index
                        readonly property bool selected: page.logic.index === index
                        objectName: "railTab" + index
                        width: rail.width
                        height: railColumn.implicitHeight
                        Column {
                            id: railColumn
                            anchors.horizontalCenter: parent.horizontalCenter
                            spacing: 4
                            Rectangle {
                                anchors.horizontalCenter: parent.horizontalCenter
                                width: 56
                                height: 32
                                radius: 16
                                color: railItem.selected ? Theme.colors.secondaryContainer : "transparent"
                                TabIcon {
                                    anchors.centerIn: parent
                                    tab: railItem.modelData
                                    selected: railItem.selected
                                }
                            }
                            Text {
                                anchors.horizontalCenter: parent.horizontalCenter
                                text: qsTrId(railItem.modelData.label)
                                color: Theme.colors.onSurfaceVariant
                                font.pixelSize: Theme.text.labelMedium
                                font.weight: railItem.selected ? Font.DemiBold : Font.Normal
                            }
                        }
                        TapHandler {
                            onTapped: mainState.selectedIndexCallBack(railItem.index)
                        }
                    }
                }
            }
        }

        StackLayout {
            id: pages
            objectName: "tabPages"
            Layout.fillWidth: true
            Layout.fillHeight: true
            currentIndex: page.logic.index

            Repeater {
                id: tabRepeater
                model: mainState.tabs
                delegate: Loader {
                    id: tabLoader
                    required property var modelData
                    required property int index
                    objectName: "tabPage" + index
                    // A tab's page is made at its first visit and kept.
                    active: false
                    Component.onCompleted: if (StackLayout.isCurrentItem) active = true
                    StackLayout.onIsCurrentItemChanged: {
                        if (!StackLayout.isCurrentItem) return
                        active = true
                        tellShown()
                    }
                    // A tab page that wants to know when it is shown (the search box takes the keyboard).
                    function tellShown() { if (item && StackLayout.isCurrentItem && "tabShown" in item) item.tabShown() }
                    source: modelData.page !== "" ? "qrc:/qt/qml/Savorlark/" + modelData.page
                                                  : "qrc:/qt/qml/Savorlark/view/widget/PagerLoading.qml"
                    // A tab page that works with the main window is handed its logic.
                    onLoaded: {
                        if ("mainLogic" in item) item.mainLogic = page.logic
                        tellShown()
                    }
                }
            }
        }
    }

    footer: Column {
        visible: !page.wide
        objectName: "bottomBar"
        CommonDivider {
            width: parent.width
            visible: Theme.isDefTheme
            height: 0.5
        }
        Rectangle {
            width: page.width
            height: 64
            color: Theme.isDefTheme ? Theme.colors.surface : Theme.styles.surface2
            RowLayout {
                id: bottomRow
                anchors.fill: parent
                spacing: 0
                Repeater {
                    model: mainState.tabs
                    delegate: Item {
                        id: barItem
                        required property var modelData
                        required property int index
                        readonly property bool selected: page.logic.index === index
                        objectName: "barTab" + index
                        Layout.fillWidth: true
                        Layout.fillHeight: true
                        Column {
                            anchors.centerIn: parent
                            spacing: 4
                            Rectangle {
                                anchors.horizontalCenter: parent.horizontalCenter
                                width: 56
                                height: 28
                                radius: 14
                                color: barItem.selected ? Theme.colors.secondaryContainer : "transparent"
                                TabIcon {
                                    anchors.centerIn: parent
                                    tab: barItem.modelData
                                    selected: barItem.selected
                                }
                            }
                            Text {
                                anchors.horizontalCenter: parent.horizontalCenter
                                text: qsTrId(barItem.modelData.label)
                                color: Theme.colors.onSurfaceVariant
                                font.pixelSize: Theme.text.labelMedium
                                font.weight: barItem.selected ? Font.DemiBold : Font.Normal
                            }
                        }
                        TapHandler {
                            onTapped: mainState.selectedIndexCallBack(barItem.index)
                        }
                    }
                }
            }
        }
    }
}
