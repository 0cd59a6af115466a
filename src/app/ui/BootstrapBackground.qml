import QtQuick
import QtQuick.Shapes

// The brand gradient (F3BD5D top left to E17339 bottom right) with the start picture
// centred at 145 by 149.
Item {
    id: background
    // Where callers put what goes under the picture (the failure texts).
    readonly property alias pictureBottom: picture.bottom

    Shape {
        anchors.fill: parent
        ShapePath {
            strokeWidth: -1
            fillGradient: LinearGradient {
                x1: 0; y1: 0
                x2: background.width; y2: background.height
                GradientStop { position: 0; color: "#F3BD5D" }
                GradientStop { position: 1; color: "#E17339" }
            }
            startX: 0; startY: 0
            PathLine { x: background.width; y: 0 }
            PathLine { x: background.width; y: background.height }
            PathLine { x: 0; y: background.height }
            PathLine { x: 0; y: 0 }
        }
    }

    Image {
        id: picture
        anchors.centerIn: parent
        width: 145
        height: 149
        fillMode: Image.PreserveAspectFit
        source: "qrc:/qt/qml/Savorlark/assets/start_icon.png"
        sourceSize.width: 145
    }
}
