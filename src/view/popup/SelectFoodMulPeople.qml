import QtQuick
import QtQuick.Controls
import Savorlark

// The pick sheet: the recipe's lines whose amount holds a number, under their headings; a tap
// on a line asks for its new amount.
Column {
    id: root
    objectName: "selectFoodMulPeople"

    property AdJustFoodCoefficientLogic logic

    width: parent ? parent.width : 420

    Repeater {
        model: root.logic ? root.logic.pickLines : []
        delegate: ItemDelegate {
            id: line
            required property int index
            required property var modelData
            objectName: "pickLine_" + index
            width: root.width
            enabled: !modelData.isGroup
            onClicked: if (root.logic) root.logic.pickLine(index)
            background: Rectangle {
                color: line.modelData.isGroup ? Theme.colors.secondaryContainer
                                              : line.hovered ? Theme.colors.surfaceContainerHighest : "transparent"
                radius: 8
            }
            contentItem: Row {
                spacing: 12
                Text {
                    width: Math.min(implicitWidth, root.width * 0.6)
                    text: line.modelData.name
                    textFormat: Text.PlainText
                    elide: Text.ElideRight
                    color: line.modelData.isGroup ? Theme.colors.onSecondaryContainer : Theme.colors.onSurface
                    font.pixelSize: Theme.text.titleSmall
                    font.weight: line.modelData.isGroup ? Font.Bold : Font.Normal
                }
                Text {
                    visible: !line.modelData.isGroup
                    width: Math.min(implicitWidth, root.width * 0.35)
                    text: line.modelData.amount
                    textFormat: Text.PlainText
                    elide: Text.ElideRight
                    color: Theme.colors.onSurfaceVariant
                    font.pixelSize: Theme.text.titleSmall
                }
            }
        }
    }
}
