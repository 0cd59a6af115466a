import QtQuick
import QtQuick.Controls
import Savorlark

// A search field of the plan tab bound to the drawer's one search text, with its clear button.
TextField {
    id: field

    required property SearchDrawController controller
    property string hint: "🔍 " + qsTrId("输入想加入计划的菜谱")

    placeholderText: hint
    text: controller ? controller.searchText : ""
    rightPadding: clear.visible ? clear.width + 8 : 8
    inputMethodHints: Qt.ImhNoPredictiveText
    onTextEdited: if (controller) controller.searchText = text
    onAccepted: if (controller) controller.onSearchEditingComplete()

    ToolButton {
        id: clear
        objectName: "searchClear"
        visible: field.controller !== null && field.controller.clearButton
        anchors.right: parent.right
        anchors.verticalCenter: parent.verticalCenter
        width: 32
        height: 32
        text: "✕"
        onClicked: field.controller.searchClear()
    }
    Connections {
        target: field.controller
        function onUnfocusField() { field.focus = false }
        function onFocusField() { if (field.visible) field.forceActiveFocus() }
    }
}
