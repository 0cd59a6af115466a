import QtQuick
import QtQuick.Controls
import Savorlark

// What every recipe row of the home cards draws with, worked out once for the page: the
// card's colours, the rows' text colours and fonts, the card button style's sizes and
// colours and the rows' pictures. A row reads these plain values; looking them up in the
// theme per row costs more than making the row. Placed in the page so its fonts are the
// page's own (the user's text size, the style's family).
HomeCardLook {
    visible: false
    // Each read of one of the theme's tables turns the whole table into a script object:
    // each is read once here.
    readonly property var colors: Theme.colors
    readonly property var styles: Theme.styles
    readonly property var sizes: Theme.text
    readonly property var style: Theme.buttons.cardButtonStyle
    readonly property real minWidth: style.minWidth
    readonly property real minHeight: style.minHeight
    radius: style.radius
    background: style.background(false, false, false, "transparent")
    foreground: style.foreground(false, false, false, colors.primary)
    readonly property real symbolSize: Theme.symbolIconSize(Theme.icon.size18)
    // The untagged rows' tag button, the starred card's button that opens all starred
    // recipes and the starred rows' add-to-plan button.
    readonly property string tagIcon: ImageInfos.iconSource(0xE892, foreground, symbolSize)
    readonly property string openIcon: ImageInfos.iconSource(0xE5E1, foreground, symbolSize)
    readonly property string addPlanIcon: ImageInfos.svg("assets/add_plan.svg", 24, 24, colors.primary).source

    // The card's box, and what stands behind it. The outline is the style's translucent line
    // as it shows over the page, made opaque: a translucent line is blended pixel by pixel
    // down the whole height of the view at every frame, an opaque one is a plain fill.
    cardFill: styles.surface1
    cardLine: Qt.tint(pageFill, styles.cardSlideColor)
    pageFill: colors.surface
    // The cover's placeholder, also the ground of a cover that failed.
    placeholder: styles.imageClick
    // The name and the line below it.
    nameColor: colors.onSurface
    subtitleColor: colors.onSurfaceVariant
    nameFont: nameProbe.font
    subtitleFont: subtitleProbe.font
    // A card's title.
    readonly property real titleSize: sizes.headlineSmall

    Label {
        id: nameProbe
        font.pixelSize: sizes.titleMedium
    }
    Label {
        id: subtitleProbe
        font.pixelSize: sizes.bodySmall
    }
}
