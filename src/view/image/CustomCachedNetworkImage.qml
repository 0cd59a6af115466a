import QtQuick
import Savorlark

// A network picture through the shared disk cache, decoded small when shown small.
MyImageWidget {
    property string address
    property real displayWidth: -1
    property real displayHeight: -1
    // Rounded corners (half the side: a circle); none when not above 0.
    property real radius: -1
    info: ImageInfos.userImage(address, displayWidth, displayHeight, radius)
}
