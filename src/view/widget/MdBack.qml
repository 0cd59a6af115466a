import QtQuick
import QtQuick.Controls.Material
import Savorlark

// The back control of app bars: closes the current page through `back`.
ToolButton {
    signal back()
    ToolTip.visible: hovered
    ToolTip.delay: 600
    ToolTip.text: qsTrId("返回") + "  " + DesktopKeys.text(StandardKey.Back, "Alt+Left")
    implicitWidth: 48
    implicitHeight: 48
    contentItem: AppSymbolIcon { symbol: 0xE5C4; size: 24 * Theme.textScale; color: Theme.colors.onSurface }
    onClicked: back()
}
