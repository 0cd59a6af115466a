import QtQuick
import QtQuick.Controls
import QtQuick.Layouts
import Savorlark

// The ingredient section: a header with the mode button, then one row per line (a heading or
// a name and an amount) with remove buttons, drag handles and the add row under the last
// edited line; or, in text mode, the whole list as one text ("#heading", "name * amount").
Column {
    id: root
    required property EditRecipeLogic logic
    required property Item page
    // Set when the logic refuses a text (over its bound), read right after handing one in.
    property bool refused: false
    Connections {
        target: root.logic
        function onTextRefused() { root.refused = true }
    }
    property alias textArea: textArea
    // The row a dragged row would take the place of, while one is dragged.
    property string dropTargetKey
    // The dragged row comes from above the target: it lands below it.
    property bool dropBelow
    spacing: 0

    function insertAtCaret(text) {
        const at = textArea.selectionStart
        textArea.remove(at, textArea.selectionEnd)
        textArea.insert(at, text)
        textArea.cursorPosition = at + text.length
    }

    Item { width: 1; height: 24 }
    RowLayout {
        x: 24
        width: root.width - 48
        spacing: 4
        Text {
            id: title
            objectName: "foodTitle"
            text: qsTrId("编辑食材")
            textFormat: Text.PlainText
            elide: Text.ElideRight
            font.pixelSize: Theme.text.titleLarge
            color: Theme.colors.onSurface
            // Whole pixels: a width a fraction short of the text elides a heading that fits.
            Layout.preferredWidth: Math.ceil(implicitWidth)
            Layout.maximumWidth: Math.ceil(implicitWidth)
            Layout.fillWidth: true
        }
        ToolButton {
            objectName: "foodHelpButton"
            ToolTip.visible: hovered
            ToolTip.delay: 600
            ToolTip.text: qsTrId("使用说明")
            visible: root.logic.foodTextMode
            contentItem: AppSymbolIcon { symbol: 0xE887; size: 22; color: Theme.colors.onSurfaceVariant }
            onClicked: root.logic.toTextDoc()
        }
        Item { Layout.fillWidth: true }
        EditMiniButton {
            objectName: "foodModeButton"
            symbol: 0xE8D4
            label: root.logic.foodTextMode ? qsTrId("文字模式") : qsTrId("模块模式")
            onClicked: root.logic.toggleFoodMode()
        }
    }
    Row {
        x: 24
        visible: root.logic.showFoodTextTip
        Text {
            text: qsTrId("编辑食材")
            font.pixelSize: Theme.text.titleLarge
            opacity: 0
        }
        Text {
            objectName: "foodTip"
            text: "  👆"
            font.pixelSize: Theme.text.labelLarge
        }
    }

    // Text mode.
    AppTextArea {
        id: textArea
        objectName: "foodTextArea"
        property string editorInputKind: "foodText"
        visible: root.logic.foodTextMode
        x: 24
        width: root.width - 48
        topPadding: 8
        wrapMode: TextEdit.Wrap
        textFormat: TextEdit.PlainText
        font.pixelSize: Theme.text.bodyLarge + 2
        color: Theme.colors.onSurface
        background: null
        text: root.logic.foodText
        onTextChanged: root.logic.setFoodText(text)
    }

    // List mode.
    Column {
        id: lines
        objectName: "foodLines"
        visible: !root.logic.foodTextMode
        width: root.width
        Repeater {
            id: repeater
            model: root.logic.foodModel
            delegate: Item {
                id: line
                objectName: "foodLine"
                required property string key
                required property string amountKey
                required property bool isGroup
                required property string name
                required property string amount
                required property int lineIndex
                required property bool last
                property real dragOffset: 0
                readonly property bool first: lineIndex === 0
                width: lines.width
                height: body.height
                transform: Translate { y: line.dragOffset }

                function focusName() { nameField.forceActiveFocus() }
                function focusAmount() { if (amountField.visible) amountField.forceActiveFocus() }
                Component.onCompleted: root.page.registerRow(key, line)
                Component.onDestruction: root.page.unregisterRow(key, line)

                Rectangle {
                    objectName: "dropMarker"
                    width: parent.width
                    height: 2
                    y: root.dropBelow ? parent.height - height : 0
                    z: 5
                    visible: root.dropTargetKey === line.key
                    color: Theme.colors.primary
                }
                Rectangle {
                    anchors.fill: parent
                    visible: handle.dragging
                    color: Theme.colors.surfaceContainerHighest
                    radius: 8
                }
                Column {
                    id: body
                    width: parent.width
                    RowLayout {
                        width: parent.width
                        spacing: 0
                        Item { Layout.preferredWidth: 16 }
                        ToolButton {
                            objectName: "removeFoodButton"
                            ToolTip.visible: hovered
                            ToolTip.delay: 600
                            ToolTip.text: qsTrId("删除")
                            visible: !line.first
                            focusPolicy: Qt.NoFocus
                            Layout.preferredWidth: 40
                            contentItem: AppSymbolIcon { symbol: 0xE15D; size: 24 * Theme.textScale; color: Theme.colors.onSurfaceVariant }
                            onClicked: root.logic.removeFood(line.key)
                        }
                        Item { visible: line.first; Layout.preferredWidth: 40 }
                        Rectangle {
                            Layout.fillWidth: true
                            Layout.preferredWidth: 1
                            Layout.preferredHeight: nameField.implicitHeight
                            Layout.maximumHeight: line.isGroup ? 34 : -1
                            radius: 6
                            color: line.isGroup ? Theme.styles.foodGroupColor : "transparent"
                            AppTextField {
                                id: nameField
                                objectName: "foodName"
                                property string editorInputKind: "plain"
                                anchors.fill: parent
                                placeholderText: line.isGroup ? qsTrId("组名称") : qsTrId("名称")
                                font.pixelSize: Theme.text.bodyLarge + 2
                                background: null
                                topPadding: line.isGroup ? 4 : 8
                                bottomPadding: line.isGroup ? 4 : 8
                                property string kept: ""
                                Component.onCompleted: { text = line.name; kept = text }
                                onTextEdited: {
                                    // A refused text goes again, leaving what the line keeps.
                                    root.refused = false
                                    root.logic.setFoodName(line.key, text)
                                    if (root.refused) text = kept
                                    else kept = text
                                }
                                onAccepted: root.logic.foodEnter(line.key, false)
                                onActiveFocusChanged: if (activeFocus) root.logic.foodFocused(line.key)
                            }
                        }
                        AppTextField {
                            id: amountField
                            objectName: "foodAmount"
                            property string editorInputKind: "plain"
                            visible: !line.isGroup
                            Layout.fillWidth: true
                            Layout.preferredWidth: 1
                            placeholderText: qsTrId("用量")
                            font.pixelSize: Theme.text.bodyLarge + 2
                            background: null
                            property string kept: ""
                            Component.onCompleted: { text = line.amount; kept = text }
                            onTextEdited: {
                                root.refused = false
                                root.logic.setFoodAmount(line.key, text)
                                if (root.refused) text = kept
                                else kept = text
                            }
                            onAccepted: root.logic.foodEnter(line.key, true)
                            onActiveFocusChanged: if (activeFocus) root.logic.foodFocused(line.key)
                        }
                        EditDragHandle {
                            id: handle
                            objectName: "foodHandle"
                            row: line
                            visible: !line.first
                            Layout.preferredWidth: 40
                            onDropped: (centerY) => root.dropLine(line.key, centerY)
                            onMoved: (centerY) => root.dropTargetKey = root.keyAt(line.key, centerY)
                        }
                        Item { visible: line.first; Layout.preferredWidth: 40 }
                        Item { Layout.preferredWidth: 8 }
                    }
                    Loader {
                        width: parent.width
                        active: line.lineIndex === root.logic.addFoodIndex && !line.last
                        visible: active
                        sourceComponent: addRow
                        property string anchorKey: line.key
                    }
                }
            }
        }
        Loader {
            width: parent.width
            sourceComponent: addRow
            property string anchorKey: ""
        }
    }

    // The key of the row under y that the dragged row may take the place of; "" for none.
    function keyAt(key, centerY) {
        let from = -1
        for (let j = 0; j < repeater.count; ++j)
            if (repeater.itemAt(j) && repeater.itemAt(j).key === key) from = j
        for (let i = 0; i < repeater.count; ++i) {
            const other = repeater.itemAt(i)
            if (other && centerY >= other.y && centerY < other.y + other.height) {
                root.dropBelow = i > from
                // Nothing takes the first line's place.
                return other.key !== key && i > 0 ? other.key : ""
            }
        }
        return ""
    }
    function dropLine(key, centerY) {
        root.dropTargetKey = ""
        for (let i = 0; i < repeater.count; ++i) {
            const other = repeater.itemAt(i)
            if (other && centerY >= other.y && centerY < other.y + other.height) {
                if (other.key !== key)
                    root.logic.dragMove(key, other.key)
                return
            }
        }
    }

    Component {
        id: addRow
        Item {
            id: addRow
            objectName: "foodAddRow"
            readonly property string anchorKey: parent ? parent.anchorKey : ""
            height: 52
            RowLayout {
                anchors.fill: parent
                anchors.leftMargin: 24
                anchors.rightMargin: 20
                spacing: 16
                Button {
                    objectName: "addFoodButton"
                    Layout.fillWidth: true
                    flat: false
                    icon.source: ""
                    contentItem: Row {
                        spacing: 6
                        AppSymbolIcon { symbol: 0xE145; size: 22; color: Theme.colors.onSurface; anchors.verticalCenter: parent.verticalCenter }
                        Text { text: qsTrId("食材"); textFormat: Text.PlainText; color: Theme.colors.onSurface; font.pixelSize: Theme.text.labelLarge; anchors.verticalCenter: parent.verticalCenter }
                    }
                    background: Rectangle {
                        radius: 8
                        color: "transparent"
                        border.width: 1
                        border.color: Theme.colors.outlineVariant
                    }
                    onClicked: root.logic.insertFood(addRow.anchorKey, false)
                }
                Button {
                    id: groupButton
                    objectName: "addFoodGroupButton"
                    Layout.fillWidth: true
                    hoverEnabled: true
                    contentItem: Row {
                        spacing: 6
                        AppSymbolIcon { symbol: 0xE145; size: 22; color: Theme.colors.onSurface; anchors.verticalCenter: parent.verticalCenter }
                        Text { text: qsTrId("食材组"); textFormat: Text.PlainText; color: Theme.colors.onSurface; font.pixelSize: Theme.text.labelLarge; anchors.verticalCenter: parent.verticalCenter }
                    }
                    background: Rectangle {
                        radius: 8
                        color: groupButton.hovered || groupButton.down || groupButton.visualFocus ? "transparent" : Theme.styles.foodGroupColor
                        border.width: 1
                        border.color: Theme.colors.outlineVariant
                    }
                    onClicked: root.logic.insertFood(addRow.anchorKey, true)
                }
            }
        }
    }
}
