import QtQuick
import Savorlark

// One card of a recipe grid from a row of either row form: the grid's own (uid, name, cover,
// starred, subText) or the state holders' (recipeId, recipeNameShow, coverUri, isStarred); or
// the card at cardIndex of a RecipeCardList (cards).
// The row is read in C++ (RecipeGridRow), so a card handed to another row makes no script
// values: the bindings below take its typed values as they are.
RecipeGridCard {
    id: cell

    // A view's row object, a map or a script object (see RecipeGridRow).
    property alias row: rowData.row
    property alias cards: rowData.cards
    property alias cardIndex: rowData.cardIndex
    property RecipeGridMetrics metrics

    // Held in C++ as the card's texts are (see RecipeCardBase).
    property alias rowUid: rowData.uid
    readonly property bool hasRow: rowData.hasUid

    RecipeGridRow {
        id: rowData
    }

    name: rowData.name
    tileText: rowData.tileText
    subText: rowData.subText
    recipeId: rowData.uid
    imageUri: rowData.cover
    isStarred: rowData.starred
    // A hit that is no recipe (no uid) never shows a star.
    showStar: rowData.hasUid
    cardWidth: metrics ? metrics.cardWidth : 0
    cardHeight: metrics ? metrics.cardHeight : 0
    imageHeight: metrics ? metrics.imageHeight : 0
    nameTitleMedium: metrics ? metrics.nameIsTitleMedium : false
}
