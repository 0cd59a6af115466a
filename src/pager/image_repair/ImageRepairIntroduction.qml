import QtQuick
import Savorlark

// The line above the cards.
Text {
    text: qsTrId("imageRepair_intro")
    wrapMode: Text.Wrap
    color: Theme.colors.onSurfaceVariant
    font.pixelSize: Theme.text.bodyMedium
}
