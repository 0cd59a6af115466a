import QtQuick
import QtQuick.Controls.Material
import QtQuick.Layouts
import Savorlark

// A menu entry that names its keyboard shortcut at its end, as desktop menus do.
MenuItem {
    id: item
    // The shortcut as the platform writes it (DesktopKeys.text); "" for none.
    property string keys: ""
    contentItem: RowLayout {
        spacing: 24
        Text {
            Layout.fillWidth: true
            text: item.text
            textFormat: Text.PlainText
            font: item.font
            color: item.enabled ? Theme.colors.onSurface : Theme.colors.onSurfaceVariant
            elide: Text.ElideRight
            verticalAlignment: Text.AlignVCenter
        }
        Text {
            objectName: "menuItemKeys"
            visible: item.keys !== ""
            text: item.keys
            textFormat: Text.PlainText
            font: item.font
            color: Theme.colors.onSurfaceVariant
            verticalAlignment: Text.AlignVCenter
        }
    }
}
