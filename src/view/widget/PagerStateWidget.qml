import QtQuick
import Savorlark

// Switches a page between loading (0), its content (1) and its error view (2) in place.
Item {
    id: root
    property int state: 0
    property Component content
    property Component errorWidget
    signal cancelled()
    Loader {
        anchors.fill: parent
        sourceComponent: root.state === 1 ? root.content : root.state === 2 ? root.errorWidget : loading
    }
    Component {
        id: loading
        PagerScaffoldLoading { onCancelled: root.cancelled() }
    }
}
