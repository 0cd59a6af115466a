import QtQuick
import QtQuick.Controls
import Savorlark

// The context menu of a text input, a field or an area alike: cut, copy, paste and select all
// in the platform's order, on a right click or a long touch press. Placed inside the input.
Item {
    id: root
    // The TextField or TextArea it serves.
    property Item input: parent
    anchors.fill: parent

    function entries() {
        const i = root.input
        return TextMenu.entries(i.selectedText.length > 0, i.readOnly, i.echoMode === TextInput.Password,
                                i.canPaste, i.length > 0, i.length > 0 && i.selectedText.length === i.length)
    }
    function run(entry) {
        const i = root.input
        if (entry === "cut") i.cut()
        else if (entry === "copy") i.copy()
        else if (entry === "paste") i.paste()
        else if (entry === "selectAll") i.selectAll()
    }
    function open(pos) {
        menuModel.values = entries()
        if (!root.menu)
            root.menu = menuComponent.createObject(root)
        root.menu.popup(root.input, pos)
    }
    // Made at the first right click: every field and area has one, and few open it.
    property Menu menu: null
    readonly property var entryTexts: ({ cut: qsTrId("剪切"), copy: qsTrId("复制"), paste: qsTrId("粘贴"), selectAll: qsTrId("全选") })

    TapHandler {
        acceptedButtons: Qt.RightButton
        onTapped: function(point) { root.open(root.mapToItem(root.input, point.position)) }
    }
    TapHandler {
        acceptedDevices: PointerDevice.TouchScreen
        onLongPressed: root.open(root.mapToItem(root.input, point.position))
    }
    QtObject { id: menuModel; property var values: [] }
    Component {
        id: menuComponent
        AppMenu {
            id: menu
            objectName: "textFieldMenu"
            Instantiator {
                model: menuModel.values
                delegate: MenuItem {
                    required property string modelData
                    objectName: "textMenu_" + modelData
                    text: root.entryTexts[modelData]
                    onTriggered: root.run(modelData)
                }
                onObjectAdded: function(index, object) { menu.insertItem(index, object) }
                onObjectRemoved: function(index, object) { menu.removeItem(object) }
            }
        }
    }
}
