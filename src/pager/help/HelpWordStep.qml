import QtQuick
import QtQuick.Layouts
import Savorlark

// One numbered step of the word-keyboard help: the number, the text, a picture under it.
ColumnLayout {
    id: step
    property string number
    property string text
    property Item body: null
    default property alias picture: pictureSlot.data
    spacing: 8

    RowLayout {
        Layout.fillWidth: true
        spacing: 0
        Text {
            Layout.alignment: Qt.AlignTop
            text: step.number
            textFormat: Text.PlainText
            color: Theme.colors.onSurface
            font.pixelSize: Theme.text.headlineSmall
        }
        Text {
            visible: step.text !== ""
            Layout.fillWidth: true
            Layout.alignment: Qt.AlignVCenter
            text: step.text
            textFormat: Text.PlainText
            wrapMode: Text.Wrap
            color: Theme.colors.onSurface
            font.pixelSize: Theme.text.bodyMedium
        }
        Item {
            visible: step.body !== null
            Layout.fillWidth: true
            Layout.preferredHeight: step.body ? step.body.implicitHeight : 0
            children: step.body ? [step.body] : []
            onWidthChanged: if (step.body) step.body.width = width
        }
    }
    Item {
        id: pictureSlot
        Layout.fillWidth: true
        Layout.preferredHeight: childrenRect.height
    }
}
