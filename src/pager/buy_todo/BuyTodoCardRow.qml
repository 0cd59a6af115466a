import QtQuick
import Savorlark

// One body row of the home shopping card: two ingredient groups side by side, or one entry
// of the by-recipe view, as the holder's grouping says.
Item {
    id: root
    objectName: "buyTodoCardRow"
    property BuyTodoCardLogic logic: null
    property int item: 0

    signal groupMenuRequested(int position, point windowPosition)

    // Read again whenever the logic's rows change (the feed keeps this row while they do).
    property var cells: []
    property var entry: ({})
    function refresh() {
        cells = logic ? logic.cardCells(item) : []
        entry = logic ? logic.cardEntry(item) : ({})
    }
    Component.onCompleted: refresh()
    onItemChanged: refresh()
    onLogicChanged: refresh()
    Connections {
        target: root.logic
        function onListChanged() { root.refresh() }
    }
    readonly property bool byFood: logic ? logic.isTypeFood : true

    width: parent ? parent.width : 0
    implicitHeight: byFood ? cellRow.height : entryItem.implicitHeight

    Row {
        id: cellRow
        visible: root.byFood
        width: root.width
        height: Math.max(left.implicitHeight, right.implicitHeight)
        BuyTodoFoodRow {
            id: left
            width: root.width / 2
            height: cellRow.height
            group: root.cells.length > 0 ? root.cells[0] : ({})
            visible: root.cells.length > 0
            style: "card"
            logic: root.logic
            onGroupMenuRequested: function(position, pos) { root.groupMenuRequested(position, pos) }
        }
        BuyTodoFoodRow {
            id: right
            width: root.width / 2
            height: cellRow.height
            group: root.cells.length > 1 ? root.cells[1] : ({})
            visible: root.cells.length > 1
            style: "card"
            logic: root.logic
            onGroupMenuRequested: function(position, pos) { root.groupMenuRequested(position, pos) }
        }
    }
    BuyTodoEntryItem {
        id: entryItem
        visible: !root.byFood
        // Inside the card's outline, like the ingredient cells.
        x: 4
        width: root.width - 8
        entry: root.entry
        isEdit: false
        logic: root.logic
    }
}
