import QtQuick
import QtQuick.Controls

// A choice box as wide as its longest choice. Qt measures the widest text when the model is
// set, not when the font grows (a larger text size cut "Dunkel" to "Dunk"), so a change of font
// has it measure again.
ComboBox {
    id: box
    implicitContentWidthPolicy: ComboBox.WidestText
    onFontChanged: {
        implicitContentWidthPolicy = ComboBox.ContentItemImplicitWidth
        implicitContentWidthPolicy = ComboBox.WidestText
    }
}
