import QtQuick
import QtQuick.Controls
import QtQuick.Layouts
import Savorlark

// The head of the used-up-to-shopping sheet: title and the add button with the pick count.
RowLayout {
    id: root
    objectName: "addInventoryToTodoHead"

    property AddInventoryToTodoLogic logic

    width: parent ? parent.width : 420

    Text {
        Layout.fillWidth: true
        text: qsTrId("从用完加入到采购")
        elide: Text.ElideRight
        color: Theme.colors.onSurface
        font.pixelSize: Theme.text.titleLarge
    }
    AppButton {
        objectName: "addInventoryToTodoOk"
        // Enter on a check box of the list below confirms through it (Space ticks the box).
        dialogDefault: true
        readonly property int count: root.logic ? root.logic.selectCount : 0
        text: qsTrId("加入采购") + "(" + count + ")"
        enabled: count > 0
        buttonStyle: Theme.buttons.activityButtonStyle
        onClicked: {
            const added = root.logic.confirm()
            if (added < 0)
                DialogKit.showSnackBar(qsTrId("保存失败,请稍后再试"), { snackBarColor: 0 })
            else if (added > 0)
                DialogKit.showSnackBar(qsTrId("添加成功"), {
                    snackBarColor: 2, duration: 1.5, actionText: qsTrId("查看"),
                    onAction: function() { Navigator.open("/buy_todo", {}) }
                })
            DialogKit.back()
        }
    }
}
