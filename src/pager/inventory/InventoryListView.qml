import QtQuick
import QtQuick.Controls
import QtQuick.Layouts
import Savorlark

// The grouped pantry list: section heads with their open toggle, menu and trailing action,
// item cells two per row, dividers and gaps, as the logic's model lays them out.
ListView {
    id: list
    objectName: "inventoryList"

    required property InventoryLogic logic
    required property InventoryFlows flows
    // pageType's list kind decides menus and taps; "show" only shows.
    property bool readOnly: false
    signal tappedItem(string uid, point windowPos)
    signal scrolled()

    model: logic ? logic.model : null
    clip: true
    leftMargin: 6
    rightMargin: 6
    bottomMargin: readOnly ? 0 : 120
    boundsBehavior: Flickable.StopAtBounds
    onMovementStarted: list.scrolled()
    ScrollBar.vertical: ScrollBar { visible: !list.readOnly && list.contentHeight > list.height }

    readonly property bool tabList: logic && logic.pageType === 0

    delegate: Item {
        id: row
        required property int index
        required property int kind
        required property int sectionType
        required property string groupName
        required property bool hasGroup
        required property string title
        required property int count
        required property bool isOpen
        required property int trailing
        required property bool allSelected
        required property var cells
        width: ListView.view.width - 12
        height: kind === 0 ? 48 : kind === 1 ? cellRow.implicitHeight + 8 : kind === 2 ? 17 : 12

        // ---- head ----
        readonly property color titleColor: sectionType === 2 ? Theme.colors.error
                                            : sectionType === 3 ? Theme.styleColor("inventoryBackground", 3, Theme.revision)
                                            : sectionType === 1 ? Theme.colors.outline
                                            : Theme.colors.onSurface
        Item {
            objectName: "inventoryHead"
            anchors.fill: parent
            visible: row.kind === 0
            LongSecondaryGestureDetector {
                anchors.fill: parent
                enabled: !list.readOnly
                onContextRequested: function(pos) { list.flows.showHeadMenu(row.title, row.hasGroup, row.groupName, pos) }
            }
            RowLayout {
                anchors.fill: parent
                anchors.leftMargin: 8
                anchors.rightMargin: 8
                Item {
                    id: headButton
                    objectName: "inventoryHeadToggle"
                    Layout.fillWidth: true
                    Layout.fillHeight: true
                    TapHandler {
                        enabled: !list.readOnly
                        onTapped: list.logic.toggleOpen(row.sectionType, row.groupName, row.hasGroup)
                        onLongPressed: if (row.hasGroup) list.flows.showHeadMenu(row.title, true, row.groupName,
                                                                                 headButton.mapToItem(null, point.position))
                    }
                    Row {
                        anchors.verticalCenter: parent.verticalCenter
                        spacing: 4
                        Text {
                            objectName: "inventoryHeadTitle"
                            anchors.verticalCenter: parent.verticalCenter
                            width: Math.min(implicitWidth, Math.max(40, headButton.width - 80))
                            text: row.title
                            textFormat: Text.PlainText
                            elide: Text.ElideRight
                            color: row.titleColor
                            font.pixelSize: Theme.text.titleSmall
                            font.weight: Font.DemiBold
                        }
                        Text {
                            objectName: "inventoryHeadCount"
                            anchors.verticalCenter: parent.verticalCenter
                            text: " " + row.count
                            textFormat: Text.PlainText
                            color: Theme.colors.outline
                            font.pixelSize: Theme.text.labelMedium
                        }
                        AppSymbolIcon {
                            anchors.verticalCenter: parent.verticalCenter
                            visible: !list.readOnly
                            symbol: 0xE5CF
                            rotation: row.isOpen ? 180 : 0
                            size: 20
                        }
                    }
                }
                ToolButton {
                    objectName: "inventoryHeadAdd"
                    visible: row.trailing === 1
                    onClicked: list.flows.showAddInventoryPop(true, row.groupName, null, null)
                    contentItem: AppSymbolIcon { symbol: 0xE145 }
                }
                ToolButton {
                    objectName: "inventoryHeadShop"
                    visible: row.trailing === 2
                    // The used-up items back onto the shopping list.
                    onClicked: list.flows.showAddInventoryToTodo()
                    contentItem: AppSymbolIcon { symbol: 0xE5E1 }
                }
                ToolButton {
                    objectName: "inventoryHeadKnife"
                    visible: row.trailing === 3
                    onClicked: list.flows.expiringSearch()
                    contentItem: MyImageWidget {
                        info: ImageInfos.svg("assets/knife.svg", 20, 20, Theme.colors.onSurfaceVariant)
                    }
                }
                Button {
                    objectName: "inventoryHeadSelectAll"
                    visible: row.trailing === 4
                    flat: true
                    text: row.allSelected ? qsTrId("取消全选") : qsTrId("全选")
                    onClicked: list.logic.allSelectOnClick(row.sectionType, row.groupName, row.hasGroup)
                }
            }
        }

        // ---- a row of two items ----
        Row {
            id: cellRow
            visible: row.kind === 1
            y: 4
            width: parent.width
            spacing: 0
            Repeater {
                model: row.kind === 1 ? row.cells : []
                delegate: InventoryItemCell {
                    required property var modelData
                    width: cellRow.width / 2
                    cell: modelData
                    selecting: list.logic ? list.logic.selecting : false
                    showMore: list.tabList && !selecting
                    readOnly: list.readOnly
                    inUsedUpView: row.sectionType === 1
                    onTapped: function(pos) { list.tappedItem(modelData.uid, pos) }
                    onMenuRequested: function(pos) { list.flows.showItemMenu(modelData.uid, pos) }
                }
            }
        }

        CommonDivider {
            visible: row.kind === 2
            x: 16
            width: parent.width - 32
            y: 0
        }
    }
}
