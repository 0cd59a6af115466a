import QtQuick
import QtQuick.Controls
import Savorlark

// The pantry names of the plan tab's ingredient filter that a recipe uses, under its card.
// Nothing without a recipe or a match.
Flow {
    id: foods

    property string recipeId
    property var filter: []
    // The names to show; read from the recipe holder unless the owner sets them.
    property var names: RecipeRows.foodBottomNames(Session.recipes, filter ? filter : [], recipeId)

    visible: names.length > 0
    height: visible ? implicitHeight + 8 : 0
    spacing: 0

    Repeater {
        model: foods.names
        delegate: Label {
            required property string modelData
            objectName: "foodName"
            leftPadding: 2
            rightPadding: 2
            topPadding: 1
            bottomPadding: 1
            text: modelData
            textFormat: Text.PlainText
            font.pixelSize: Theme.text.labelSmall
            color: Theme.colors.onSurface
        }
    }
}
