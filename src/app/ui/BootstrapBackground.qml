import QtQuick
import Savorlark

// The brand gradient (F3BD5D top left to E17339 bottom right) with the start picture
// centred at 145 by 149. The gradient is drawn by BrandGradient, so the first frame needs no
// shape module and the software renderer draws it as one plain fill.
Item {
    id: background
    // Where callers put what goes under the picture (the failure texts).
    readonly property alias pictureBottom: picture.bottom

    BrandGradient {
        anchors.fill: parent
        topLeftColor: "#F3BD5D"
        bottomRightColor: "#E17339"
    }

    StartPicture {
        id: picture
        anchors.centerIn: parent
        width: 145
        height: 149
    }
}
