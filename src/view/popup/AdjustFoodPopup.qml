import QtQuick
import QtQuick.Controls
import QtQuick.Layouts
import Savorlark

// The new-amount sheet of a picked line: its amount as written ➡️ the new amount.
Item {
    id: root
    objectName: "adjustFoodPopup"

    property AdjustFoodPopupLogic logic

    implicitWidth: 420
    implicitHeight: column.implicitHeight + 8
    width: parent ? parent.width : 420

    function done() {
        root.forceActiveFocus()
        const factor = root.logic ? root.logic.done() : null
        DialogKit.back(factor === undefined ? null : factor)
    }

    ColumnLayout {
        id: column
        width: parent.width
        spacing: 12
        visible: root.logic !== null

        Text {
            Layout.fillWidth: true
            text: root.logic ? root.logic.name : ""
            textFormat: Text.PlainText
            elide: Text.ElideRight
            color: Theme.colors.onSurface
            font.pixelSize: Theme.text.titleLarge
        }
        RowLayout {
            Layout.fillWidth: true
            spacing: 8
            Text {
                objectName: "adjustFoodOld"
                Layout.maximumWidth: 180
                text: root.logic ? root.logic.amount : ""
                textFormat: Text.PlainText
                elide: Text.ElideRight
                color: Theme.colors.onSurfaceVariant
                font.pixelSize: Theme.text.titleMedium
            }
            Text { text: "➡️"; font.pixelSize: Theme.text.titleMedium }
            AppTextField {
                objectName: "adjustFoodField"
                Layout.fillWidth: true
                horizontalAlignment: TextInput.AlignHCenter
                font.pixelSize: Theme.text.headlineSmall
                font.bold: true
                inputMethodHints: Qt.ImhFormattedNumbersOnly
                errorText: root.logic ? root.logic.errorText : ""
                onTextEdited: if (root.logic) root.logic.text = text
                Component.onCompleted: forceActiveFocus()
            }
            Text {
                visible: text !== ""
                text: root.logic ? root.logic.unit : ""
                textFormat: Text.PlainText
                color: Theme.colors.onSurfaceVariant
                font.pixelSize: Theme.text.titleMedium
            }
        }
        AppButton {
            objectName: "adjustFoodDone"
            // Enter in the field confirms through it.
            dialogDefault: true
            Layout.fillWidth: true
            text: "✓ " + qsTrId("修改")
            buttonStyle: Theme.buttons.activityButtonStyle
            onClicked: root.done()
        }
    }
}
