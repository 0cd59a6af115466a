import QtQuick
import Savorlark

// A section title of the My tab and the settings page.
Text {
    leftPadding: 16
    topPadding: 32
    bottomPadding: 4
    textFormat: Text.PlainText
    color: Theme.colors.primary
    font.pixelSize: Theme.text.titleSmall
    font.weight: 500
}
