import QtQuick
import QtQuick.Controls
import QtQuick.Layouts
import Savorlark

// The tag sort page: one group per top tag with its children. A drag on a handle moves a
// group or a child; the buttons lift a child to the top level or put a childless top tag
// under another. Every move is stored at once through TagSortPagerState.
Page {
    id: page
    objectName: "tagSortPager"

    property alias state: sortState

    header: MyAppBar {
        title: qsTrId("分类排序")
        showBack: Navigator.depth > 1
        onBack: Navigator.back()
    }

    TagSortPagerState {
        id: sortState
        tags: Session.tags
        telemetry: Telemetry
    }

    // The parent picker of "put under".
    property string puttingUid: ""
    property int parentRoute: -1
    Connections {
        target: DialogKit
        function onClosed(routeId, result) {
            if (routeId !== page.parentRoute)
                return
            page.parentRoute = -1
            if (result && result.uid)
                sortState.putUnder(page.puttingUid, result.uid)
        }
    }

    DesktopLimitSizePager {
        anchors.fill: parent
        ListView {
            id: list
            objectName: "sortList"
            width: parent.width
            height: parent.height
            leftMargin: 16
            rightMargin: 16
            clip: true
            model: sortState.rows
            // The row under the dragged handle, while a drag is on.
            property int dragFrom: -1
            property int dropAt: -1
            ScrollBar.vertical: ScrollBar { policy: ScrollBar.AlwaysOn; visible: size < 1 }
            delegate: Item {
                id: row
                required property int index
                required property bool header
                required property string uid
                required property string name
                required property bool hasChildren
                width: ListView.view.width - 32
                height: header ? 56 : 48
                Rectangle {
                    anchors.fill: parent
                    visible: list.dropAt === row.index && list.dragFrom >= 0
                    color: Theme.colors.primary
                    opacity: 0.12
                    radius: 8
                }
                RowLayout {
                    anchors.fill: parent
                    anchors.leftMargin: row.header ? 0 : 24
                    spacing: 8
                    Item {
                        objectName: "sortHandle"
                        Layout.preferredWidth: 32
                        Layout.fillHeight: true
                        AppSymbolIcon {
                            anchors.centerIn: parent
                            symbol: 0xE945
                            color: row.header ? Theme.colors.onSurface : "#607D8B"
                        }
                        DragHandler {
                            target: null
                            yAxis.enabled: true
                            xAxis.enabled: false
                            onActiveChanged: {
                                if (active) {
                                    list.dragFrom = row.index
                                } else {
                                    const to = list.dropAt
                                    const from = list.dragFrom
                                    list.dragFrom = -1
                                    list.dropAt = -1
                                    if (from >= 0 && to >= 0 && to !== from)
                                        sortState.dropRow(from, to)
                                }
                            }
                            onCentroidChanged: {
                                if (!active)
                                    return
                                const p = list.contentItem.mapFromItem(null, centroid.scenePosition.x, centroid.scenePosition.y)
                                const at = list.indexAt(list.width / 2, p.y)
                                list.dropAt = at >= 0 ? at : (p.y > list.contentHeight ? list.count : -1)
                            }
                        }
                    }
                    Text {
                        Layout.fillWidth: true
                        text: row.name
                        textFormat: Text.PlainText
                        elide: Text.ElideRight
                        maximumLineCount: 1
                        color: Theme.colors.onSurface
                        font.pixelSize: row.header ? Theme.text.titleLarge : Theme.text.titleMedium
                    }
                    ToolButton {
                        objectName: row.header ? "putUnder" : "liftUp"
                        Layout.preferredWidth: 40
                        Layout.preferredHeight: 40
                        enabled: !row.header || !row.hasChildren
                        ToolTip.visible: hovered
                        ToolTip.delay: 600
                        ToolTip.text: row.header ? qsTrId("放到其他分类下") : qsTrId("移到顶层")
                        onClicked: {
                            if (row.header) {
                                page.puttingUid = row.uid
                                page.parentRoute = DialogKit.showSelectTagBottomSheet(sortState.parentChoices(row.uid))
                            } else {
                                sortState.liftChild(row.uid)
                            }
                        }
                        // Down under another tag, or up to the top level.
                        contentItem: AppSymbolIcon {
                            symbol: row.header ? 0xE5DB : 0xE5D8
                            size: 24 * Theme.textScale
                            color: Theme.colors.onSurface
                            opacity: parent.enabled ? 1 : 0.3
                        }
                    }
                }
            }
        }
    }
}
