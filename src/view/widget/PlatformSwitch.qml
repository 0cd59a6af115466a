import QtQuick
import QtQuick.Controls
import Savorlark

// The program's switch: the toolkit's switch over a value its owner keeps. A press asks for the
// change through switched(); what it shows stays bound to value, so a refused change shows the
// old state again and a change made elsewhere shows at once. While on, the thumb carries a
// check mark.
Switch {
    id: control
    property bool value: false
    signal switched(bool newValue)

    checked: value
    onToggled: {
        const wanted = checked
        checked = Qt.binding(() => control.value)
        control.switched(wanted)
    }

    AppSymbolIcon {
        objectName: "switchCheck"
        // The style's thumb when it names one, else the indicator's right end.
        parent: control.indicator && control.indicator.handle ? control.indicator.handle : control.indicator
        anchors.centerIn: control.indicator && control.indicator.handle ? parent : undefined
        visible: control.checked
        symbol: 0xE5CA
        size: 14
        color: Theme.colors.onPrimary
    }
}
