import QtQuick
import Savorlark

// The menu of an ingredient group: "添加" (a new line of its name) and "修改" (its sheet).
FloatMenu {
    id: menu
    objectName: "buyTodoGroupMenu"
    property BuyTodoPagerLogic logic: null
    property int position: -1
    labels: [qsTrId("添加"), qsTrId("修改")]

    function showFor(position, windowPos) {
        if (!logic)
            return
        menu.position = position
        menu.headText = logic.groupName(position)
        menu.popupAt(windowPos)
    }
    onTriggered: function(label) {
        if (!logic)
            return
        if (label === qsTrId("添加"))
            logic.addToGroup(position)
        else if (label === qsTrId("修改"))
            logic.modifyGroup(position)
    }
}
