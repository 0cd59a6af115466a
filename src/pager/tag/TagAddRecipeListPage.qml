import QtQuick
import QtQuick.Controls
import QtQuick.Layouts
import Savorlark

// Links recipes to one tag, or unlinks them: each tap writes at once. The bar works on the
// tag page's shared list state, so a choice made here stays when the user returns.
Page {
    id: page
    objectName: "tagAddRecipeListPage"

    required property TagRecipeListLogic logic
    required property string tagUid
    property string tagName: ""

    header: MyAppBar {
        title: qsTrId("添加/移除 「%s」").replace("%s", page.tagName)
        showBack: Navigator.depth > 1
        onBack: Navigator.back()
    }

    TagMenu {
        id: tagMenu
        tags: Session.tags
        dialogs: Session.tagDialogs
        recipes: Session.recipes
    }

    PagerLoading {
        anchors.fill: parent
        visible: page.logic.loadState === 0
    }
    MyErrorWidget {
        anchors.fill: parent
        visible: page.logic.loadState === 2
    }
    MyErrorWidget {
        anchors.fill: parent
        visible: page.logic.loadState === 1 && page.logic.allCount === 0
        message: qsTrId("内容为空")
    }
    RowLayout {
        anchors.fill: parent
        spacing: 0
        visible: page.logic.loadState === 1 && page.logic.allCount > 0
        TagBarColumn {
            Layout.preferredWidth: 144
            Layout.fillHeight: true
            logic: page.logic
            tagMenu: tagMenu
            groupGap: 12
            topGap: 12
            childNameWidth: 0
        }
        CommonVerticalDivider { Layout.fillHeight: true }
        TagRecipeRows {
            Layout.fillWidth: true
            Layout.fillHeight: true
            logic: page.logic
            targetTagUid: page.tagUid
        }
    }
}
