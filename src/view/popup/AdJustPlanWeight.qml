import QtQuick
import QtQuick.Controls
import QtQuick.Layouts
import Savorlark

// The portion dialog "输入份量".
Item {
    id: root
    objectName: "adJustPlanWeight"

    property AdJustPlanWeightLogic logic

    implicitWidth: 320
    implicitHeight: column.implicitHeight + 32
    width: parent ? parent.width : 320

    function confirm() {
        if (!root.logic)
            return
        const portions = root.logic.confirm()
        if (portions !== null && portions !== undefined)
            DialogKit.back(portions)
    }

    ColumnLayout {
        id: column
        x: 16
        y: 16
        width: parent.width - 32
        spacing: 12
        visible: root.logic !== null

        Text {
            text: qsTrId("输入份量")
            color: Theme.colors.onSurface
            font.pixelSize: Theme.text.titleLarge
        }
        AppTextField {
            objectName: "weightPortionField"
            Layout.fillWidth: true
            inputMethodHints: Qt.ImhFormattedNumbersOnly
            maxLength: 5
            errorText: root.logic ? root.logic.errorText : ""
            onTextEdited: if (root.logic) root.logic.text = text
            Component.onCompleted: forceActiveFocus()
        }
        RowLayout {
            Layout.fillWidth: true
            Item { Layout.fillWidth: true }
            AppButton {
                objectName: "weightPortionCancel"
                text: qsTrId("取消")
                onClicked: DialogKit.back()
            }
            AppButton {
                objectName: "weightPortionOk"
                // Enter in the field confirms through it.
                dialogDefault: true
                text: qsTrId("确定")
                buttonStyle: Theme.buttons.activityButtonStyle
                onClicked: root.confirm()
            }
        }
    }
}
