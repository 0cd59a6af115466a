import QtQuick
import QtQuick.Controls.Material
import Savorlark

// The app's one text input: its context menu starts with Cut, Copy and Paste; a maximum
// length is shown as a counter but not enforced.
TextField {
    id: field
    property int maxLength: -1
    property string errorText: ""
    // Enter moves the keyboard on to this field instead of going to the dialog around (whose
    // default button confirms it).
    property Item enterMovesTo: null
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

    Keys.onReturnPressed: event => field.enterPressed(event)
    Keys.onEnterPressed: event => field.enterPressed(event)
    function enterPressed(event) {
        if (field.enterMovesTo && field.enterMovesTo.visible && (event.modifiers & ~Qt.KeypadModifier) === 0) {
            field.enterMovesTo.forceActiveFocus(Qt.TabFocusReason)
            return
        }
        event.accepted = false
    }

    TextContextMenu {}
}
