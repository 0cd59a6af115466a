import QtQuick
import QtQuick.Controls
import Savorlark

// A row of the home list: the cover 140 by 87, the name, the tag line or not (showType) and the
// time line, and a more button; a tap opens the recipe, a long press, a right click or the more
// button its menu (with the row's map). The view hands the holder's row (holderRow) as it is:
// the row reads it in C++, and its texts are one picture (HomeRowLines). The items are laid out
// as RecipeItem lays out its time layouts.
RecipeRowBase {
    id: homeRow

    required holderRow
    // The list's colours and fonts.
    property HomeRowLook look
    property int showType: RecipeRows.UpdateTime

    // False where the list itself is the Tab stop and opens the current row's menu by the
    // menu key: a Tab over every row's button would never leave a long list.
    property bool moreTakesTab: true

    signal openRecipe(string uid)
    signal showMenu(var row, point windowPos)

    // The menu as the more button opens it.
    function openMenu() {
        showMenu(info, more.mapToItem(null, more.width / 2, more.height / 2))
    }

    readonly property real imageWidth: 140
    readonly property real imageHeight: 87

    Rectangle {
        anchors.fill: parent
        visible: tap.pressed
        color: homeRow.look.pressedTint
    }
    TapHandler {
        id: tap
        onTapped: homeRow.openRecipe(homeRow.recipeId)
    }
    LongSecondaryGestureDetector {
        anchors.fill: parent
        onContextRequested: (pos) => homeRow.showMenu(homeRow.info, pos)
    }

    Item {
        id: cover
        x: 16
        y: 8
        width: homeRow.imageWidth
        height: homeRow.imageHeight
        // Under the picture too: a cover still loading or that cannot be read shows on the
        // tile, not on the page's ground.
        Rectangle {
            objectName: "coverPlaceholder"
            anchors.fill: parent
            radius: 12
            color: homeRow.look.placeholder
        }
        MyImageWidget {
            objectName: "rowCover"
            anchors.fill: parent
            visible: homeRow.coverUri.length > 0
            info: homeRow.coverUri.length === 0 ? undefined
                  : ImageInfos.userImage(homeRow.coverUri, cover.width, cover.height, 12)
        }
        RecipeStarBadge {
            anchors.top: parent.top
            anchors.right: parent.right
            anchors.margins: 6
            recipeId: homeRow.recipeId
            isStarred: homeRow.starred
        }
    }
    HomeRowLines {
        objectName: "rowLines"
        x: cover.x + cover.width + 12
        width: parent.width - x - more.width - 8
        height: parent.height
        row: homeRow
        showType: homeRow.showType
        clock: RecipeRows.clock
        nameFont: homeRow.look.nameFont
        tagFont: homeRow.look.tagFont
        timeFont: homeRow.look.timeFont
        nameColor: homeRow.look.nameColor
        tagColor: homeRow.look.tagColor
        timeColor: homeRow.look.timeColor
    }
    ToolButton {
        id: more
        objectName: "rowMore"
        anchors.right: parent.right
        anchors.verticalCenter: parent.verticalCenter
        ToolTip.visible: hovered
        ToolTip.delay: 600
        ToolTip.text: qsTrId("更多")
        width: 48
        height: 48
        focusPolicy: homeRow.moreTakesTab ? Qt.StrongFocus : Qt.NoFocus
        onPressed: homeRow.openMenu()
        contentItem: AppSymbolIcon {
            symbol: 0xE5D4
            size: 24 * Theme.textScale
            color: homeRow.look.moreColor
        }
    }
}
