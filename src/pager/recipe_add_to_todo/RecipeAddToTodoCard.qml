import QtQuick
import QtQuick.Controls
import QtQuick.Layouts
import Savorlark

// One row of the planned-recipes-to-shopping list: a day caption, a meal time with its
// marker, or a planned recipe's card with its servings button and ingredient lines.
Item {
    id: row
    required property int index
    required property int itemType
    required property string caption
    required property string mealTimeName
    required property bool isToday
    required property string recipeName
    required property string servingsLabel
    required property bool allSelected
    required property bool hasFoods
    required property var lines
    property RecipeAddToTodoLogic logic

    implicitHeight: itemType === 0 ? dayText.implicitHeight + 20
                  : itemType === 1 ? mealRow.implicitHeight + 12
                  : card.implicitHeight + 8
    height: implicitHeight

    Text {
        id: dayText
        objectName: row.itemType === 0 ? "recipeAddToTodoDay" : ""
        visible: row.itemType === 0
        y: 12
        text: row.caption
        textFormat: Text.PlainText
        color: Theme.colors.onSurfaceVariant
        opacity: 0.7
        font.pixelSize: Theme.text.titleLarge
    }

    Row {
        id: mealRow
        visible: row.itemType === 1
        y: 6
        spacing: 8
        Rectangle {
            objectName: row.itemType === 1 ? "recipeAddToTodoMealMarker" : ""
            width: 4
            height: Theme.text.titleLarge * 0.7 * 1.3
            radius: 2
            anchors.verticalCenter: parent.verticalCenter
            color: row.isToday ? Theme.colors.primary : Theme.colors.secondary
        }
        Text {
            text: row.mealTimeName
            textFormat: Text.PlainText
            color: Theme.colors.onSurface
            font.pixelSize: Theme.text.titleMedium
        }
    }

    Rectangle {
        id: card
        objectName: row.itemType === 2 ? "recipeAddToTodoCard" : ""
        visible: row.itemType === 2
        y: 4
        width: parent.width
        implicitHeight: cardColumn.implicitHeight + 8
        height: implicitHeight
        radius: 12
        color: Theme.colors.surfaceContainerHighest

        LongSecondaryGestureDetector {
            anchors.fill: parent
            onContextRequested: row.logic.onLongClick(row.index)
        }
        Column {
            id: cardColumn
            x: 4
            y: 4
            width: parent.width - 8
            RowLayout {
                width: parent.width
                spacing: 0
                CheckBox {
                    objectName: row.itemType === 2 ? "recipeAddToTodoCheckBox" : ""
                    checked: row.allSelected
                    onToggled: row.logic.onLongClick(row.index)
                }
                Text {
                    objectName: row.itemType === 2 ? "recipeAddToTodoName" : ""
                    Layout.fillWidth: true
                    text: row.recipeName
                    textFormat: Text.PlainText
                    elide: Text.ElideRight
                    maximumLineCount: 1
                    color: Theme.colors.onSurface
                    font.pixelSize: Theme.text.titleMedium
                    TapHandler { onTapped: row.logic.onLongClick(row.index) }
                }
                AppButton {
                    objectName: row.itemType === 2 ? "recipeAddToTodoServings" : ""
                    text: row.servingsLabel
                    onClicked: row.logic.changeWeight(row.index)
                }
            }
            Repeater {
                model: row.itemType === 2 && row.hasFoods ? row.lines : []
                delegate: Column {
                    id: lineRow
                    required property var modelData
                    width: cardColumn.width
                    Rectangle {
                        visible: lineRow.modelData.kind === 0
                        width: parent.width
                        height: visible ? 32 : 0
                        color: Theme.colors.secondaryContainer
                        radius: 6
                        Text {
                            anchors.verticalCenter: parent.verticalCenter
                            x: 12
                            width: parent.width - 24
                            text: lineRow.modelData.left ? lineRow.modelData.left.name : ""
                            textFormat: Text.PlainText
                            elide: Text.ElideRight
                            color: Theme.colors.onSecondaryContainer
                            font.pixelSize: Theme.text.titleSmall
                            font.bold: true
                        }
                    }
                    Row {
                        visible: lineRow.modelData.kind !== 0
                        width: parent.width
                        spacing: 4
                        Repeater {
                            model: lineRow.modelData.kind === 2 ? [lineRow.modelData.left]
                                 : lineRow.modelData.kind === 1 ? [lineRow.modelData.left, lineRow.modelData.right] : []
                            delegate: Item {
                                id: cell
                                required property var modelData
                                width: lineRow.modelData.kind === 2 ? lineRow.width : (lineRow.width - 4) / 2
                                height: 40
                                visible: cell.modelData !== null && cell.modelData !== undefined
                                TapHandler {
                                    onTapped: row.logic.checkBoxClick(row.index, cell.modelData.line, !cell.modelData.selected)
                                }
                                RowLayout {
                                    anchors.fill: parent
                                    spacing: 0
                                    CheckBox {
                                        objectName: "recipeAddToTodoLine"
                                        checked: cell.modelData ? cell.modelData.selected : false
                                        onToggled: row.logic.checkBoxClick(row.index, cell.modelData.line, checked)
                                    }
                                    Text {
                                        Layout.fillWidth: true
                                        text: cell.modelData ? cell.modelData.name : ""
                                        textFormat: Text.PlainText
                                        elide: Text.ElideRight
                                        color: Theme.colors.onSurface
                                        font.pixelSize: Theme.text.titleSmall
                                    }
                                    Text {
                                        Layout.rightMargin: 8
                                        Layout.maximumWidth: cell.width * 0.45
                                        text: cell.modelData ? cell.modelData.amount : ""
                                        textFormat: Text.PlainText
                                        elide: Text.ElideRight
                                        color: Theme.colors.onSurfaceVariant
                                        opacity: cell.modelData && cell.modelData.selected ? 1 : 0.6
                                        font.pixelSize: Theme.text.bodyMedium
                                    }
                                }
                            }
                        }
                    }
                    DashLine {
                        width: parent.width
                        color: Theme.colors.outlineVariant
                    }
                }
            }
        }
    }
}
