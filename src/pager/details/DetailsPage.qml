import QtQuick
import QtQuick.Controls
import Savorlark

// One recipe for reading and cooking. Narrow windows (below 720) scroll one column; wider
// ones show the ingredients and the steps in two columns that scroll on their own, at most
// 1500 wide and centred. Below 800 the actions sit in a bottom bar, from 800 in a side bar.
// A recipe read from a recipe file shows a floating back button and, alone, "保存到我的菜谱".
// Opened with {recipeId} for a stored recipe, or {cookFileRecipe, mode, pictureFolder} for a
// recipe file's recipe.
Page {
    id: page
    objectName: "detailsPage"

    property string recipeId
    property var cookFileRecipe
    property var mode: "normal"
    property string pictureFolder
    property int index: -1
    property string scope
    // Off: no recipe names are linked in the texts (for measuring what the links cost).
    property bool linkRecipes: true
    property alias logic: logic

    readonly property var m: logic.metrics
    readonly property bool wide: m.sizeType > 0
    readonly property real actionIconSize: Math.min(40, 24 * Theme.textScale)

    function close() {
        const route = Navigator.routeIdOf(page)
        if (route > 0)
            Navigator.removeRoute(route)
    }
    function openRecipe(uid) {
        Navigator.openPage(DetailsRoutes.page, DetailsRoutes.recipeArguments(uid))
    }
    function share() {
        DialogKit.showCupBottomSheet(Qt.resolvedUrl("DetailsShareSheet.qml"), { logic: logic })
    }
    function runMenu(value) {
        if (value === "share")
            page.share()
        else
            logic.runMenu(value)
    }

    background: Rectangle { color: Theme.colors.surface }

    DetailsLogic {
        id: logic
        recipes: Session.recipes
        shopping: Session.shopping
        user: Session.user
        navigator: Navigator
        dialogs: DialogKit
        pagePorts: PagePorts
        telemetry: Telemetry
        syncs: SyncRequests
        links: Links
        clipboard: Clipboard
        planPop: Session.planPop
        recipeId: page.recipeId
        cookFileRecipe: page.cookFileRecipe
        pictureFolder: page.pictureFolder
        mode: page.mode
        index: page.index
        scope: page.scope
        windowWidth: page.Window.width
        windowHeight: page.Window.height
        textScale: Theme.textScale
        onCloseRequested: page.close()
    }

    // The names of the notebook's other recipes, matched once per load for every text here.
    LinkTermSet {
        id: terms
        terms: page.linkRecipes ? logic.otherRecipeNames : []
    }

    Component.onCompleted: logic.init()
    // After the first frame: the page was seen.
    Timer { interval: 0; running: true; onTriggered: logic.firstFrameShown() }

    PagerStateWidget {
        objectName: "detailsState"
        anchors.fill: parent
        state: logic.pagerState
        content: frame
        errorWidget: errorPage
        onCancelled: page.close()
    }

    Component {
        id: errorPage
        // Shown as written.
        ErrorsScaffoldWidget {
            objectName: "detailsError"
            message: "加载错误"
            buttons: [
                { text: "重试", onTap: function() { logic.init() } },
                { text: "返回", onTap: function() { page.close() } }
            ]
        }
    }

    Component {
        id: frame
        Item {
            id: body
            readonly property bool sideBar: logic.showBars && page.m.wide
            readonly property bool bottomBar: logic.showBars && !page.m.wide

            DetailsActionBar {
                id: side
                objectName: "detailsSideBar"
                visible: body.sideBar
                vertical: true
                host: page
                // By what is shown, not by visibility, which a covered page loses.
                width: body.sideBar ? page.m.slideLeftBarWidth + page.m.pagerPadding.left : 0
                height: body.height
                leftInset: logic.windowInsets.left
            }

            Item {
                id: content
                anchors.left: side.right
                anchors.right: parent.right
                anchors.top: parent.top
                anchors.bottom: bottom.top
                anchors.leftMargin: page.m.pagerPadding.left
                anchors.topMargin: page.m.pagerPadding.top
                anchors.rightMargin: page.m.pagerPadding.right
                anchors.bottomMargin: page.m.pagerPadding.bottom
                Loader {
                    objectName: "detailsLayout"
                    anchors.fill: parent
                    sourceComponent: page.m.narrow ? narrowLayout : wideLayout
                }
            }

            DetailsActionBar {
                id: bottom
                objectName: "detailsBottomBar"
                visible: body.bottomBar
                host: page
                anchors.left: parent.left
                anchors.right: parent.right
                anchors.bottom: parent.bottom
                height: body.bottomBar ? implicitHeight : 0
            }

            // A recipe file's recipe: back over the content. Both floating controls are buttons,
            // so Tab reaches them and shows its ring, and Enter or Space presses them.
            Button {
                id: floatingBack
                objectName: "floatingBack"
                visible: logic.isCookFile
                x: 16
                y: logic.windowInsets.top + 8 + DesktopWindowChrome.topInteractivePadding
                width: backIcon.width + 16
                height: backIcon.height + 16
                padding: 0
                topInset: 0
                bottomInset: 0
                leftInset: 0
                rightInset: 0
                ToolTip.visible: hovered
                ToolTip.delay: 600
                ToolTip.text: qsTrId("返回")
                background: Rectangle {
                    radius: 10
                    color: Qt.rgba(0, 0, 0, 0.26)
                }
                contentItem: Item {
                    AppSymbolIcon { id: backIcon; anchors.centerIn: parent; symbol: 0xE5C4; size: 24 * Theme.textScale; color: "white" }
                }
                onClicked: page.close()
                FocusRing {
                    target: floatingBack
                    anchors.fill: parent
                    anchors.margins: -3
                    radius: 12
                }
            }

            // The extended floating save button.
            Button {
                id: saveCookFile
                objectName: "saveCookFileButton"
                enabled: !logic.saving
                visible: logic.showSaveButton
                anchors.right: parent.right
                anchors.bottom: parent.bottom
                anchors.margins: 16
                width: saveRow.implicitWidth + 36
                height: 56
                padding: 0
                topInset: 0
                bottomInset: 0
                leftInset: 0
                rightInset: 0
                opacity: enabled ? 1 : 0.6
                background: Rectangle {
                    radius: 16
                    color: Theme.colors.primaryContainer
                }
                contentItem: Item {
                    Row {
                        id: saveRow
                        anchors.centerIn: parent
                        spacing: 8
                        AppSymbolIcon { anchors.verticalCenter: parent.verticalCenter; symbol: 0xE161; color: Theme.colors.onPrimaryContainer }
                        Text {
                            anchors.verticalCenter: parent.verticalCenter
                            text: qsTrId("保存到我的菜谱")
                            textFormat: Text.PlainText
                            color: Theme.colors.onPrimaryContainer
                            font.pixelSize: Theme.text.labelLarge
                            font.weight: Font.Medium
                        }
                    }
                }
                onClicked: logic.saveCookFile()
                FocusRing {
                    target: saveCookFile
                    anchors.fill: parent
                    anchors.margins: -3
                    radius: 18
                }
            }
        }
    }

    // The sections as the recipe has them: the step list goes while its pictures failed to be
    // placed (the heading offers "重试"); a recipe file's recipe has no records.
    readonly property var stepParts: !logic.hasSteps ? [] : logic.stepPagerState === 2 ? ["stepHeading"] : ["stepHeading", "steps"]
    readonly property var recordParts: logic.isCookFile ? [] : ["recordHeading", "records"]
    readonly property var foodParts: logic.hasFood ? ["food"] : []

    Component {
        id: narrowLayout
        DetailsRowList {
            objectName: "narrowScroll"
            logic: page.logic
            termSet: terms
            boundsBehavior: Flickable.StopAtBounds
            parts: ["cover", "title", "description"].concat(page.foodParts, page.stepParts, page.recordParts, ["origin"])
        }
    }

    Component {
        id: wideLayout
        DesktopLimitSizePager {
            maxWidth: page.m.maxContentWidth
            DetailsRowList {
                id: left
                objectName: "foodColumn"
                width: page.m.foodWidth
                height: parent.height
                logic: page.logic
                termSet: terms
                // Drags over its ends even when short.
                boundsBehavior: Flickable.DragOverBounds
                titlePadding: page.m.padLeftLayoutPadding
                sectionPadding: page.m.padLeftLayoutPadding
                endGap: page.m.basePaddingV
                parts: ["title"].concat(page.foodParts, ["end"])
            }
            DetailsRowList {
                objectName: "stepColumn"
                x: left.width
                width: parent.width - left.width
                height: parent.height
                logic: page.logic
                termSet: terms
                boundsBehavior: Flickable.DragOverBounds
                descriptionPadding: page.m.padRightLayoutPadding
                coverPadding: page.m.padRightLayoutPadding
                sectionPadding: page.m.padRightLayoutPadding
                recordPadding: page.m.padRightLayoutPaddingExp
                originLeft: (page.m.basePaddingH - 5) / 2
                originRight: page.m.basePaddingH
                originTop: page.m.basePaddingV * 2
                originBottom: page.m.basePaddingV * 2
                parts: (logic.cover !== "" ? ["cover"] : []).concat(["description"], page.stepParts, page.recordParts, ["origin"])
            }
        }
    }
}
