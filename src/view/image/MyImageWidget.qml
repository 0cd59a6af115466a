import QtQuick
import Savorlark

// Shows a picture descriptor (ImageInfos): assets, vector pictures, the user's and the
// recipe file's pictures, network pictures and icons; a picture that cannot be read shows
// the error state, which loads it again on "重试".
Item {
    id: root
    property var info
    readonly property bool empty: !info || (info.path === "" && info.type !== 4)
    readonly property bool isIcon: !!info && info.type === 4
    readonly property bool isNet: !!info && info.type === 3
    // Image.Null, Loading, Ready or Error, for a placeholder of the owner's own.
    readonly property int status: picture.status
    // The picture could not be read: the provider served the error glyph (or nothing).
    readonly property bool broken: picture.status === Image.Error
                                   || (picture.status === Image.Ready && ImageInfos.failed(picture.source))
    // How often the user asked for it again; each asks past the image items' cache.
    property int attempt: 0
    function reload() { attempt += 1 }
    implicitWidth: info && info.width >= 0 ? info.width : (picture.implicitWidth || 0)
    implicitHeight: info && info.height >= 0 ? info.height : (isIcon && info.width >= 0 ? info.width : (picture.implicitHeight || 0))

    function fillModeOf(fit) {
        switch (fit) {
        case 1: return Image.PreserveAspectFit
        case 2: return Image.Stretch
        case 5: return Image.Pad
        default: return Image.PreserveAspectCrop
        }
    }

    // Clip to the corner radius when one is given.
    Rectangle {
        id: frame
        anchors.fill: parent
        visible: !root.empty
        color: "transparent"
        radius: root.info && root.info.cornerRadius > 0 ? root.info.cornerRadius : 0
        clip: true

        Rectangle {
            // The loading placeholder of network pictures.
            anchors.centerIn: parent
            width: 50
            height: 50
            visible: root.isNet && picture.status === Image.Loading
            color: "#F5F5F5"
        }
        Image {
            id: picture
            anchors.fill: parent
            visible: !root.isIcon && !root.broken
            asynchronous: true
            cache: true
            fillMode: root.info ? root.fillModeOf(root.info.fit) : Image.PreserveAspectCrop
            // Whole pixels up, so a picture decoded at this size is drawn without scaling.
            sourceSize: root.width > 0 && root.height > 0 ? Qt.size(Math.ceil(root.width), Math.ceil(root.height)) : undefined
            source: root.empty || root.isIcon ? "" : ImageInfos.attempt(root.info.source, root.attempt)
        }
        AppSymbolIcon {
            anchors.centerIn: parent
            visible: root.isIcon
            symbol: root.isIcon ? root.info.icon : 0
            size: root.isIcon ? root.info.width : -1
            color: root.isIcon && root.info.color.a > 0 ? root.info.color : Theme.colors.onSurfaceVariant
        }
        // Made only for a picture that failed: lists hold many pictures.
        Loader {
            id: failure
            objectName: "imageFailure"
            anchors.fill: parent
            active: !root.isIcon && root.broken
            sourceComponent: Component {
                PictureLoadError { onRetry: root.reload() }
            }
        }
    }
}
