import QtQuick
import QtQuick.Controls
import QtQuick.Controls.Material
import QtQuick.Layouts
import Savorlark

// Two buttons side by side at equal widths, or stacked (the primary first) when narrower than
// 290 or when the text scale makes 14-point text larger than 18 points.
GridLayout {
    id: actions
    property alias primary: primaryButton
    property alias secondary: secondaryButton
    property string primaryText
    property string primaryIcon
    property string secondaryText
    property string secondaryIcon
    property bool primaryEnabled: true
    property bool secondaryEnabled: true
    property bool secondaryDanger: false
    readonly property bool stacked: width < 290 || 14 * Theme.textScale > 18
    signal primaryClicked()
    signal secondaryClicked()

    columns: stacked ? 1 : 2
    columnSpacing: 8
    rowSpacing: 8

    Button {
        id: primaryButton
        objectName: "repairPrimary"
        Layout.fillWidth: true
        Layout.preferredWidth: 1
        Layout.minimumHeight: 48
        enabled: actions.primaryEnabled
        flat: false
        text: actions.primaryText
        icon.source: actions.primaryIcon !== ""
                     ? ImageInfos.svg("assets/icons/" + actions.primaryIcon + ".svg", 18, 18, Theme.colors.onSurface).source : ""
        icon.color: Theme.colors.primary
        onClicked: actions.primaryClicked()
    }
    Button {
        id: secondaryButton
        objectName: "repairSecondary"
        Layout.fillWidth: true
        Layout.preferredWidth: 1
        Layout.minimumHeight: 48
        enabled: actions.secondaryEnabled
        highlighted: actions.secondaryDanger
        // The style writes a highlighted button's label in white: the dark scheme's error
        // colour is a light pink, so the dark deep red container carries it instead.
        Material.accent: !actions.secondaryDanger ? Theme.colors.primary
                         : Theme.isDark ? Theme.colors.errorContainer : Theme.colors.error
        text: actions.secondaryText
        icon.source: actions.secondaryIcon !== ""
                     ? ImageInfos.svg("assets/icons/" + actions.secondaryIcon + ".svg", 18, 18, Theme.colors.onSurface).source : ""
        icon.color: !actions.secondaryDanger ? Theme.colors.error
                    : Theme.isDark ? Theme.colors.onErrorContainer : Theme.colors.onError
        onClicked: actions.secondaryClicked()
    }
}
