import QtQuick
import Savorlark

// The brand gradient (F3BD5D top left to E17339 bottom right) with the start picture
// centred at 145 by 149. The gradient is a rectangle's own, turned onto the diagonal, so the
// first frame needs no shape module.
Item {
    id: background
    // Where callers put what goes under the picture (the failure texts).
    readonly property alias pictureBottom: picture.bottom
    clip: true

    Rectangle {
        // The height runs along the diagonal from the top left corner to the bottom right one;
        // the width reaches the other two corners.
        readonly property real diagonal: Math.max(1, Math.hypot(background.width, background.height))
        anchors.centerIn: parent
        width: 2 * background.width * background.height / diagonal + 2
        height: diagonal
        rotation: -Math.atan2(background.width, background.height) * 180 / Math.PI
        gradient: Gradient {
            GradientStop { position: 0; color: "#F3BD5D" }
            GradientStop { position: 1; color: "#E17339" }
        }
    }

    StartPicture {
        id: picture
        anchors.centerIn: parent
        width: 145
        height: 149
    }
}
