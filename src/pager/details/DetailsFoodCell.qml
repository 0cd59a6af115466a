import QtQuick
import Savorlark

// One ingredient line: the name in the free width, the shown amount at the end.
Item {
    id: root
    property string name
    property string amount
    property real amountWidth: 0
    property real fontSize: Theme.text.bodyLarge
    property LinkTermSet termSet
    // Given by the list, which reads the theme once for all its lines.
    property color textColor
    property color amountColor
    implicitHeight: Math.max(nameText.implicitHeight, amountText.implicitHeight)
    LinkedRecipeText {
        id: nameText
        visible: root.name !== ""
        anchors.left: parent.left
        anchors.right: amountText.visible ? amountText.left : parent.right
        anchors.rightMargin: amountText.visible ? 8 : 0
        sourceText: root.name
        termSet: root.termSet
        font.pixelSize: root.fontSize
        font.weight: Font.Medium
        color: root.textColor
    }
    LinkedRecipeText {
        id: amountText
        objectName: "foodAmount"
        visible: root.amount !== ""
        anchors.right: parent.right
        width: Math.min(implicitWidth, Math.max(24, root.amountWidth))
        horizontalAlignment: Text.AlignRight
        sourceText: root.amount
        termSet: root.termSet
        font.pixelSize: root.fontSize
        font.weight: Font.Medium
        color: root.amountColor
    }
}
