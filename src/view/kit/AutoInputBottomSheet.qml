import QtQuick
import Savorlark

// The body of pop-ups that hold a text input: its content with room below for the on-screen
// keyboard (plus the bottom safe-area inset and 16), following the keyboard in 50 ms.
Item {
    id: root
    default property alias content: holder.data
    // The keyboard's height over the window; 0 without an on-screen keyboard.
    property real keyboardHeight: Qt.inputMethod.visible ? Qt.inputMethod.keyboardRectangle.height : 0
    property real bottomInset: 0
    readonly property real bottomMargin: keyboardHeight + bottomInset + 16
    implicitWidth: holder.childrenRect.width
    implicitHeight: holder.childrenRect.height + spacer.height

    Item {
        id: holder
        objectName: "autoInputContent"
        width: root.width
        height: childrenRect.height
    }
    Item {
        id: spacer
        objectName: "autoInputMargin"
        anchors.top: holder.bottom
        width: 1
        height: root.bottomMargin
        Behavior on height {
            NumberAnimation { duration: 50 }
        }
    }
}
