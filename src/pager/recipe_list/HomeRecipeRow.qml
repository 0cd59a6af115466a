import QtQuick
import QtQuick.Controls
import Savorlark

// A row of the home list: RecipeItem with the cover 140 by 87 and a more button; a tap opens
// the recipe, a long press, a right click or the more button its menu (with the row's map).
// The view hands the holder's row (holderRow) as it is: the row reads it in C++.
RecipeItem {
    id: homeRow

    required holderRow

    signal openRecipe(string uid)
    signal showMenu(var row, point windowPos)

    imageWidth: 140
    imageHeight: 87
    onClicked: homeRow.openRecipe(homeRow.recipeId)
    onLongClicked: (pos) => homeRow.showMenu(homeRow.info, pos)
    trailing: Component {
        ToolButton {
            objectName: "rowMore"
            ToolTip.visible: hovered
            ToolTip.delay: 600
            ToolTip.text: qsTrId("更多")
            width: 48
            height: 48
            onPressed: homeRow.showMenu(homeRow.info, mapToItem(null, width / 2, height / 2))
            contentItem: AppSymbolIcon {
                symbol: 0xE5D4
                size: 24 * Theme.textScale
                color: Theme.colors.onSurfaceVariant
            }
        }
    }
}
