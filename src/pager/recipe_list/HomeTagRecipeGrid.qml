import QtQuick
import QtQuick.Controls
import Savorlark

// The tag sections as cards: one entry per section, its named header over a grid whose cards
// are made only as they come into view. A tag without recipes keeps its place with no room.
Item {
    id: body

    required property RecipeListPageLogic logic
    // Whether the page shows this body. Not its visibility, which it also loses while a page
    // covers the home page: the views keep their models, and so their scroll positions.
    property bool shown: true
    property real listContentWidth: width

    signal openRecipe(string uid)

    readonly property real headerHeight: 32 + headerMetrics.height + 6
    readonly property real itemWidth: logic.homeGridRecipeSize > 1 ? logic.homeGridRecipeSize
                                                                   : logic.gridItemWidth(listContentWidth, Window.window ? Window.window.width : width)

    // y counts from the top of the first section. The view's own coordinates start at its
    // origin, which moves as sections of estimated height are made and dropped.
    function animateTo(y) {
        // The top is the first row; anywhere else lands by the offset alone.
        landOn = y <= 0 ? 0 : -1
        glideTo(y)
    }
    // Glides to the section by its offset, then puts its header exactly at the top: the origin
    // may still move while rows of estimated height are made on the way.
    function scrollToSection(section) {
        landOn = section
        glideTo(body.logic.sectionOffset(section))
    }
    property int landOn: -1
    function glideTo(y) {
        toSection.to = list.originY + Math.max(0, Math.min(y, list.contentHeight - list.height))
        toSection.restart()
    }
    NumberAnimation {
        id: toSection
        target: list
        property: "contentY"
        duration: 150
        easing.type: Easing.InOutQuad
        onFinished: if (body.landOn >= 0) {
            list.positionViewAtIndex(body.landOn, ListView.Beginning)
            body.landOn = -1
        }
    }

    TextMetrics {
        id: headerMetrics
        font.pixelSize: Theme.text.headlineMedium
        font.weight: 300
        text: "Hg"
    }
    // The cards' size for the whole body; every section shares it.
    readonly property RecipeGridMetrics cardMetrics: metrics
    RecipeGridMetrics {
        id: metrics
        width: list.sectionWidth
        itemWidth: body.itemWidth
        windowWidth: Window.window ? Window.window.width : body.width
        textScale: Theme.textScale
    }
    // The cards of every section: a section scrolled in takes the cards of the rows that went
    // by. Each section with a pool of its own made its cards and its spares in the frame it
    // came into view, until the list had made every section it hands on.
    RecipeGridCardPool {
        id: sharedCards
        columns: metrics.count
        cellWidth: metrics.count > 0 ? list.sectionWidth / metrics.count : list.sectionWidth
        cellHeight: metrics.cardHeight
        card: Component {
            RecipeGridCell {
                objectName: "gridCard"
                metrics: body.cardMetrics
            }
        }
        onClicked: (uid, pos) => body.openRecipe(uid)
        onLongClicked: function(uid, pos) {
            if (!body.recipeMenu)
                body.recipeMenu = menuComponent.createObject(body)
            body.recipeMenu.showRecipe(uid, pos)
        }
    }
    // The recipe menu of a long press or right click, made at its first use.
    property RecipeContextMenu recipeMenu: null
    Component {
        id: menuComponent
        RecipeContextMenu {}
    }

    function layoutSections() {
        // The body shown gives the offsets; the hidden one leaves them alone.
        if (body.shown) logic.setSectionGeometry(body.headerHeight, metrics.cardHeight, metrics.count)
    }
    onHeaderHeightChanged: layoutSections()
    onShownChanged: layoutSections()
    Component.onCompleted: layoutSections()
    Connections {
        target: metrics
        function onLayoutChanged() { body.layoutSections() }
    }
    Connections {
        target: body.logic
        function onListChanged() { body.layoutSections() }
    }

    // The sections of the next screens made before a scroll needs them, with their cards.
    ViewWarmer {
        view: list
        active: body.shown
    }

    ListView {
        id: list
        objectName: "tagSectionGrid"
        anchors.fill: parent
        anchors.leftMargin: 4
        anchors.rightMargin: 4
        clip: true
        model: body.shown ? body.logic.gridSections : null
        // Scrolling hands the sections on: a section keeps its grid, its menu and its pool of
        // cards and shows another tag's recipes with them. A new section for every tag that
        // scrolled in made all of that again, its pool three rows of spare cards besides.
        reuseItems: true
        // The scroll bar has a lane of its own beside the sections, never over their last cards.
        readonly property real sectionWidth: width - (sectionBar.visible ? sectionBar.width : 0)
        ScrollBar.vertical: ScrollBar { id: sectionBar; objectName: "sectionScrollBar"; policy: ScrollBar.AlwaysOn; visible: size < 1 }
        onContentYChanged: if (body.shown) body.logic.onListScrolled(
                               contentY - originY + body.logic.followLine - list.mapToItem(null, 0, 0).y)
        delegate: Item {
            id: section
            required property string tagName
            required property bool hasRecipes
            required property var cards
            // The section's cards as a model the grid keeps: the next tag's cards change its
            // rows in place (see RecipeCardListModel).
            RecipeCardListModel {
                id: sectionCards
                cards: section.hasRecipes ? section.cards : undefined
            }
            width: list.sectionWidth
            height: hasRecipes ? body.headerHeight + grid.height : 0
            visible: hasRecipes
            Text {
                objectName: "sectionHeader"
                x: 6
                y: 32
                width: parent.width - 12
                text: section.tagName
                textFormat: Text.PlainText
                elide: Text.ElideRight
                color: Theme.colors.onSurface
                font.pixelSize: Theme.text.headlineMedium
                font.weight: 300
            }
            RecipeGridSliver {
                id: grid
                y: body.headerHeight
                width: parent.width
                height: implicitHeight
                flickable: list
                model: sectionCards
                itemCount: sectionCards.count
                itemWidth: body.itemWidth
                cardPool: sharedCards
                onRecipeClicked: function(uid) { body.openRecipe(uid) }
            }
        }
    }
}
