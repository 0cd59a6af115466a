import QtQuick
import QtQuick.Controls
import Savorlark

// A row of the home list: RecipeItem with the cover 140 by 87 and a more button; a tap opens
// the recipe, a long press, a right click or the more button its menu.
Item {
    id: homeRow

    required property var info
    required property string uid
    property int showType: RecipeRows.UpdateTime

    signal openRecipe(string uid)
    signal showMenu(var row, point windowPos)

    RecipeItem {
        id: item
        anchors.fill: parent
        info: homeRow.info
        showType: homeRow.showType
        imageWidth: 140
        imageHeight: 87
        onClicked: homeRow.openRecipe(homeRow.uid)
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
}
