import QtQuick
import Savorlark

// A page body that only shows the loading view with "取消"; the page leaves on `cancelled`.
Rectangle {
    id: root
    color: Theme.colors.surface
    signal cancelled()
    PagerLoading {
        anchors.fill: parent
        button: ({ text: qsTrId("取消"), onTap: function() { root.cancelled() } })
    }
}
