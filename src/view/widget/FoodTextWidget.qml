import QtQuick
import Savorlark

// A shopping-list line: the name, the amount (struck through when done) and what the
// pantry holds of it.
Column {
    id: root
    property string name
    property string amount
    property string stock
    property bool done: false
    property real windowWidth: 400
    readonly property color c: Theme.styleColor("buyTodoButtonIcon", done, Theme.revision)
    Text {
        width: Math.max(100, root.windowWidth - 80)
        text: root.name
        textFormat: Text.PlainText
        elide: Text.ElideRight
        color: root.c
        font.pixelSize: Theme.text.titleSmall
        font.weight: 500
    }
    Text {
        visible: root.amount !== ""
        text: root.amount
        textFormat: Text.PlainText
        color: root.c
        font.strikeout: root.done
        font.pixelSize: Theme.text.labelMedium
    }
    Row {
        visible: root.stock !== ""
        spacing: 4
        MyImageWidget {
            info: ImageInfos.svg("assets/home_inbox.svg", Theme.icon.size14, Theme.icon.size14,
                                 Qt.rgba(root.c.r, root.c.g, root.c.b, 0.38))
        }
        Text {
            text: root.stock
            textFormat: Text.PlainText
            elide: Text.ElideRight
            color: Qt.rgba(root.c.r, root.c.g, root.c.b, 0.38)
            font.pixelSize: Theme.text.labelMedium
        }
    }
}
