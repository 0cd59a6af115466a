import QtQuick
import Savorlark

// The pantry's sheets, pickers, menus and group dialogs, opened from the pantry page, its
// list and the group page. A sheet's answer comes back through DialogKit.closed and goes to
// the callback given when it was opened.
Item {
    id: flows
    objectName: "inventoryFlows"

    required property InventoryController pantry
    property InventoryLogic logic: null
    property MainPagerLogic mainLogic: null

    // The shopping list the used-up sheet adds to.
    property BuyTodoController shopping: logic ? logic.shopping : null

    TransferSheets {
        id: transfer
        dialogs: DialogKit
        shopping: flows.shopping
        pantry: flows.pantry
    }
    // The used-up items back onto the shopping list.
    function showAddInventoryToTodo() {
        transfer.showAddInventoryToTodo()
    }

    // The shopping list's sheets ("设置数量" after "加入采购").
    BuyTodoSheets {
        id: buySheets
        kit: DialogKit
        shopping: flows.shopping
        pantry: flows.pantry
    }

    // Route id → callback(result) of the open sheets.
    property var pending: ({})

    Connections {
        target: DialogKit
        function onClosed(routeId, result) {
            const done = flows.pending[routeId]
            if (done === undefined)
                return
            delete flows.pending[routeId]
            done(result)
        }
    }

    function sheet(file, properties, done) {
        const id = DialogKit.showCupBottomSheetNoScroll(Qt.resolvedUrl("../../view/popup/" + file), properties)
        if (id >= 0)
            pending[id] = done ? done : function() {}
        return id
    }

    // ---- sheets ----

    // The add sheet for a new item (group "" none) or the edit sheet of a held item.
    function showAddInventoryPop(isAdd, groupName, itemHandle, done) {
        return sheet("AddInventoryPop.qml", { pantry: flows.pantry, isAdd: isAdd, groupName: groupName || "",
                                              editItem: itemHandle || null, flows: flows }, done)
    }
    // The amount sheet of a tapped item.
    function editInventory(uid) {
        const handle = logic ? logic.itemHandle(uid) : null
        if (handle)
            sheet("EditInventoryWeight.qml", { pantry: flows.pantry, item: handle, flows: flows }, null)
    }
    // done(choice): a {none, name} map, or null when closed without a choice.
    function showSelectInventoryGroupPop(group, hasGroup, markCurrent, done) {
        return sheet("SelectInventoryGroupPop.qml", { pantry: flows.pantry, group: group || "", hasGroup: hasGroup,
                                                       markCurrent: markCurrent, flows: flows }, done)
    }
    function showSelectInventoryDatePop(itemHandle, done) {
        return sheet("SelectInventoryDatePop.qml", { pantry: flows.pantry, item: itemHandle }, done)
    }

    // ---- group dialogs ----

    function showAddInventoryGroupPop() {
        DialogKit.showTextFieldCheckboxDialog(qsTrId("添加组"), function(text) {
            flows.pantry.addInventoryGroup(text)
        }, {
            hintText: qsTrId("输入名称"),
            validationCallback: function(text) { return flows.pantry.checkAddGroupName(text) }
        })
    }
    function editGroupDialog(name) {
        DialogKit.showTextFieldCheckboxDialog(qsTrId("修改组名称"), function(text) {
            flows.pantry.renameGroupNamed(name, text)
        }, {
            hintText: qsTrId("输入名称"),
            content: name,
            validationCallback: function(text) { return flows.pantry.checkRenameGroupName(text) }
        })
    }
    function delGroupDialog(name) {
        DialogKit.showTextCheckboxDialog(qsTrId("同时删除分类下的食材"), function(checked) {
            flows.pantry.delGroupNamed(name, checked)
        }, qsTrId("是否要删除「%s」").replace("%s", name))
    }

    // ---- pages ----

    function openGroupPage() {
        Navigator.openPage(Qt.resolvedUrl("InventoryGroupPage.qml"), {})
    }
    function openSortPage(uid) {
        Navigator.openPage(Qt.resolvedUrl("InventorySortPage.qml"), { itemUid: uid || "" })
    }
    function openPickPage(pageType) {
        Navigator.openPage(Qt.resolvedUrl("InventoryPage.qml"), { pageType: pageType })
    }

    // ---- menus ----

    // Each menu is made at its first use and kept: most visits to the pantry open none.
    property var madeMenus: ({})
    function menu(name, component) {
        if (!madeMenus[name])
            madeMenus[name] = component.createObject(flows)
        return madeMenus[name]
    }

    Component {
        id: itemMenuComponent
        FloatMenu {
            objectName: "inventoryItemMenu"
            property string uid: ""
            labels: [qsTrId("编辑"), qsTrId("加入采购"), qsTrId("加入计划"), qsTrId("搜索菜谱"), qsTrId("移动"),
                     qsTrId("排序"), qsTrId("删除")]
            onTriggered: function(label) { flows.itemAction(label, uid) }
        }
    }
    function showItemMenu(uid, windowPos) {
        if (!logic)
            return
        const itemMenu = menu("item", itemMenuComponent)
        itemMenu.uid = uid
        itemMenu.headText = logic.itemName(uid)
        itemMenu.popupAt(windowPos)
    }
    function itemAction(label, uid) {
        if (label === qsTrId("编辑")) {
            showAddInventoryPop(false, "", logic.itemHandle(uid), null)
        } else if (label === qsTrId("加入采购")) {
            if (logic.addItemToShopping(uid))
                DialogKit.showSnackBar(qsTrId("添加成功"), { snackBarColor: 2, duration: 2.0, actionText: qsTrId("设置数量"),
                                                          onAction: function() { buySheets.editTopLine() } })
        } else if (label === qsTrId("加入计划")) {
            if (Session.planPop)
                Session.planPop.openAdd(logic.itemName(uid), "")
        } else if (label === qsTrId("搜索菜谱")) {
            const name = logic.itemName(uid)
            searchLater.text = name
            searchLater.restart()
        } else if (label === qsTrId("移动")) {
            showSelectInventoryGroupPop("", false, false, function(choice) { flows.logic.moveItem(uid, choice) })
        } else if (label === qsTrId("排序")) {
            openSortPage(uid)
        } else if (label === qsTrId("删除")) {
            logic.deleteItem(uid)
        }
    }
    Timer {
        id: searchLater
        property string text
        interval: 100
        // Away from the main window (a page of the plan tab, say) the search opens as a page.
        onTriggered: {
            if (flows.mainLogic)
                flows.mainLogic.search(text)
            else
                Navigator.openPage(Qt.resolvedUrl("../search/SearchPage.qml"), { initialText: text })
        }
    }

    Component {
        id: headMenuComponent
        FloatMenu {
            objectName: "inventoryHeadMenu"
            property string group: ""
            onTriggered: function(label) {
                if (label === qsTrId("重命名"))
                    flows.editGroupDialog(group)
                else if (label === qsTrId("排序"))
                    flows.openGroupPage()
                else if (label === qsTrId("删除"))
                    flows.delGroupDialog(group)
            }
        }
    }
    function showHeadMenu(title, hasGroup, groupName, windowPos) {
        if (!logic)
            return
        const headMenu = menu("head", headMenuComponent)
        headMenu.group = groupName
        headMenu.headText = title
        headMenu.labels = logic.headMenuItems(hasGroup)
        headMenu.popupAt(windowPos)
    }

    // The knife of the expiring view: the plan drawer filters by the expiring items; without a
    // signed-in session's drawer the coming-soon page says so.
    function expiringSearch() {
        const draw = Session.searchDraw
        if (draw && draw.expiringListSearch)
            draw.expiringListSearch()
        else
            comingSoon("expiringListSearch")
    }

    // What a later screen will do: the coming-soon page names it.
    function comingSoon(screen) {
        Navigator.openPage(Qt.resolvedUrl("../fallback/ComingSoonPage.qml"), { routeName: screen, routeArguments: {} })
    }
}
