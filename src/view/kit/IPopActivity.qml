import QtQuick
import Savorlark

// The body of a pop-up view shown by IPopActivity::show(): the sheet hands it its route, and
// close() ends the sheet (and the show) with a result.
Item {
    id: root
    property int routeId: -1
    property var host
    width: parent ? parent.width : 0

    function close(result) {
        if (root.host) root.host.closeRoute(root.routeId, result)
    }
}
