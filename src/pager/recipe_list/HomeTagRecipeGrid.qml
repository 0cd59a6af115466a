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

    // The keyboard's place among the cards: a section and a card of it. The sections are one
    // Tab stop: the arrows move the ring card by card and row by row, from one section into the
    // next, Enter opens the card's recipe, the menu key or Shift+F10 its menu.
    property int keySection: -1
    property int keyCard: -1
    // The section's entry, made if it was not (the list brings it into reach).
    function sectionEntry(s) {
        let entry = list.itemAtIndex(s)
        if (!entry) {
            list.positionViewAtIndex(s, ListView.Contain)
            entry = list.itemAtIndex(s)
        }
        return entry
    }
    function cardCount(s) {
        const entry = sectionEntry(s)
        return entry ? entry.cardCount : 0
    }
    // The next section with cards towards dir; -1 when none.
    function sectionWithCards(from, dir) {
        for (let s = from; s >= 0 && s < list.count; s += dir)
            if (cardCount(s) > 0)
                return s
        return -1
    }
    readonly property int keyColumns: Math.max(1, metrics.count)
    // Puts the ring on that card and brings it into sight, with its header for a first row.
    function placeKey(s, card) {
        const entry = sectionEntry(s)
        if (!entry)
            return
        keySection = s
        keyCard = card
        keySpot.entry = entry
        const row = Math.floor(card / keyColumns)
        const top = entry.y + (row === 0 ? 0 : body.headerHeight + row * metrics.cardHeight)
        const bottom = entry.y + body.headerHeight + (row + 1) * metrics.cardHeight
        const first = list.originY
        const last = Math.max(first, list.originY + list.contentHeight - list.height)
        let y = list.contentY
        if (top < y)
            y = top
        else if (bottom > y + list.height)
            y = bottom - list.height
        list.contentY = Math.max(first, Math.min(last, y))
    }
    // The keyboard arriving: the first card in sight, or where it was.
    function keyArrived() {
        if (keySection >= 0 && keySection < list.count && keyCard < cardCount(keySection)) {
            placeKey(keySection, keyCard)
            return
        }
        let s = Math.max(0, list.indexAt(10, list.contentY + 1))
        const entry = sectionEntry(s)
        if (!entry)
            return
        const row = Math.max(0, Math.ceil((list.contentY - entry.y - body.headerHeight) / metrics.cardHeight))
        let card = row * keyColumns
        if (card >= entry.cardCount) {
            s = sectionWithCards(s + 1, 1)
            card = 0
        }
        if (s >= 0)
            placeKey(s, card)
    }
    // The cell of the ring's card, made where the ring is in sight.
    function keyCell() {
        const entry = keySpot.entry
        if (!entry || !keySpot.visible)
            return null
        const grid = entry.cardGrid()
        if (!grid)
            return null
        let cell = grid.itemAtIndex(keyCard)
        if (!cell) {
            grid.forceLayout()
            cell = grid.itemAtIndex(keyCard)
        }
        return cell && cell.card ? cell : null
    }
    function moveKey(key) {
        const n = cardCount(keySection)
        const cols = keyColumns
        const col = keyCard % cols
        switch (key) {
        case Qt.Key_Right:
            if (keyCard + 1 < n) return placeKey(keySection, keyCard + 1)
            const after = sectionWithCards(keySection + 1, 1)
            if (after >= 0) placeKey(after, 0)
            return
        case Qt.Key_Left:
            if (keyCard > 0) return placeKey(keySection, keyCard - 1)
            const before = sectionWithCards(keySection - 1, -1)
            if (before >= 0) placeKey(before, cardCount(before) - 1)
            return
        case Qt.Key_Down:
            if (keyCard + cols < n) return placeKey(keySection, keyCard + cols)
            // A last row shorter than this one: its last card.
            if (Math.floor(keyCard / cols) < Math.floor((n - 1) / cols)) return placeKey(keySection, n - 1)
            const below = sectionWithCards(keySection + 1, 1)
            if (below >= 0) placeKey(below, Math.min(col, cardCount(below) - 1))
            return
        case Qt.Key_Up:
            if (keyCard >= cols) return placeKey(keySection, keyCard - cols)
            const above = sectionWithCards(keySection - 1, -1)
            if (above < 0) return placeKey(keySection, keyCard)
            const m = cardCount(above)
            placeKey(above, Math.min(Math.floor((m - 1) / cols) * cols + col, m - 1))
            return
        }
    }
    function handleKey(event) {
        if (keySection < 0) {
            keyArrived()
            if (keySection < 0)
                return
        }
        switch (event.key) {
        case Qt.Key_Right:
        case Qt.Key_Left:
        case Qt.Key_Down:
        case Qt.Key_Up:
            moveKey(event.key)
            break
        case Qt.Key_PageDown:
        case Qt.Key_PageUp:
            for (let i = Math.max(1, Math.floor(list.height / metrics.cardHeight) - 1); i > 0; --i)
                moveKey(event.key === Qt.Key_PageDown ? Qt.Key_Down : Qt.Key_Up)
            break
        case Qt.Key_Home: {
            const s = sectionWithCards(0, 1)
            if (s >= 0) placeKey(s, 0)
            list.positionViewAtBeginning()
            break
        }
        case Qt.Key_End: {
            const s = sectionWithCards(list.count - 1, -1)
            if (s >= 0) placeKey(s, cardCount(s) - 1)
            list.positionViewAtEnd()
            break
        }
        case Qt.Key_Return:
        case Qt.Key_Enter:
        case Qt.Key_Space: {
            const cell = keyCell()
            if (cell)
                body.openRecipe(cell.card.rowUid)
            break
        }
        case Qt.Key_Menu:
        case Qt.Key_F10: {
            if (event.key === Qt.Key_F10 && !(event.modifiers & Qt.ShiftModifier))
                return
            const cell = keyCell()
            if (!cell)
                break
            if (!body.recipeMenu)
                body.recipeMenu = menuComponent.createObject(body)
            body.recipeMenu.showRecipe(cell.card.rowUid, keySpot.mapToItem(null, keySpot.width / 2, keySpot.height / 2))
            break
        }
        default:
            return
        }
        event.accepted = true
    }
    Connections {
        target: body.logic
        function onListChanged() { body.keySection = -1 }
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
        activeFocusOnTab: true
        keyNavigationEnabled: false
        Keys.onPressed: (event) => body.handleKey(event)
        onActiveFocusChanged: if (activeFocus) body.keyArrived()
        // The ring over the keyboard's card, in the list's content beside the sections.
        Item {
            id: keySpot
            parent: list.contentItem
            // The entry of the ring's section; another section handed it on hides the ring.
            property Item entry: null
            readonly property bool placed: entry !== null && entry.index === body.keySection && entry.hasRecipes
            x: (body.keyCard % body.keyColumns) * width
            y: placed ? entry.y + body.headerHeight + Math.floor(body.keyCard / body.keyColumns) * height : 0
            width: list.sectionWidth / body.keyColumns
            height: metrics.cardHeight
            visible: placed && list.activeFocus
            FocusRing {
                target: list
                anchors.fill: parent
                radius: 12
            }
        }
        delegate: Item {
            id: section
            required property int index
            required property string tagName
            required property bool hasRecipes
            required property var cards
            // The section's cards as a model the grid keeps: the next tag's cards change its
            // rows in place (see RecipeCardListModel).
            RecipeCardListModel {
                id: sectionCards
                cards: section.hasRecipes ? section.cards : undefined
            }
            readonly property int cardCount: hasRecipes ? sectionCards.count : 0
            // The grid view of the section's cards, for the keyboard's card.
            function cardGrid() {
                for (let i = 0; i < grid.children.length; ++i)
                    if (grid.children[i].objectName === "sliverGrid")
                        return grid.children[i]
                return null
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
