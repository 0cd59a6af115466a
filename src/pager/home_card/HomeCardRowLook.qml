import QtQuick
import Savorlark

// What every recipe row's button of the home cards draws with, worked out once for the page:
// the card button style's sizes and colours and the rows' pictures.
QtObject {
    readonly property var style: Theme.buttons.cardButtonStyle
    readonly property real minWidth: style.minWidth
    readonly property real minHeight: style.minHeight
    readonly property real radius: style.radius
    readonly property color background: style.background(false, false, false, "transparent")
    readonly property color foreground: style.foreground(false, false, false, Theme.colors.primary)
    readonly property real symbolSize: Theme.symbolIconSize(Theme.icon.size18)
    // The untagged rows' tag button and the starred rows' add-to-plan button.
    readonly property string tagIcon: ImageInfos.iconSource(0xE892, foreground, symbolSize)
    readonly property string addPlanIcon: ImageInfos.svg("assets/add_plan.svg", 24, 24, Theme.colors.primary).source
}
