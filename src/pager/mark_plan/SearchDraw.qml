import QtQuick
import QtQuick.Controls
import Savorlark

// The search drawer: chips that choose what the picker offers. Docked beside the picker in
// wide windows (embedded), the page's end drawer otherwise.
Rectangle {
    id: draw

    required property MarkPlanPageLogic logic
    required property SearchDrawController controller
    property bool embedded: true
    // Over 720 the drawer carries its own field; narrower windows have the page's.
    property bool withField: true

    color: embedded ? Theme.styles.surface2 : Theme.colors.surface

    PlanSearchField {
        id: field
        objectName: "drawSearchField"
        visible: draw.withField && draw.controller !== null
        x: draw.embedded ? 8 : 12
        y: 12
        width: parent.width - x - 8
        height: visible ? 48 : 0
        controller: draw.controller
    }

    Flickable {
        anchors.fill: parent
        anchors.leftMargin: draw.embedded ? 8 : 12
        anchors.rightMargin: 8
        anchors.topMargin: field.y + field.height + 12
        visible: draw.controller === null || !draw.controller.searching
        contentHeight: tagFlow.y + tagFlow.implicitHeight + 16
        clip: true

        Flow {
            id: chips
            width: parent.width
            spacing: 8

            TagChip {
                objectName: "randomChip"
                name: "🔀" + qsTrId("随机")
                isSelect: draw.logic !== null && draw.logic.listType === SearchListType.All_RANDOM
                onClicked: if (draw.controller) draw.controller.onAllRandomClick()
            }
            TagChip {
                objectName: "starredChip"
                visible: draw.logic !== null && draw.logic.hasStarred
                name: "⭐\uFE0F" + qsTrId("星标")
                isSelect: draw.logic !== null && draw.logic.listType === SearchListType.TODO
                onClicked: if (draw.controller) draw.controller.onTodoClick()
            }
        }
        // The pantry's names.
        TagChip {
            id: pantryChip
            objectName: "pantryChip"
            y: chips.implicitHeight + 8
            visible: draw.logic !== null && draw.logic.hasPantry
            name: "🍅" + qsTrId("库存")
            isSelect: draw.logic !== null && draw.logic.listType === SearchListType.INVENTORY
            onClicked: if (draw.controller) draw.controller.onAllInventoryClick()
        }
        // The tags, in the order the picker lays out their sections.
        Flow {
            id: tagFlow
            objectName: "drawTags"
            y: chips.implicitHeight + 16 + (pantryChip.visible ? pantryChip.implicitHeight + 8 : 0)
            width: parent.width
            spacing: 8
            Repeater {
                model: draw.logic ? draw.logic.tags : []
                delegate: TagChip {
                    required property var modelData
                    name: modelData.name
                    isSelect: draw.logic !== null && draw.logic.listType === SearchListType.TAG
                              && draw.logic.chosenTag === modelData.uid
                    onClicked: if (draw.controller) draw.controller.tagClick(modelData.uid)
                }
            }
        }
    }
}
