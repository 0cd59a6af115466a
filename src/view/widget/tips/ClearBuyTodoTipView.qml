import QtQuick
import Savorlark

// The shopping list's bubble on clearing bought food, while its screen wants it; closing it
// hides it for good and has the shopping list rebuild.
BubbleTip {
    property bool wanted: true
    property TipsLogic tips: TipsLogic {
        settings: NoSqlData
        shopping: Session.shopping
    }
    visible: wanted && tips.showClearBuyTodoTip
    height: visible ? implicitHeight : 0
    text: qsTrId("点击清理已购买的食物")
    closable: true
    onCloseClicked: tips.closeClearBuyTodoTip()
}
