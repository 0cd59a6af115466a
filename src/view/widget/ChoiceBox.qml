import QtQuick
import QtQuick.Controls
import Savorlark

// A choice box as wide as its longest choice. Qt measures the widest text when the model is
// set, not when the font grows (a larger text size cut "Dunkel" to "Dunk"), so a change of font
// has it measure again.
ComboBox {
    id: box
    // The size of the row texts beside it, following the text size setting.
    font.pixelSize: Theme.text.bodyLarge
    implicitContentWidthPolicy: ComboBox.WidestText
    onFontChanged: {
        implicitContentWidthPolicy = ComboBox.ContentItemImplicitWidth
        implicitContentWidthPolicy = ComboBox.WidestText
    }
}
