import QtQuick
import QtQuick.Controls
import Savorlark

// A search field of the plan tab bound to the drawer's one search text, with its clear button.
TextField {
    id: field

    required property SearchDrawController controller
    property string hint: "🔍 " + qsTrId("输入想加入计划的菜谱")

    // The hint is one picture (see searchHint), which a screen reader hears as the name.
    Accessible.name: hint
    text: controller ? controller.searchText : ""
    rightPadding: clear.active ? 32 + 8 : 8
    inputMethodHints: Qt.ImhNoPredictiveText
    onTextEdited: if (controller) controller.searchText = text
    onAccepted: if (controller) controller.onSearchEditingComplete()

    // Drawn once as a picture: a hint of the field's own lays its emoji out again at each
    // change of the field's size.
    TextPicture {
        objectName: "searchHint"
        x: field.leftPadding
        anchors.verticalCenter: parent.verticalCenter
        width: field.availableWidth
        text: field.hint
        font: field.font
        color: field.placeholderTextColor
        visible: field.length === 0 && field.preeditText.length === 0
    }
    // Made only while it shows: a tab opens with an empty field.
    Loader {
        id: clear
        active: field.controller !== null && field.controller.clearButton
        visible: active
        anchors.right: parent.right
        anchors.verticalCenter: parent.verticalCenter
        width: 32
        height: 32
        sourceComponent: ToolButton {
            objectName: "searchClear"
            text: "✕"
            onClicked: field.controller.searchClear()
        }
    }
    Connections {
        target: field.controller
        function onUnfocusField() { field.focus = false }
        function onFocusField() { if (field.visible) field.forceActiveFocus() }
    }
}
