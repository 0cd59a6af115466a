import QtQuick
import QtQuick.Controls
import QtQuick.Layouts
import Savorlark

// A settings row with a switch: a tap anywhere on the row flips it.
MyItemRow {
    id: row
    property bool value: false
    property bool showHelp: false
    signal toggled(bool value)
    signal helpClicked()
    dividerInset: 16
    forward: false
    onClicked: row.toggled(!row.value)
    trailing: RowLayout {
        spacing: 4
        AppButton {
            objectName: row.objectName + "Help"
            visible: row.showHelp
            symbol: 0xE887
            buttonStyle: Theme.buttons.iconButtonStyle
            onClicked: row.helpClicked()
        }
        PlatformSwitch {
            objectName: row.objectName + "Switch"
            value: row.value
            onSwitched: newValue => row.toggled(newValue)
        }
    }
}
