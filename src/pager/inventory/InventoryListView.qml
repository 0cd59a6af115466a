import QtQuick
import QtQuick.Controls
import QtQuick.Layouts
import Qt.labs.qmlmodels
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
    // The theme's values every cell draws with, read once here: a theme table read in each
    // cell was made into a script object at every read.
    readonly property var cellLook: ({
        nameSize: Theme.text.titleSmall,
        amountSize: Theme.text.labelMedium,
        fill: Theme.colors.surfaceContainerHighest,
        textColors: [Theme.styleColor("buyTodoButtonIcon", false, Theme.revision),
                     Theme.styleColor("buyTodoButtonIcon", true, Theme.revision)],
        stateColors: [0, 1, 2, 3].map(function(s) { return Theme.styleColor("inventoryBackground", s, Theme.revision) })
    })

    // Rows below the fold are made once the first frame is on its way (a larger cache makes
    // its rows at once); the flag is set just after the frame's layout, never inside it.
    property bool pastFirstFrame: false
    function markPastFirstFrame() { pastFirstFrame = true }
    Connections {
        target: list.Window.window
        enabled: !list.pastFirstFrame
        function onAfterAnimating() { Qt.callLater(list.markPastFirstFrame) }
    }
    cacheBuffer: pastFirstFrame ? 320 : 0

    // Heads, item rows, dividers and gaps are each a delegate of their own: one delegate for
    // all made every item row's head with its four buttons, and every head its item cells.
    delegate: DelegateChooser {
        role: "kind"
        DelegateChoice {
            roleValue: 0
            delegate: Item {
                id: row
                objectName: "inventoryHead"
                required property int sectionType
                required property string groupName
                required property bool hasGroup
                required property string title
                required property int count
                required property bool isOpen
                required property int trailing
                required property bool allSelected
                width: ListView.view.width - 12
                height: 48

                readonly property color titleColor: sectionType === 2 ? Theme.colors.error
                                                    : sectionType === 3 ? Theme.styleColor("inventoryBackground", 3, Theme.revision)
                                                    : sectionType === 1 ? Theme.colors.outline
                                                    : Theme.colors.onSurface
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
                    // The one trailing action a head has, made for the heads that have it.
                    Loader {
                        active: row.trailing !== 0
                        visible: active
                        sourceComponent: row.trailing === 1 ? addButton : row.trailing === 2 ? shopButton
                                         : row.trailing === 3 ? knifeButton : selectAllButton
                    }
                }
                Component {
                    id: addButton
                    ToolButton {
                        objectName: "inventoryHeadAdd"
                        ToolTip.visible: hovered
                        ToolTip.delay: 600
                        ToolTip.text: qsTrId("添加")
                        onClicked: list.flows.showAddInventoryPop(true, row.groupName, null, null)
                        contentItem: AppSymbolIcon { symbol: 0xE145 }
                    }
                }
                Component {
                    id: shopButton
                    ToolButton {
                        objectName: "inventoryHeadShop"
                        ToolTip.visible: hovered
                        ToolTip.delay: 600
                        ToolTip.text: qsTrId("加入采购")
                        // The used-up items back onto the shopping list.
                        onClicked: list.flows.showAddInventoryToTodo()
                        contentItem: AppSymbolIcon { symbol: 0xE5E1 }
                    }
                }
                Component {
                    id: knifeButton
                    ToolButton {
                        objectName: "inventoryHeadKnife"
                        ToolTip.visible: hovered
                        ToolTip.delay: 600
                        ToolTip.text: qsTrId("临期")
                        onClicked: list.flows.expiringSearch()
                        contentItem: MyImageWidget {
                            info: ImageInfos.svg("assets/knife.svg", 20, 20, Theme.colors.onSurfaceVariant)
                        }
                    }
                }
                Component {
                    id: selectAllButton
                    Button {
                        objectName: "inventoryHeadSelectAll"
                        flat: true
                        text: row.allSelected ? qsTrId("取消全选") : qsTrId("全选")
                        onClicked: list.logic.allSelectOnClick(row.sectionType, row.groupName, row.hasGroup)
                    }
                }
            }
        }
        DelegateChoice {
            roleValue: 1
            // A row of two items.
            delegate: Row {
                id: cellRow
                required property int sectionType
                required property var cells
                width: ListView.view.width - 12
                topPadding: 4
                bottomPadding: 4
                // One loader a cell over one component, not a repeater over the cells: the
                // repeater's delegate model was a good part of what a row cost to make.
                Loader {
                    readonly property int at: 0
                    width: cellRow.width / 2
                    sourceComponent: itemCell
                }
                Loader {
                    readonly property int at: 1
                    width: cellRow.width / 2
                    active: cellRow.cells.length > 1
                    sourceComponent: itemCell
                }
                Component {
                    id: itemCell
                    InventoryItemCell {
                        look: list.cellLook
                        readonly property var modelData: (parent ? cellRow.cells[parent.at] : null) || ({})
                        cell: modelData
                        selecting: list.logic ? list.logic.selecting : false
                        showMore: list.tabList && !selecting
                        readOnly: list.readOnly
                        inUsedUpView: cellRow.sectionType === 1
                        onTapped: function(pos) { list.tappedItem(modelData.uid, pos) }
                        onMenuRequested: function(pos) { list.flows.showItemMenu(modelData.uid, pos) }
                    }
                }
            }
        }
        DelegateChoice {
            roleValue: 2
            delegate: Item {
                width: ListView.view.width - 12
                height: 17
                CommonDivider {
                    x: 16
                    width: parent.width - 32
                }
            }
        }
        DelegateChoice {
            roleValue: 3
            delegate: Item {
                width: ListView.view.width - 12
                height: 12
            }
        }
    }
}
