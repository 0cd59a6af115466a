import QtQuick
import QtQuick.Controls
import QtQuick.Layouts
import Savorlark

// The title row of the home shopping card: "采购清单", the delete button (clear done; long
// press or right click asks to clear everything; it fades out and stays in place while no
// line is done, doing nothing), the add button and the menu by list state.
HomeSliverCardTitle {
    id: root
    objectName: "buyTodoCardList"
    property BuyTodoCardLogic logic: null
    title: qsTrId("采购清单")
    // The tip on marking a line bought shows until a line has been ticked here once.
    property bool ticked: false
    readonly property bool anyDone: !!logic && logic.isExistDone
    onAnyDoneChanged: if (anyDone) ticked = true

    // Under the title and its delete button: how to clear what was bought while a line is
    // done, else how to mark a line bought.
    below: [
        ClearBuyTodoTipView {
            objectName: "clearBuyTodoTip"
            wanted: root.anyDone
        },
        DoneBuyTodoTipView {
            objectName: "doneBuyTodoTip"
            visible: !!root.logic && !root.logic.isListEmpty && !root.anyDone && !root.ticked && !root.logic.hasError
            height: visible ? implicitHeight : 0
        }
    ]

    beside: AppButton {
        id: deleteButton
        objectName: "buyTodoCardDelete"
        ToolTip.visible: hovered
        ToolTip.delay: 600
        ToolTip.text: qsTrId("清除")
        symbol: 0xE872
        buttonStyle: Theme.buttons.cardButtonStyle
        opacity: root.logic && root.logic.isExistDone ? 1 : 0
        Behavior on opacity { NumberAnimation { duration: 150 } }
        onClicked: if (root.logic) root.logic.deleteTapped()
        onPressAndHold: if (root.logic) root.logic.deleteLongPressed()
        TapHandler {
            acceptedButtons: Qt.RightButton
            onTapped: if (root.logic) root.logic.deleteLongPressed()
        }
    }
    trailing: [
        AppButton {
            objectName: "buyTodoCardAdd"
            ToolTip.visible: hovered
            ToolTip.delay: 600
            ToolTip.text: qsTrId("添加")
            // An unreadable list takes no edits: they could not be stored.
            visible: !(root.logic && root.logic.hasError)
            symbol: 0xE145
            buttonStyle: Theme.buttons.cardButtonStyle
            onClicked: if (root.logic) root.logic.add()
        },
        AppButton {
            id: menuButton
            objectName: "buyTodoCardMenu"
            ToolTip.visible: hovered
            ToolTip.delay: 600
            ToolTip.text: qsTrId("更多")
            visible: !(root.logic && root.logic.hasError)
            symbol: root.logic && !root.logic.isListEmpty ? 0xE5D4 : 0xE03B
            buttonStyle: Theme.buttons.cardButtonStyle
            onClicked: {
                if (!root.logic)
                    return
                cardMenu.labels = root.logic.menuItems()
                cardMenu.popupAt(menuButton.mapToItem(null, menuButton.width / 2, menuButton.height))
            }
        }
    ]

    FloatMenu {
        id: cardMenu
        objectName: "buyTodoCardMenuPop"
        onTriggered: function(label) { if (root.logic) root.logic.menuChosen(label) }
    }
}
