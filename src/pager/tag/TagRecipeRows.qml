import QtQuick
import QtQuick.Controls
import Savorlark

// The recipes beside a tag bar: with a target tag (the add/remove page) each row links or
// unlinks it; without one a tap edits the recipe's tags in the picker.
Item {
    id: root

    required property TagRecipeListLogic logic
    // The add/remove page's tag; empty on the "详情" tab.
    property string targetTagUid: ""

    MyErrorWidget {
        objectName: "noShownRecipe"
        anchors.fill: parent
        visible: list.count === 0
    }
    ListView {
        id: list
        objectName: "tagRecipeRows"
        anchors.fill: parent
        clip: true
        model: root.logic.shown
        reuseItems: true
        ScrollBar.vertical: ScrollBar { policy: ScrollBar.AlwaysOn; visible: size < 1 }
        delegate: Item {
            id: row
            required property var info
            required property string uid
            width: ListView.view.width
            height: item.implicitHeight + 16
            RecipeItem {
                id: item
                x: 8
                y: 8
                width: parent.width - 16
                info: row.info
                showType: root.targetTagUid === "" ? RecipeRows.Tag : RecipeRows.TagSelect
                imageWidth: 64
                imageHeight: 64
                hasTag: root.targetTagUid !== "" && row.info && root.logic.recipeHasTag(row.uid, root.targetTagUid)
                onClicked: {
                    if (root.targetTagUid === "")
                        root.logic.onRecipeClick(row.uid)
                    else
                        root.logic.onToRecipeModifyTagClick(row.uid, root.targetTagUid)
                }
                onLongClicked: root.logic.onRecipeLongClick(row.uid)
            }
        }
    }
}
