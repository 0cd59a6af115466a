import QtQuick
import QtQuick.Controls
import QtQuick.Layouts
import Savorlark

// The "详情" tab of the tag page: the tag bar beside the chosen entry's recipes. A tap edits
// the recipe's tags in the picker; a long press opens the recipe.
Item {
    id: root
    objectName: "tagRecipeListPage"

    required property TagRecipeListLogic logic
    required property TagMenu tagMenu
    property alias bar: bar

    PagerLoading {
        anchors.fill: parent
        visible: root.logic.loadState === 0
    }
    MyErrorWidget {
        anchors.fill: parent
        visible: root.logic.loadState === 2
    }
    MyErrorWidget {
        objectName: "noRecipes"
        anchors.fill: parent
        visible: root.logic.loadState === 1 && root.logic.allCount === 0
        message: qsTrId("内容为空")
    }
    RowLayout {
        anchors.fill: parent
        spacing: 0
        visible: root.logic.loadState === 1 && root.logic.allCount > 0
        TagBarColumn {
            id: bar
            objectName: "detailBar"
            Layout.preferredWidth: 144
            Layout.fillHeight: true
            logic: root.logic
            tagMenu: root.tagMenu
        }
        CommonVerticalDivider { Layout.fillHeight: true }
        TagRecipeRows {
            Layout.fillWidth: true
            Layout.fillHeight: true
            logic: root.logic
        }
    }
}
