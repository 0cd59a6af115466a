import QtQuick
import QtQuick.Controls
import Savorlark

// The unit bar under a focused unit field: one button per suggested unit in one row that
// scrolls sideways; a tap appends the unit to the field's text.
Flickable {
    id: bar
    objectName: "unitSuggestionBar"

    property var units: []
    // The field the units go into.
    property Item field: null

    height: 36
    contentWidth: row.implicitWidth
    clip: true
    flickableDirection: Flickable.HorizontalFlick
    boundsBehavior: Flickable.StopAtBounds

    function append(unit) {
        if (!field)
            return
        field.text = field.text + unit
        field.cursorPosition = field.text.length
        if (field.textEdited)
            field.textEdited()
    }

    Row {
        id: row
        height: parent.height
        spacing: 4
        Repeater {
            model: bar.units
            delegate: Button {
                required property string modelData
                objectName: "unitButton"
                height: bar.height
                flat: true
                text: modelData
                focusPolicy: Qt.NoFocus
                onClicked: bar.append(modelData)
            }
        }
    }
}
