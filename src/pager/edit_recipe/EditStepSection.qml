import QtQuick
import QtQuick.Controls
import QtQuick.Layouts
import Savorlark

// The step section: a header with the mode button, then one entry per step (its text, its
// picture slot, a remove button and a drag handle) and the add-step rows; or, in text mode,
// all steps as one document in which "---" lines separate the steps.
Column {
    id: root
    required property EditRecipeLogic logic
    required property Item page
    property alias document: document
    // The row a dragged row would take the place of, while one is dragged.
    property string dropTargetKey
    // The dragged row comes from above the target: it lands below it.
    property bool dropBelow
    // Set when the logic refuses a text (over its bound), read right after handing one in.
    property bool refused: false
    spacing: 0
    Connections {
        target: root.logic
        function onTextRefused() { root.refused = true }
    }

    function insertPicture(name) {
        const caret = document.editor.insertPicture(name, document.selectionStart, document.selectionEnd)
        document.cursorPosition = caret
    }

    Item { width: 1; height: 32 }
    RowLayout {
        x: 24
        width: root.width - 48
        spacing: 4
        Text {
            text: qsTrId("步骤")
            textFormat: Text.PlainText
            font.pixelSize: Theme.text.titleLarge
            color: Theme.colors.onSurface
        }
        ToolButton {
            objectName: "stepHelpButton"
            ToolTip.visible: hovered
            ToolTip.delay: 600
            ToolTip.text: qsTrId("使用说明")
            visible: root.logic.stepTextMode
            contentItem: AppSymbolIcon { symbol: 0xE887; size: 22; color: Theme.colors.onSurfaceVariant }
            onClicked: root.logic.toTextDoc()
        }
        Item { Layout.fillWidth: true }
        EditMiniButton {
            objectName: "stepPictureButton"
            ToolTip.visible: hovered
            ToolTip.delay: 600
            ToolTip.text: qsTrId("插入图片")
            visible: root.logic.stepTextMode
            symbol: 0xE3F4
            onClicked: root.logic.pickDocumentPicture()
        }
        EditMiniButton {
            objectName: "stepModeButton"
            symbol: 0xE8D4
            label: root.logic.stepTextMode ? qsTrId("文字模式") : qsTrId("模块模式")
            onClicked: root.logic.toggleStepMode()
        }
    }

    // Text mode: the step document.
    StepDocumentArea {
        id: document
        objectName: "stepDocument"
        property string editorInputKind: "stepDocument"
        placeholderText: qsTrId("点击输入步骤内容")
        visible: root.logic.stepTextMode
        x: 24
        width: root.width - 48
        topPadding: 8
        font.pixelSize: Theme.text.bodyLarge + 2
        onStepsEdited: root.logic.stepDocumentEdited()
    }

    // List mode.
    Column {
        id: steps
        objectName: "stepList"
        visible: !root.logic.stepTextMode
        width: root.width
        Repeater {
            id: repeater
            model: root.logic.stepModel
            delegate: Item {
                id: step
                objectName: "stepEntry"
                required property string key
                required property string text
                required property string picture
                required property int stepIndex
                required property bool last
                property real dragOffset: 0
                width: steps.width
                height: body.height
                transform: Translate { y: step.dragOffset }

                function focusName() { input.forceActiveFocus() }
                function focusAmount() {}
                Component.onCompleted: root.page.registerRow(key, step)
                Component.onDestruction: root.page.unregisterRow(key, step)

                Rectangle {
                    objectName: "dropMarker"
                    width: parent.width
                    height: 2
                    y: root.dropBelow ? parent.height - height : 0
                    z: 5
                    visible: root.dropTargetKey === step.key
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
                            objectName: "removeStepButton"
                            ToolTip.visible: hovered
                            ToolTip.delay: 600
                            ToolTip.text: qsTrId("删除")
                            focusPolicy: Qt.NoFocus
                            Layout.preferredWidth: 40
                            Layout.alignment: Qt.AlignTop
                            contentItem: AppSymbolIcon { symbol: 0xE15D; size: 24 * Theme.textScale; color: Theme.colors.onSurfaceVariant }
                            onClicked: root.logic.removeStep(step.key)
                        }
                        AppTextArea {
                            id: input
                            objectName: "stepInput"
                            property string editorInputKind: "plain"
                            property bool loaded: false
                            Layout.fillWidth: true
                            placeholderText: qsTrId("点击输入步骤内容")
                            wrapMode: TextEdit.Wrap
                            textFormat: TextEdit.PlainText
                            font.pixelSize: Theme.text.bodyLarge + 2
                            color: Theme.colors.onSurface
                            background: null
                            leftPadding: 0
                            rightPadding: 0
                            property string kept: ""
                            Component.onCompleted: { text = step.text; kept = text; loaded = true }
                            onTextChanged: {
                                if (!loaded) return
                                // A refused text goes again, leaving what the step keeps.
                                root.refused = false
                                root.logic.setStepText(step.key, text)
                                if (root.refused) text = kept
                                else kept = text
                            }
                            onActiveFocusChanged: root.logic.stepFocused(step.key, activeFocus)
                        }
                        EditDragHandle {
                            id: handle
                            objectName: "stepHandle"
                            row: step
                            Layout.preferredWidth: 40
                            Layout.alignment: Qt.AlignTop
                            onDropped: (centerY) => root.dropStep(step.key, centerY)
                            onMoved: (centerY) => root.dropTargetKey = root.keyAt(step.key, centerY)
                        }
                        Item { Layout.preferredWidth: 8 }
                    }
                    DetailsImage {
                        objectName: "stepPicture"
                        width: parent.width
                        isStep: true
                        hasRecord: true
                        reference: step.picture !== "" ? step.picture : null
                        onReferenceEdited: (value) => root.logic.stepPictureEdited(step.key, value)
                    }
                    Loader {
                        width: parent.width
                        active: step.key === root.logic.focusedStep && !step.last
                        visible: active
                        sourceComponent: addStepRow
                        property string anchorKey: step.key
                    }
                }
            }
        }
        Loader {
            width: parent.width
            sourceComponent: addStepRow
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
                return other.key !== key ? other.key : ""
            }
        }
        return ""
    }
    function dropStep(key, centerY) {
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
        id: addStepRow
        Item {
            id: addRow
            objectName: "stepAddRow"
            readonly property string anchorKey: parent ? parent.anchorKey : ""
            height: 72
            Rectangle {
                x: 24
                width: parent.width - 48
                height: 48
                radius: 12
                color: "transparent"
                border.width: 1
                border.color: Theme.colors.outlineVariant
                TapHandler { onTapped: root.logic.addStep(addRow.anchorKey) }
                RowLayout {
                    anchors.fill: parent
                    anchors.leftMargin: 12
                    anchors.rightMargin: 4
                    spacing: 4
                    AppSymbolIcon { symbol: 0xE145; color: Theme.colors.inverseSurface }
                    Text {
                        objectName: "addStepText"
                        text: qsTrId("添加步骤")
                        textFormat: Text.PlainText
                        font.pixelSize: Theme.text.labelLarge
                        color: Theme.colors.onSurface
                        Layout.fillWidth: true
                    }
                    ToolButton {
                        objectName: "addStepMenuButton"
                        ToolTip.visible: hovered
                        ToolTip.delay: 600
                        ToolTip.text: qsTrId("更多")
                        contentItem: AppSymbolIcon { symbol: 0xE5D4; size: 24 * Theme.textScale; color: Theme.colors.onSurfaceVariant }
                        onClicked: menu.popup()
                        AppMenu {
                            id: menu
                            MenuItem {
                                objectName: "addPicturesItem"
                                text: qsTrId("添加多张图片")
                                height: 48
                                onTriggered: root.logic.addPictureSteps(addRow.anchorKey)
                            }
                        }
                    }
                }
            }
        }
    }
}
