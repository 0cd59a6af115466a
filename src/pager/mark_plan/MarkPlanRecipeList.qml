import QtQuick
import QtQuick.Controls
import Qt.labs.qmlmodels
import Savorlark

// The plan tab's recipe picker: the list the drawer chose as a grid under its title, its
// loading and empty states. A tap asks for the meal-time menu, a long press opens the recipe.
Item {
    id: picker

    required property MarkPlanPageLogic logic
    // The pantry filter, for the plans already made with the chosen chip's food.
    property SearchSelectInventoryLogic inventory: null
    property real itemWidth: 200
    property real windowWidth: Window.window ? Window.window.width : width
    property real bottomInset: 0

    signal cardTapped(int index, point windowPos)
    signal tagCardTapped(string recipeId, point windowPos)
    // A pantry item of the embedded pantry list: its name is to be planned.
    signal pantryNameTapped(string name, point windowPos)
    // The shown list scrolled by dy (towards its end when positive).
    signal contentMoved(real dy)

    readonly property bool tagView: logic.listType === SearchListType.TAG
    // The pantry view shows the pantry itself (its plan-list mode) while it holds items.
    readonly property bool pantryView: logic.listType === SearchListType.INVENTORY
    readonly property int columns: gridMetrics.count
    onColumnsChanged: if (columns > 0) logic.setTagColumns(columns)
    Component.onCompleted: if (columns > 0) logic.setTagColumns(columns)

    // The line in the window under which a tag's heading no longer counts as passed.
    readonly property real tagLine: 180
    function followTagLine() {
        if (!picker.tagView || !tagList.visible)
            return
        const line = picker.tagLine - tagList.mapToItem(null, 0, 0).y
        // A heading exactly on the line is not passed: look just above it.
        picker.logic.onTagRowAtLine(tagList.indexAt(0, tagList.contentY + line - 0.01))
    }

    // Set once the window has taken the picker's first frame to draw (see HomeCardPager): the
    // views make the rows beyond what they show only then, so the tab shows sooner.
    property bool pastFirstFrame: false
    function markPastFirstFrame() { pastFirstFrame = true }
    Connections {
        target: picker.Window.window
        enabled: !picker.pastFirstFrame
        function onAfterAnimating() { Qt.callLater(picker.markPastFirstFrame) }
    }

    function jumpToTop() {
        grid.positionViewAtBeginning()
        tagList.positionViewAtBeginning()
    }

    // Made only while they show.
    Loader {
        anchors.fill: parent
        active: picker.logic.loadState === 0
        sourceComponent: PagerLoading {}
    }
    Loader {
        anchors.fill: parent
        active: picker.logic.loadState === 2
        sourceComponent: MyErrorWidget { objectName: "pickerError" }
    }
    Loader {
        anchors.fill: parent
        active: picker.logic.loadState === 1 && (picker.tagView ? tagList.count === 0 : grid.count === 0)
        sourceComponent: MyErrorWidget {
            objectName: "pickerEmpty"
            message: picker.logic.emptyText
            picture: picker.logic.emptyRecipeBox ? recipeBox : null
            buttons: picker.logic.emptyButton.length > 0
                     ? [{ text: picker.logic.emptyButton, onTap: () => picker.logic.emptyAction() }] : []
            Component { id: recipeBox; ErrorImage { kind: 2; size: 180 * 256 / 200 } }
        }
    }

    RecipeGridMetrics {
        id: gridMetrics
        width: grid.width
        itemWidth: picker.itemWidth
        windowWidth: picker.windowWidth
        textScale: Theme.textScale
    }

    GridView {
        id: grid
        objectName: "pickerGrid"
        anchors.fill: parent
        visible: picker.logic.loadState === 1 && !picker.tagView && !picker.pantryView && count > 0
        clip: true
        model: picker.logic.picker
        cellWidth: gridMetrics.count > 0 ? width / gridMetrics.count : width
        cellHeight: gridMetrics.cardHeight
        cacheBuffer: picker.pastFirstFrame ? cellHeight * 2 : 0
        bottomMargin: picker.bottomInset
        reuseItems: true
        // Scrolling closes the keyboard; the pointer's scroll marks no card.
        onMovementStarted: {
            forceActiveFocus()
            currentIndex = -1
        }
        ScrollBar.vertical: ScrollBar {
            policy: ScrollBar.AlwaysOn
            visible: size < 1
        }
        // The keyboard: the arrows and pages move the current card, Enter taps it.
        activeFocusOnTab: true
        keyNavigationEnabled: true
        currentIndex: -1
        highlightMoveDuration: 0
        highlight: FocusRing { target: grid; radius: 12 }
        Keys.onPressed: (event) => gridKeys.handle(event)
        DesktopListKeys {
            id: gridKeys
            view: grid
            onActivated: function(index) {
                const cell = grid.itemAtIndex(index)
                if (cell)
                    picker.cardTapped(index, cell.mapToItem(null, cell.width / 2, cell.height / 2))
            }
        }
        property real lastY: 0
        onContentYChanged: {
            picker.contentMoved(contentY - lastY)
            lastY = contentY
        }
        header: Column {
            width: grid.width
            // A list shown from its start keeps its whole header in view when the header grows.
            onHeightChanged: if (grid.contentY <= 0) Qt.callLater(grid.positionViewAtBeginning)
            // The plans already made with the chosen pantry food (a pick's item chip only).
            Column {
                id: usedPlans
                objectName: "alreadyPlanned"
                width: parent.width
                readonly property string query: picker.logic.chosenInventoryQuery
                property var names: []
                function refresh() {
                    names = picker.inventory && query.length > 0 ? picker.inventory.usedPlanNames(query) : []
                }
                onQueryChanged: refresh()
                Component.onCompleted: refresh()
                Connections {
                    target: picker.inventory
                    function onListChanged() { usedPlans.refresh() }
                }
                visible: names.length > 0
                spacing: 6
                Label {
                    width: parent.width
                    leftPadding: 4
                    text: qsTrId("已添加%s的计划").replace("%s", picker.logic.chosenInventoryName)
                    textFormat: Text.PlainText
                    elide: Text.ElideRight
                    font.pixelSize: Theme.text.titleLarge
                    font.weight: Font.Light
                    color: Theme.colors.onSurface
                }
                Flow {
                    width: parent.width
                    spacing: 6
                    Repeater {
                        model: usedPlans.names
                        delegate: Label {
                            required property string modelData
                            text: modelData
                            textFormat: Text.PlainText
                            padding: 4
                            font.pixelSize: Theme.text.labelMedium
                            color: Theme.colors.onSecondaryContainer
                            background: Rectangle {
                                radius: 6
                                color: Theme.colors.secondaryContainer
                            }
                        }
                    }
                }
                Rectangle {
                    width: parent.width
                    height: 1
                    color: Theme.colors.outlineVariant
                }
            }
            Label {
                objectName: "pickerTitle"
                width: parent.width
                height: 40
                verticalAlignment: Text.AlignVCenter
                leftPadding: 4
                text: picker.logic.title
                textFormat: Text.PlainText
                elide: Text.ElideRight
                font.pixelSize: Theme.text.titleMedium
                color: Theme.colors.onSurface
            }
        }
        delegate: Item {
            id: cell
            required property var model
            required property int index
            width: grid.cellWidth
            height: grid.cellHeight
            RecipeGridCell {
                row: cell.model
                metrics: gridMetrics
                onClicked: (pos) => picker.cardTapped(cell.index, pos)
                onLongClicked: (pos) => picker.logic.onRecipeLongTap(cell.index)
            }
        }
    }

    // The pantry view: the pantry page in its plan-list mode, made while the view shows.
    Loader {
        id: pantryList
        objectName: "pickerPantry"
        anchors.fill: parent
        anchors.bottomMargin: picker.bottomInset
        active: picker.pantryView && picker.logic.loadState === 1 && grid.count > 0
        visible: active
        sourceComponent: InventoryPage {
            pageType: 3
            onPlanNameTapped: (name, windowPos) => picker.pantryNameTapped(name, windowPos)
        }
    }

    // The tag view: one flat list of headings and card rows, every tag with recipes in order.
    ListView {
        id: tagList
        objectName: "pickerTagList"
        anchors.fill: parent
        visible: picker.logic.loadState === 1 && picker.tagView && count > 0
        clip: true
        model: picker.logic.tagRows
        bottomMargin: picker.bottomInset
        cacheBuffer: picker.pastFirstFrame ? gridMetrics.cardHeight * 2 : 0
        // Scrolling hands the rows on: a heading and a row of cards each keep their items and
        // take another row's values, the cards reading theirs in C++ (RecipeGridRow).
        reuseItems: true
        onMovementStarted: forceActiveFocus()
        property real lastY: 0
        onContentYChanged: {
            picker.contentMoved(contentY - lastY)
            lastY = contentY
            picker.followTagLine()
        }
        ScrollBar.vertical: ScrollBar {
            policy: ScrollBar.AlwaysOn
            visible: size < 1
        }
        delegate: DelegateChooser {
            role: "heading"
            DelegateChoice {
                roleValue: true
                delegate: Item {
                    objectName: "pickerTagHeading"
                    required property string title
                    width: ListView.view.width
                    height: 48
                    Text {
                        anchors.left: parent.left
                        anchors.leftMargin: 4
                        anchors.bottom: parent.bottom
                        anchors.bottomMargin: 6
                        width: parent.width - 8
                        text: parent.title
                        textFormat: Text.PlainText
                        elide: Text.ElideRight
                        font.pixelSize: Theme.text.headlineSmall
                        font.weight: Font.Light
                        color: Theme.colors.onSurface
                    }
                }
            }
            DelegateChoice {
                roleValue: false
                // As many cells as the grid has columns, whatever the row holds: a row that
                // takes another one's values keeps its cells (the last row of a tag leaves
                // the ones it has no card for hidden).
                delegate: Row {
                    id: cardRow
                    required property var cards
                    width: ListView.view.width
                    height: gridMetrics.cardHeight
                    Repeater {
                        model: Math.max(1, gridMetrics.count)
                        delegate: Item {
                            id: tagCell
                            required property int index
                            // The row's cards are read in C++ (RecipeCardList), no script values.
                            visible: tagCard.hasRow
                            width: gridMetrics.count > 0 ? tagList.width / gridMetrics.count : tagList.width
                            height: gridMetrics.cardHeight
                            RecipeGridCell {
                                id: tagCard
                                cards: cardRow.cards
                                cardIndex: tagCell.index
                                metrics: gridMetrics
                                onClicked: (pos) => picker.tagCardTapped(tagCard.rowUid, pos)
                                onLongClicked: (pos) => picker.logic.onTagCardLongTap(tagCard.rowUid)
                            }
                        }
                    }
                }
            }
        }
        Connections {
            target: picker.logic
            function onScrollToTagRow(row) { tagList.positionViewAtIndex(row, ListView.Beginning) }
        }
    }
}
