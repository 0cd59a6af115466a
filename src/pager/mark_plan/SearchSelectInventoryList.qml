import QtQuick
import QtQuick.Controls
import Savorlark

// The pantry filter's chips: "全部" and one per item, each with its recipe count and a check
// mark once a remembered plan covers it. In the drawer the chips flow in rows; in the narrow
// plan tab they stand in a list under a "❌" chip that takes the pick away.
Item {
    id: view

    required property SearchSelectInventoryLogic logic
    required property SearchDrawController controller
    // false: the drawer's rows; true: the narrow tab's list.
    property bool listLayout: false

    implicitHeight: view.logic && view.logic.loadState === 2
                    ? (view.listLayout ? listView.contentHeight : flow.implicitHeight) : 100
    Component.onCompleted: if (view.logic) view.logic.initLoad()

    Rectangle {
        objectName: "inventoryLoading"
        visible: !view.logic || view.logic.loadState !== 2
        width: 100
        height: 100
        radius: 16
        color: Theme.styles.surface2
        BusyIndicator {
            anchors.centerIn: parent
            running: parent.visible
        }
    }

    component Chip: TagChip {
        id: chip
        required property int chipId
        required property int count
        required property bool inUse
        countText: count > 0 ? String(count) : ""
        isShowCount: 1
        // The chosen chip follows the picker's list.
        isSelect: view.controller !== null && view.controller.markPlan !== null
                  && view.controller.markPlan.chosenInventoryChip === chipId
        onClicked: if (view.controller) view.controller.tagInventoryOnClick(chipId)
        Label {
            objectName: "inUseMark"
            visible: chip.inUse
            anchors.right: parent.right
            anchors.bottom: parent.bottom
            anchors.rightMargin: 2
            text: "✓"
            font.pixelSize: 11
            font.bold: true
            color: chip.isSelect ? Theme.colors.onPrimary : Theme.colors.primary
        }
    }

    Flow {
        id: flow
        objectName: "inventoryChips"
        visible: !view.listLayout && view.logic !== null && view.logic.loadState === 2
        width: view.width
        spacing: 8
        Repeater {
            model: !view.listLayout && view.logic ? view.logic.chips : null
            delegate: Chip {
                required property string label
                required property bool isAll
                name: isAll ? qsTrId("全部") : label
            }
        }
    }

    ListView {
        id: listView
        objectName: "inventoryChipList"
        visible: view.listLayout && view.logic !== null && view.logic.loadState === 2
        anchors.fill: parent
        clip: true
        spacing: 4
        model: view.listLayout && view.logic ? view.logic.chips : null
        ScrollBar.vertical: ScrollBar {
            visible: size < 1
        }
        header: TagChip {
            objectName: "clearPickChip"
            width: listView.width
            height: implicitHeight + 4
            name: "❌"
            onClicked: if (view.controller) view.controller.onSelectInventoryClick()
        }
        delegate: Chip {
            required property string label
            required property bool isAll
            width: listView.width - 40
            // Room for the count beside the name.
            maxWidth: width - (count > 0 ? 44 : 16)
            name: isAll ? qsTrId("全部") : label
        }
    }
}
