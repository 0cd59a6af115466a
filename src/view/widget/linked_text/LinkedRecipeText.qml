import QtQuick
import QtQuick.Controls
import Savorlark

// A recipe text whose web addresses and recipe names are links. The styled text is made in
// C++ from escaped runs; a tapped link goes back there by its run number.
Label {
    id: root

    property alias sourceText: logic.text
    property alias leadingText: logic.leading
    property alias termSet: logic.termSet
    property alias logic: logic

    signal openRecipe(string uid)
    signal chooseRecipe(var recipes)
    signal showSnack(string message)

    // A tapped recipe name opens its detail page; with several of that name the user picks;
    // a name or address that cannot be opened says so.
    property bool opensRecipes: true

    function openDetails(uid) {
        Navigator.openPage(DetailsRoutes.page, DetailsRoutes.recipeArguments(uid))
    }

    LinkedTextLogic {
        id: logic
        recipes: Session.recipes
        links: Links
        onOpenRecipe: (uid) => {
            root.openRecipe(uid)
            if (root.opensRecipes)
                root.openDetails(uid)
        }
        onChooseRecipe: (recipes) => {
            root.chooseRecipe(recipes)
            if (!root.opensRecipes)
                return
            root.choices = recipes
            DialogKit.showCupBottomSheetListView(choiceCard, recipes.length)
        }
        onShowSnack: (message) => {
            root.showSnack(message)
            if (root.opensRecipes)
                DialogKit.showSnackBar(message)
        }
    }

    // Recipes of one name told apart by their cards: cover, name and when each was last seen.
    property var choices: []
    Component {
        id: choiceCard
        Item {
            id: card
            required property int index
            readonly property var row: root.choices[index] || ({})
            objectName: "linkedChoice" + index
            width: ListView.view ? ListView.view.width : 0
            height: 96
            function choose() {
                const uid = card.row.uid
                DialogKit.back()
                root.openDetails(uid)
            }
            // The keyboard's way: each row a Tab stop, Enter or Space opens it.
            activeFocusOnTab: true
            Keys.onPressed: function(event) {
                if (!DesktopKeys.activates(event.key, event.modifiers)) return
                event.accepted = true
                card.choose()
            }
            FocusRing { target: card; anchors.fill: parent }
            RecipeItem {
                anchors.fill: parent
                info: card.row
                showType: RecipeRows.UpdateTime
                imageWidth: 120
                imageHeight: 80
                noMaterial: true
                onClicked: card.choose()
            }
        }
    }

    text: logic.styledText
    textFormat: Text.StyledText
    font.pixelSize: Theme.text.bodyLarge
    color: Theme.colors.onSurface
    wrapMode: Text.Wrap
    linkColor: color
    onLinkActivated: (link) => logic.activate(link)

    HoverHandler {
        enabled: root.hoveredLink.length > 0
        cursorShape: Qt.PointingHandCursor
    }
}
