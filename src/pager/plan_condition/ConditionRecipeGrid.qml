import QtQuick
import QtQuick.Controls
import Savorlark

// The recipes a rule or term matches, under "预览匹配的菜谱（n）", as the recipe grid's small
// cards with their covers; a tap opens the recipe.
Column {
    id: preview
    property var model: null
    // The page's scroll view the grid lies in: only the cards near the view are made.
    property Flickable flickable: null
    readonly property real windowWidth: Window.window ? Window.window.width : width
    spacing: 8
    Text {
        objectName: "previewTitle"
        text: qsTrId("预览匹配的菜谱（%s）").replace("%s", preview.model ? preview.model.count : 0)
        textFormat: Text.PlainText
        color: Theme.colors.onSurface
        font.pixelSize: Theme.text.titleMedium
    }
    RecipeGridSliver {
        id: grid
        objectName: "previewGrid"
        width: preview.width
        height: implicitHeight
        flickable: preview.flickable
        model: preview.model
        // The small item size (GridItemSize small).
        itemWidth: grid.metrics.itemWidthFormType(0, preview.width, preview.windowWidth)
        windowWidth: preview.windowWidth
        ground: Theme.colors.surface
        onRecipeClicked: function(uid) {
            Navigator.openPage("qrc:/qt/qml/Savorlark/pager/details/DetailsPage.qml", { recipeId: uid })
        }
    }
}
