import QtQuick
import QtQuick.Controls
import QtQuick.Layouts
import Savorlark

// The head of the shopping-to-pantry sheet: title, the add button with the pick count, and
// the tip about deletions from the home card.
Column {
    id: root
    objectName: "todoAddToInventoryHead"

    property TodoAddToInventoryLogic logic

    width: parent ? parent.width : 420
    spacing: 8
    bottomPadding: 8

    RowLayout {
        width: parent.width
        // The German subtitle is longer than the sheet is wide at large text: it wraps.
        Column {
            Layout.fillWidth: true
            Text {
                objectName: "todoAddToInventoryTitle"
                width: parent.width
                text: qsTrId("加入库存")
                textFormat: Text.PlainText
                wrapMode: Text.Wrap
                color: Theme.colors.onSurface
                font.pixelSize: Theme.text.titleLarge
            }
            Text {
                objectName: "todoAddToInventorySubtitle"
                width: parent.width
                text: qsTrId("加入后自动从采购删除")
                textFormat: Text.PlainText
                wrapMode: Text.Wrap
                color: Theme.colors.onSurfaceVariant
                font.pixelSize: Theme.text.bodySmall
            }
        }
        AppButton {
            objectName: "todoAddToInventoryOk"
            // Enter on a check box of the list below confirms through it (Space ticks the box).
            dialogDefault: true
            readonly property int count: root.logic ? root.logic.selectCount : 0
            text: qsTrId("添加") + "(" + count + ")"
            enabled: count > 0
            buttonStyle: Theme.buttons.activityButtonStyle
            onClicked: {
                if (root.logic.confirm())
                    DialogKit.back()
                else
                    DialogKit.showSnackBar(qsTrId("保存失败,请稍后再试"), { snackBarColor: 0 })
            }
        }
    }
    TodoAddToInventoryTipView {
        width: parent.width
    }
}
