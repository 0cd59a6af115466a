import QtQuick
import QtQuick.Controls.Material
import Savorlark

// The app's one text input: its context menu starts with Cut, Copy and Paste; a maximum
// length is shown as a counter but not enforced.
TextField {
    id: field
    property int maxLength: -1
    property string errorText: ""
    passwordCharacter: "•"
    selectByMouse: true
    font.pixelSize: Theme.text.titleMedium
    color: Theme.colors.onSurface
    Material.accent: errorText !== "" ? Theme.colors.error : Theme.colors.primary
    bottomPadding: (errorText !== "" || maxLength >= 0) ? 22 : 8

    Text {
        objectName: "fieldError"
        visible: field.errorText !== ""
        anchors.left: parent.left
        anchors.bottom: parent.bottom
        anchors.leftMargin: field.leftPadding
        text: field.errorText
        textFormat: Text.PlainText
        color: Theme.colors.error
        font.pixelSize: Theme.text.bodySmall
    }
    Text {
        objectName: "fieldCounter"
        visible: field.maxLength >= 0
        anchors.right: parent.right
        anchors.bottom: parent.bottom
        text: field.length + "/" + field.maxLength
        color: field.length > field.maxLength ? Theme.colors.error : Theme.colors.onSurfaceVariant
        font.pixelSize: Theme.text.bodySmall
    }

    function menuEntries() {
        return TextMenu.entries(selectedText.length > 0, readOnly, echoMode === TextInput.Password,
                                canPaste, length > 0, length > 0 && selectedText.length === length)
    }
    function run(entry) {
        if (entry === "cut") cut()
        else if (entry === "copy") copy()
        else if (entry === "paste") paste()
        else if (entry === "selectAll") selectAll()
    }
    readonly property var entryTexts: ({ cut: qsTrId("剪切"), copy: qsTrId("复制"), paste: qsTrId("粘贴"), selectAll: qsTrId("全选") })

    TapHandler {
        acceptedButtons: Qt.RightButton
        onTapped: function(point) { field.openMenu(point.position) }
    }
    TapHandler {
        acceptedDevices: PointerDevice.TouchScreen
        onLongPressed: field.openMenu(point.position)
    }
    function openMenu(pos) {
        menuModel.values = menuEntries()
        menu.popup(field, pos)
    }
    QtObject { id: menuModel; property var values: [] }
    Menu {
        id: menu
        objectName: "textFieldMenu"
        Instantiator {
            model: menuModel.values
            delegate: MenuItem {
                required property string modelData
                text: field.entryTexts[modelData]
                onTriggered: field.run(modelData)
            }
            onObjectAdded: function(index, object) { menu.insertItem(index, object) }
            onObjectRemoved: function(index, object) { menu.removeItem(object) }
        }
    }
}
