import QtQuick
import QtQuick.Controls
import Savorlark

// The shopping list's tip that deleted purchases go to the pantry; "查看详情" opens the
// usage guide at its entry.
TipCard {
    id: view
    property TipsLogic tips: TipsLogic {
        settings: NoSqlData
        shopping: Session.shopping
    }

    visible: tips.showTodoAddToInventoryTip
    height: visible ? implicitHeight : 0
    contentRight: 32
    onCloseClicked: tips.closeTodoAddToInventoryTip()

    Column {
        width: parent.width
        Label {
            width: parent.width
            bottomPadding: 4
            text: qsTrId("当名称匹配时，在首页删除的采购会直接添加到库存哦～")
            wrapMode: Text.Wrap
            font.pixelSize: Theme.text.bodyMedium
            font.weight: 500
            color: Theme.colors.onSecondaryContainer
        }
        AppButton {
            objectName: "tipDetails"
            anchors.right: parent.right
            text: qsTrId("查看详情")
            buttonStyle: Theme.buttons.outlineButtonStyle
            onClicked: Navigator.openAppDoc("todoAddToInventoryTip")
        }
    }
}
