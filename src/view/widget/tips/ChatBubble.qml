import QtQuick
import Savorlark

// A speech bubble: an upward pointer over a rounded box, at most 70 % of the window wide.
Column {
    id: bubble

    property color color: Theme.colors.primaryContainer
    property real radius: 12
    property real windowWidth: Window.window ? Window.window.width : 400
    default property alias content: box.data

    spacing: 0

    Canvas {
        id: pointer
        anchors.horizontalCenter: parent.horizontalCenter
        width: 20
        height: 12.36
        onPaint: {
            const ctx = getContext("2d")
            ctx.reset()
            ctx.fillStyle = bubble.color
            ctx.beginPath()
            ctx.moveTo(0, height)
            ctx.lineTo(width / 2, 0)
            ctx.lineTo(width, height)
            ctx.closePath()
            ctx.fill()
        }
        onVisibleChanged: requestPaint()
        Connections {
            target: bubble
            function onColorChanged() { pointer.requestPaint() }
        }
    }
    Rectangle {
        objectName: "bubbleBox"
        color: bubble.color
        radius: bubble.radius
        width: Math.min(box.childrenRect.width + 16, bubble.windowWidth * 0.7)
        height: box.childrenRect.height + 16

        Item {
            id: box
            x: 8
            y: 8
            width: parent.width - 16
            height: childrenRect.height
        }
    }
}
