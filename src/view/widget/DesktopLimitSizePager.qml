import QtQuick

// Holds its content to a maximum width, placed by the alignment.
Item {
    id: root
    default property alias content: box.data
    property real maxWidth: 600
    property int alignment: Qt.AlignHCenter
    Item {
        id: box
        height: root.height
        width: Math.min(root.width, root.maxWidth)
        x: root.alignment & Qt.AlignLeft ? 0 : root.alignment & Qt.AlignRight ? root.width - width : (root.width - width) / 2
    }
}
