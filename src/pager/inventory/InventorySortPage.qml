import QtQuick
import QtQuick.Controls
import Savorlark

// The pantry sort page: the sections on the left, the chosen section's items on the right,
// both reordered by dragging; every drop is stored by the pantry holder at once.
Page {
    id: page
    objectName: "inventorySortPage"

    property string routeName
    property var routeArguments: ({})
    // The item whose section is chosen first ("": the items without a group).
    property string itemUid: ""
    property alias logic: logic

    InventorySortLogic {
        id: logic
        pantry: Session.pantry
        itemUid: page.itemUid
    }

    background: Rectangle { color: Theme.colors.surface }

    header: MyAppBar {
        title: qsTrId("排序")
        showBack: Navigator.depth > 1
        onBack: Navigator.back()
    }

    TwoColumnSortList {
        objectName: "inventorySortList"
        anchors.fill: parent
        leftHeader: qsTrId("库存组")
        rightHeader: logic.rightHeader
        leftRows: logic.leftRows
        rightRows: logic.rightHeader !== "" ? logic.rightRows : []
        onLeftTapped: function(index) { logic.choose(index) }
        onLeftReorder: function(from, to) { logic.leftReorder(from, to) }
        onRightReorder: function(from, to) { logic.rightReorder(from, to) }
    }
}
