import QtQuick
import QtQuick.Controls
import Qt.labs.qmlmodels
import Savorlark

// The tag sections as rows: one flat list of headers and rows, held to 600 and centred. A
// tag without recipes keeps its place with an empty header. Every entry has a fixed height,
// so the sections' offsets are known without laying them out.
Item {
    id: body

    required property RecipeListPageLogic logic
    // Whether the page shows this body. Not its visibility, which it also loses while a page
    // covers the home page: the views keep their models, and so their scroll positions.
    property bool shown: true

    signal openRecipe(string uid)
    signal showMenu(var row, point windowPos)

    readonly property real rowHeight: 103
    readonly property real headerHeight: 32 + headerMetrics.height + 8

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
        landOn = body.logic.headerRow(section)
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

    HomeRowLook { id: rowLook }

    TextMetrics {
        id: headerMetrics
        font.pixelSize: Theme.text.headlineMedium
        font.weight: 300
        text: "Hg"
    }
    function layoutSections() {
        // The body shown gives the offsets; the hidden one leaves them alone.
        if (body.shown) logic.setSectionGeometry(body.headerHeight, body.rowHeight, 0)
    }
    onHeaderHeightChanged: layoutSections()
    onShownChanged: layoutSections()
    Component.onCompleted: layoutSections()
    Connections {
        target: body.logic
        function onListChanged() { body.layoutSections() }
    }

    // The rows of the next screen made after the first frame and handed to the pool: at the
    // top no row has yet left for it, and the first two scroll steps made five rows between them.
    ViewWarmer {
        view: list
        active: body.shown
        screens: 1
    }

    ListView {
        id: list
        objectName: "tagSectionList"
        anchors.top: parent.top
        anchors.bottom: parent.bottom
        anchors.horizontalCenter: parent.horizontalCenter
        width: Math.min(parent.width, 600)
        clip: true
        model: body.shown ? body.logic.sections : null
        reuseItems: true
        ScrollBar.vertical: ScrollBar { policy: ScrollBar.AlwaysOn; visible: size < 1 }
        // One Tab stop for all the sections, as "全部": the arrows move the ring from row to
        // row over the headers, Enter opens the recipe, the menu key its menu.
        activeFocusOnTab: true
        keyNavigationEnabled: false
        currentIndex: -1
        highlightMoveDuration: 0
        highlight: FocusRing { target: list; radius: 4 }
        Keys.onPressed: (event) => listKeys.handle(event)
        DesktopListKeys {
            id: listKeys
            view: list
            // A header not made yet is made to be read: the keys move at most a page at a
            // time, so only the entries on the way are.
            passOver: function(index) {
                let entry = list.itemAtIndex(index)
                if (!entry) {
                    list.positionViewAtIndex(index, ListView.Contain)
                    entry = list.itemAtIndex(index)
                }
                return !entry || entry.isHeader === true
            }
            onActivated: (index) => {
                const row = list.itemAtIndex(index)
                if (row)
                    body.openRecipe(row.recipeId)
            }
            onMenuRequested: (index) => {
                const row = list.itemAtIndex(index)
                if (row)
                    row.openMenu()
            }
        }
        onContentYChanged: if (body.shown) body.logic.onListScrolled(
                               contentY - originY + body.logic.followLine - list.mapToItem(null, 0, 0).y)
        // Headers and recipe rows pooled apart, so a row handed on is always of its own kind
        // and keeps its items (one delegate for both made and dropped a recipe row whenever a
        // header took the place of a row).
        delegate: DelegateChooser {
            role: "kind"
            DelegateChoice {
                roleValue: "header"
                delegate: Item {
                    id: header
                    readonly property bool isHeader: true
                    required property string tagName
                    required property bool hasRecipes
                    width: ListView.view.width
                    height: hasRecipes ? body.headerHeight : 0
                    Text {
                        objectName: "sectionHeader"
                        visible: header.hasRecipes
                        x: 8
                        y: 32
                        width: parent.width - 16
                        text: header.tagName
                        textFormat: Text.PlainText
                        elide: Text.ElideRight
                        color: Theme.colors.onSurface
                        font.pixelSize: Theme.text.headlineMedium
                        font.weight: 300
                    }
                }
            }
            DelegateChoice {
                roleValue: "recipe"
                delegate: HomeRecipeRow {
                    required property int index
                    look: rowLook
                    moreTakesTab: false
                    width: ListView.view.width
                    height: body.rowHeight
                    showType: RecipeRows.UpdateTime
                    onOpenRecipe: function(uid) {
                        list.currentIndex = index
                        list.forceActiveFocus()
                        body.openRecipe(uid)
                    }
                    onShowMenu: function(row, pos) { body.showMenu(row, pos) }
                }
            }
        }
    }
}
