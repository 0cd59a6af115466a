import QtQuick
import QtQuick.Controls
import QtQuick.Layouts
import Savorlark

// One entry of the by-recipe view: a recipe group (its title, then its lines) or a single
// line. `entry` is a row of the by-recipe model.
Column {
    id: root
    objectName: "buyTodoEntryItem"

    property var entry: ({})
    property bool isEdit: false
    property BuyTodoPagerLogic logic: null

    width: parent ? parent.width : 0

    Item {
        objectName: "entryRecipeTitle"
        visible: root.entry.isRecipe === true
        width: root.width
        height: root.entry.isRecipe === true ? 22 + titleText.implicitHeight + 8 : 0
        Rectangle {
            y: 22
            width: parent.width
            height: parent.height - 22
            color: root.entry.isDone === true ? (Theme.isDark ? Qt.rgba(1, 1, 1, 0.08) : Qt.rgba(0, 0, 0, 0.12)) : "transparent"
        }
        Text {
            id: titleText
            x: 16
            y: 26
            width: parent.width - 32
            text: root.entry.title || ""
            textFormat: Text.PlainText
            elide: Text.ElideRight
            color: Qt.rgba(Theme.colors.onSurface.r, Theme.colors.onSurface.g, Theme.colors.onSurface.b, 0.54)
            font.strikeout: root.entry.isDone === true
            font.pixelSize: 14
        }
        BuyTodoPressArea {
            anchors.fill: parent
            onTapped: if (root.logic) root.logic.recipeTapped(root.entry.key)
            onContextRequested: if (root.logic) root.logic.renameRecipe(root.entry.key)
        }
    }
    Repeater {
        model: root.entry.lines || []
        delegate: Item {
            id: line
            required property var modelData
            objectName: "entryLine"
            width: root.width
            height: 48
            Rectangle {
                anchors.fill: parent
                color: line.modelData.isDone ? (Theme.isDark ? Qt.rgba(1, 1, 1, 0.08) : Qt.rgba(0, 0, 0, 0.12)) : "transparent"
            }
            BuyTodoPressArea {
                anchors.fill: parent
                onTapped: if (root.logic) root.logic.lineTapped(line.modelData.key)
                onContextRequested: if (root.logic) root.logic.editLine(line.modelData.key)
            }
            RowLayout {
                x: 16
                width: parent.width - 32
                anchors.verticalCenter: parent.verticalCenter
                spacing: 8
                Text {
                    Layout.fillWidth: true
                    Layout.preferredWidth: 4
                    text: line.modelData.name
                    textFormat: Text.PlainText
                    elide: Text.ElideRight
                    color: Theme.colors.onSurface
                    font.pixelSize: Theme.text.titleMedium
                }
                Text {
                    Layout.fillWidth: true
                    Layout.preferredWidth: 3
                    visible: text !== ""
                    text: line.modelData.amount
                    textFormat: Text.PlainText
                    elide: Text.ElideRight
                    horizontalAlignment: Text.AlignRight
                    color: Qt.rgba(Theme.colors.onSurface.r, Theme.colors.onSurface.g, Theme.colors.onSurface.b,
                                   line.modelData.isDone ? 0.30 : 0.54)
                    font.strikeout: line.modelData.isDone
                    font.pixelSize: Theme.text.titleMedium
                }
            }
        }
    }
}
