import QtQuick
import Savorlark

// One card of a recipe grid from a row of either row form: the grid's own (uid, name, cover,
// starred, subText) or the state holders' (recipeId, recipeNameShow, coverUri, isStarred).
RecipeGridCard {
    id: cell

    property var row: ({})
    property RecipeGridMetrics metrics

    function pick(a, b, fallback) {
        // A row object goes with its model row, before a card that outlives it is given another.
        if (!row)
            return fallback
        if (row[a] !== undefined && row[a] !== null)
            return row[a]
        if (row[b] !== undefined && row[b] !== null)
            return row[b]
        return fallback
    }

    readonly property string rowUid: pick("uid", "recipeId", "")

    name: pick("name", "recipeNameShow", "")
    tileText: {
        const shown = pick("name", "recipeNameShow", "")
        return pick("cover", "coverUri", "").length > 0 || shown.length === 0 ? " " : shown
    }
    subText: pick("subText", "subText", "")
    recipeId: rowUid
    imageUri: pick("cover", "coverUri", "")
    isStarred: pick("starred", "isStarred", false)
    // A hit that is no recipe (no uid) never shows a star.
    showStar: rowUid.length > 0
    cardWidth: metrics ? metrics.cardWidth : 0
    cardHeight: metrics ? metrics.cardHeight : 0
    imageHeight: metrics ? metrics.imageHeight : 0
    nameTitleMedium: metrics ? metrics.nameIsTitleMedium : false
}
