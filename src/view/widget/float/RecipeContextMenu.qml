import QtQuick
import Savorlark

// The standard long-press menu of a recipe: its items come from RecipeMenuLogic, which runs
// the chosen one (the delete asks first).
FloatMenu {
    id: menu
    objectName: "recipeContextMenu"

    property alias logic: menuLogic

    RecipeMenuLogic {
        id: menuLogic
        stamps: RecordStamps
        recipes: Session.recipes
        plans: Session.plans
        shopping: Session.shopping
        navigator: Navigator
        planPop: Session.planPop
        dialogs: DialogKit
        syncs: SyncRequests
    }

    // A recipe holder row (recipeId, recipeNameShow, isStarred).
    function showRow(row, windowPos) {
        labels = menuLogic.recipeMenu(row)
        headText = menuLogic.headText
        popupAt(windowPos)
    }
    // A recipe by uid, read from the recipe holder.
    function showRecipe(uid, windowPos) {
        labels = menuLogic.recipeMenuOf(uid)
        headText = menuLogic.headText
        popupAt(windowPos)
    }
    // A tile of the recently viewed card.
    function showRecent(row, windowPos) {
        labels = menuLogic.recentMenu(row)
        headText = menuLogic.headText
        popupAt(windowPos)
    }

    // A plan entry by uid, read from the plan holder; nothing when it is gone.
    function showPlan(planUid, windowPos) {
        labels = menuLogic.planMenu(planUid)
        headText = menuLogic.headText
        if (labels.length > 0)
            popupAt(windowPos)
    }

    onTriggered: function(label) { menuLogic.trigger(label) }
}
