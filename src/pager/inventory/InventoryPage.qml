import QtQuick
import QtQuick.Controls
import QtQuick.Layouts
import Savorlark

// The pantry: the search bar over the grouped list, the floating button and, in edit mode, the
// selection bar. One page serves the tab, the two pick pages and the plan tab's embedded list
// (pageType); each has its own InventoryLogic.
Page {
    id: page
    objectName: "inventoryPage"

    property string routeName
    property var routeArguments: ({})
    // 0 the tab, 1 pick for the shopping list, 2 pick for the plan drawer, 3 embedded in the
    // plan tab, 4 read-only (the members of InventoryPageType).
    property int pageType: 0
    property MainPagerLogic mainLogic: null

    // Embedded in the plan tab: a tapped item's name is to be planned there.
    signal planNameTapped(string name, point windowPos)

    property alias logic: logic
    readonly property bool embedded: pageType === 3
    readonly property bool showsEmpty: !embedded && logic.listIsNull && logic.loadState === 1
    readonly property bool suffixShown: search.activeFocus || search.text !== ""

    InventoryLogic {
        id: logic
        pantry: Session.pantry
        shopping: Session.shopping
        dialogs: DialogKit
        syncs: SyncRequests
        pageType: page.pageType
        searchText: search.text
    }
    InventoryFlows {
        id: flows
        pantry: Session.pantry
        logic: logic
        mainLogic: page.mainLogic
    }

    background: Rectangle { color: Theme.colors.surface }

    // Any tap outside the field gives its focus up.
    TapHandler { onTapped: page.forceActiveFocus() }

    // Made while the pantry is empty only.
    Loader {
        anchors.centerIn: parent
        width: parent.width - 32
        active: page.showsEmpty
        visible: active
        sourceComponent: MyErrorWidget {
            objectName: "inventoryEmpty"
            message: qsTrId("可以用库存管理易忘食材")
            picture: Component { ErrorImage { kind: 3 } }
            buttons: [{ text: qsTrId("添加食材"), icon: 0xE145, onTap: function() { flows.showAddInventoryPop(true, "", null, null) } }]
        }
    }

    DesktopLimitSizePager {
        anchors.fill: parent
        visible: !page.showsEmpty
        ColumnLayout {
            width: parent.width
            height: parent.height
            spacing: 0

            RowLayout {
                objectName: "inventoryTopBar"
                Layout.fillWidth: true
                Layout.leftMargin: 16
                Layout.rightMargin: 16
                Layout.topMargin: page.embedded ? 0 : 8
                Layout.bottomMargin: 4
                spacing: 4
                ToolButton {
                    objectName: "inventoryBack"
                    ToolTip.visible: hovered
                    ToolTip.delay: 600
                    ToolTip.text: qsTrId("返回") + "  " + DesktopKeys.text(StandardKey.Back, "Alt+Left")
                    visible: page.pageType === 1 || page.pageType === 2
                    onClicked: Navigator.back()
                    contentItem: AppSymbolIcon { symbol: 0xE5C4; color: Theme.colors.onSurface }
                }
                AppTextField {
                    id: search
                    objectName: "inventorySearch"
                    Layout.fillWidth: true
                    Layout.preferredHeight: 44
                    Accessible.description: searchHint.text
                    rightPadding: page.suffixShown ? 40 : 12
                    // The hint is drawn here, not as the style's placeholder: its 🔍 is a colour
                    // bitmap glyph that FreeType decodes from its PNG at every layout, and the
                    // style's placeholder lays its text out again at each size the field takes
                    // while the page is made (four times, a tenth of the page's first frame).
                    // The 🔍 stands alone here, at its own size, laid out once.
                    Row {
                        x: search.leftPadding
                        y: search.topPadding
                        height: search.height - search.topPadding - search.bottomPadding
                        visible: !search.length && !search.preeditText
                        Text {
                            id: searchGlyph
                            anchors.verticalCenter: parent.verticalCenter
                            text: "🔍"
                            font: search.font
                            color: search.placeholderTextColor
                        }
                        Text {
                            id: searchHint
                            objectName: "inventorySearchHint"
                            width: search.width - search.leftPadding - search.rightPadding - searchGlyph.width
                            height: parent.height
                            text: qsTrId("搜索库存食材")
                            font: search.font
                            color: search.placeholderTextColor
                            verticalAlignment: Text.AlignVCenter
                            elide: Text.ElideRight
                        }
                    }
                    ToolButton {
                        objectName: "inventorySearchClear"
                        ToolTip.visible: hovered
                        ToolTip.delay: 600
                        ToolTip.text: qsTrId("清除")
                        visible: page.suffixShown
                        anchors.right: parent.right
                        anchors.verticalCenter: parent.verticalCenter
                        onClicked: {
                            search.text = ""
                            page.forceActiveFocus()
                        }
                        contentItem: AppSymbolIcon { symbol: 0xE5CD }
                    }
                }
                ToolButton {
                    id: moreButton
                    objectName: "inventoryMore"
                    ToolTip.visible: hovered
                    ToolTip.delay: 600
                    ToolTip.text: qsTrId("更多")
                    onClicked: page.openMenu(moreButton)
                    contentItem: AppSymbolIcon { symbol: 0xE5D4; color: Theme.colors.onSurface }
                }
                ToolButton {
                    objectName: "inventoryEdit"
                    ToolTip.visible: hovered
                    ToolTip.delay: 600
                    ToolTip.text: logic.edit ? qsTrId("完成") : qsTrId("编辑")
                    visible: page.pageType === 0
                    onClicked: logic.onEditClick()
                    contentItem: AppSymbolIcon { symbol: logic.edit ? 0xE876 : 0xF097; color: Theme.colors.onSurface }
                }
            }

            InventoryListView {
                Layout.fillWidth: true
                Layout.fillHeight: true
                logic: logic
                flows: flows
                onTappedItem: function(uid, windowPos) { page.itemTapped(uid, windowPos) }
                onScrolled: page.forceActiveFocus()
            }

            // The selection bar of edit mode: four buttons sharing the width while their texts
            // fit (the Chinese texts always do), a row that scrolls sideways otherwise.
            // Made while selecting only: hidden, its buttons were made with every page.
            Loader {
                Layout.fillWidth: true
                active: page.pageType === 0 && logic.selecting
                visible: active
                sourceComponent: Column {
                    objectName: "inventorySelectBar"
                    CommonDivider { width: parent.width }
                    Flickable {
                        id: selectBar
                        objectName: "inventorySelectBarRow"
                        width: parent.width
                        height: 56
                        clip: true
                        flickableDirection: Flickable.HorizontalFlick
                        boundsBehavior: Flickable.StopAtBounds
                        readonly property real needed: {
                            let sum = 0
                            for (let i = 0; i < selectButtons.count; ++i) {
                                const b = selectButtons.itemAt(i)
                                if (b)
                                    sum += b.implicitWidth
                            }
                            return sum
                        }
                        readonly property bool fits: needed <= width
                        contentWidth: fits ? width : needed
                        contentHeight: height
                        ScrollBar.horizontal: ScrollBar { policy: selectBar.fits ? ScrollBar.AlwaysOff : ScrollBar.AsNeeded }
                        Row {
                            height: parent.height
                            Repeater {
                                id: selectButtons
                                model: [
                                    { label: qsTrId("删除"), symbol: 0xE872, name: "del" },
                                    { label: qsTrId("用完"), symbol: 0xE5CA, name: "useUp" },
                                    { label: qsTrId("移动"), symbol: 0xE892, name: "move" },
                                    { label: qsTrId("采购"), symbol: 0xE5E1, name: "buy" }
                                ]
                                delegate: AppButton {
                                    required property var modelData
                                    objectName: "selectBar_" + modelData.name
                                    width: selectBar.fits ? selectBar.width / 4 : implicitWidth
                                    height: parent.height
                                    enabled: logic.selectCount > 0
                                    text: modelData.label
                                    symbol: modelData.symbol
                                    buttonStyle: modelData.name === "del" ? Theme.buttons.delTextButtonStyle : Theme.buttons.normalButtonStyle
                                    onClicked: page.selectAction(modelData.name)
                                }
                            }
                        }
                    }
                }
            }
        }
    }

    // The floating button of the use.
    RoundButton {
        objectName: "inventoryAdd"
        ToolTip.visible: hovered
        ToolTip.delay: 600
        ToolTip.text: qsTrId("添加")
        visible: page.pageType === 0 && !logic.edit && !logic.listIsNull && !page.suffixShown
        anchors.right: parent.right
        anchors.bottom: parent.bottom
        anchors.margins: 16
        width: 56
        height: 56
        radius: 16
        onClicked: flows.showAddInventoryPop(true, "", null, null)
        contentItem: AppSymbolIcon { symbol: 0xE145; size: 24; color: Theme.colors.onPrimaryContainer }
        background: Rectangle { radius: 16; color: Theme.colors.primaryContainer }
    }
    // The two floating buttons of the picking uses, made for their use only.
    Loader {
        anchors.right: parent.right
        anchors.bottom: parent.bottom
        anchors.margins: 16
        active: page.pageType === 1
        sourceComponent: RoundButton {
            objectName: "inventoryBuy"
            visible: logic.hasBuyMark
            height: 56
            radius: 16
            onClicked: {
                page.buySelected()
                Navigator.back()
            }
            contentItem: Row {
                spacing: 8
                leftPadding: 8
                rightPadding: 8
                AppSymbolIcon { symbol: 0xE5CA; color: Theme.colors.onPrimaryContainer; anchors.verticalCenter: parent.verticalCenter }
                Text {
                    anchors.verticalCenter: parent.verticalCenter
                    text: qsTrId("加入采购")
                    color: Theme.colors.onPrimaryContainer
                    font.pixelSize: Theme.text.labelLarge
                }
            }
            background: Rectangle { radius: 16; color: Theme.colors.primaryContainer }
        }
    }
    Loader {
        anchors.right: parent.right
        anchors.bottom: parent.bottom
        anchors.margins: 16
        active: page.pageType === 2
        sourceComponent: RoundButton {
            objectName: "inventoryPlanDone"
            ToolTip.visible: hovered
            ToolTip.delay: 600
            ToolTip.text: qsTrId("完成")
            width: 56
            height: 56
            radius: 16
            onClicked: {
                page.handPlanPick(logic.selectPlan())
                Navigator.back()
            }
            contentItem: AppSymbolIcon { symbol: 0xE876; size: 24; color: Theme.colors.onPrimaryContainer }
            background: Rectangle { radius: 16; color: Theme.colors.primaryContainer }
        }
    }

    // Made at its first use, as the list's menus are.
    Component {
        id: pageMenuComponent
        FloatMenu {
            objectName: "inventoryPageMenu"
            onTriggered: function(label) {
                if (label === qsTrId("全部展开"))
                    logic.setAllIsOpen(true)
                else if (label === qsTrId("全部收缩"))
                    logic.setAllIsOpen(false)
                else if (label === qsTrId("全选"))
                    logic.setAllSelect(true)
                else if (label === qsTrId("取消全选"))
                    logic.setAllSelect(false)
                else if (label === qsTrId("排序"))
                    flows.openSortPage("")
                else if (label === qsTrId("库存组"))
                    flows.openGroupPage()
            }
        }
    }

    function openMenu(anchor) {
        const full = pageType === 0
        const labels = [qsTrId("全部展开"), qsTrId("全部收缩")]
        if (!full || logic.selecting)
            labels.push(qsTrId("全选"), qsTrId("取消全选"))
        if (full)
            labels.push(qsTrId("排序"), qsTrId("库存组"))
        const pageMenu = flows.menu("page", pageMenuComponent)
        pageMenu.labels = labels
        pageMenu.popupAt(anchor.mapToItem(null, anchor.width / 2, anchor.height))
    }

    function itemTapped(uid, windowPos) {
        if (logic.selecting)
            logic.toggleMark(uid)
        else if (pageType === 0)
            flows.editInventory(uid)
        else if (pageType === 3)
            page.planNameTapped(logic.itemName(uid), windowPos)
    }

    // The plan drawer's ingredient filter takes the picked items once its reload is built
    // (the plan tab's work); until then the pick only clears the marks.
    function handPlanPick(uids) {
        const draw = Session.searchDraw
        if (draw && draw.reloadSelectInventory)
            draw.reloadSelectInventory(uids)
    }

    function buySelected() {
        if (logic.selectBuy() > 0)
            DialogKit.showSnackBar(qsTrId("添加成功"), { snackBarColor: 2, actionText: qsTrId("查看"),
                                                      onAction: function() { Navigator.open("/buy_todo", {}) } })
    }

    function selectAction(name) {
        if (name === "del")
            logic.delSelect()
        else if (name === "useUp")
            logic.selectUseUp()
        else if (name === "move")
            flows.showSelectInventoryGroupPop("", false, false, function(choice) { logic.selectMove(choice) })
        else if (name === "buy")
            page.buySelected()
    }
}
