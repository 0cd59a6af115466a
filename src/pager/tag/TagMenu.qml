import QtQuick
import Savorlark

// The tag flows of the tag screens: the tag's long-press menu and what it leads to (a child's
// name, renaming, sorting, deleting with its blocking loading dialog), the add choice with
// its parent picker, and the recommended set. What is decided lives in TagDialogLogic.
FloatMenu {
    id: menu
    objectName: "tagMenu"

    required property TagController tags
    required property TagDialogLogic dialogs
    required property RecipeController recipes
    // The tag the menu is open for.
    property string tagUid: ""
    // The route of the parent picker, while it is open.
    property int parentPickRoute: -1

    // A long press or right click on a tag chip.
    function showTag(uid, windowPos) {
        if (!dialogs)
            return
        labels = dialogs.tagMenuItemsOf(uid)
        if (labels.length === 0)
            return
        tagUid = uid
        headText = dialogs.tagNameOf(uid)
        popupAt(windowPos)
    }

    onTriggered: function(label) {
        const uid = menu.tagUid
        if (label === qsTrId("添加子分类"))
            menu.showAddTagDialog(1, uid, menu.dialogs.tagNameOf(uid))
        else if (label === qsTrId("重命名"))
            menu.showRenameDialog(uid)
        else if (label === qsTrId("排序"))
            menu.openSort()
        else if (label === qsTrId("删除"))
            menu.showDelTagDialog(uid)
    }

    // "选择添加方式": a top tag or a child tag.
    function onAddTagClick() {
        DialogKit.showMyBottomSheetList([
            { text: qsTrId("添加分类"), onTap: function() { menu.showAddTagDialog(0, "", "") } },
            { text: qsTrId("添加子分类"), onTap: function() { menu.showAddSonTagBottomSheet() } }
        ], "", qsTrId("选择添加方式"))
    }

    // The parent of a new child tag, picked from the top tags.
    function showAddSonTagBottomSheet() {
        parentPickRoute = DialogKit.showSelectTagBottomSheet(dialogs.topTags())
    }
    Connections {
        target: DialogKit
        function onClosed(routeId, result) {
            if (routeId !== menu.parentPickRoute)
                return
            menu.parentPickRoute = -1
            if (result && result.uid)
                menu.showAddTagDialog(1, result.uid, result.name)
        }
    }

    // kind: 0 a top tag, 1 a child of parentId.
    function showAddTagDialog(kind, parentId, parentName) {
        DialogKit.showTextFieldCheckboxDialog(dialogs.addTagTitle(kind, parentName), function(text) {
            menu.dialogs.addTagNamed(kind, text, parentId)
        }, {
            hintText: qsTrId("输入分类名称"),
            validationCallback: function(text) { return menu.dialogs.checkAddTagName(text) }
        })
    }

    function showRenameDialog(uid) {
        DialogKit.showTextFieldCheckboxDialog(qsTrId("重命名分类"), function(text) {
            const done = menu.dialogs.renameTagNamed(uid, text)
            if (done !== "")
                DialogKit.showSnackBar(done, { snackBarColor: 2, isDelay: true })
        }, {
            hintText: qsTrId("输入分类名称"),
            content: dialogs.tagNameOf(uid),
            validationCallback: function(text) { return menu.dialogs.checkRenameTagName(text) }
        })
    }

    function showDelTagDialog(uid) {
        const name = dialogs.tagNameOf(uid)
        DialogKit.showMyDialog(qsTrId("删除"), qsTrId("是否要删除「%s」").replace("%s", name), [
            { text: qsTrId("删除"), isDelete: true, onTap: function() {
                const handle = DialogKit.newLoadingHandle()
                DialogKit.showLoadDialog(handle, false)
                menu.dialogs.deleteTagOf(uid)
                handle.close()
                DialogKit.closeDialog()
            } },
            { text: qsTrId("取消"), onTap: function() { DialogKit.closeDialog() } }
        ])
    }

    function addRecommended() { dialogs.addRecommendedForAppLanguage() }

    // The tag sort page; the recipe holder follows the new order once it closes.
    property int sortRoute: -1
    function openSort() {
        sortRoute = Navigator.openPage(Qt.resolvedUrl("TagSortPager.qml"), {})
    }
    Connections {
        target: Navigator
        function onRouteFinished(routeId, result) {
            if (routeId === menu.sortRoute) {
                menu.sortRoute = -1
                menu.dialogs.afterTagSortDone()
            }
        }
    }
}
