import QtQuick
import QtQuick.Controls
import Savorlark

// The search drawer: chips that choose what the picker offers. Docked beside the picker in
// wide windows (embedded), the page's end drawer otherwise.
Rectangle {
    id: draw

    required property MarkPlanPageLogic logic
    required property SearchDrawController controller
    property SearchSelectInventoryLogic inventory: controller ? controller.inventory : null
    property bool embedded: true
    // Over 720 the drawer carries its own field; narrower windows have the page's.
    property bool withField: true

    color: embedded ? Theme.styles.surface2 : Theme.colors.surface

    // Set once the window has drawn the drawer's first frame (see MarkPlanRecipeList).
    property bool pastFirstFrame: false
    function markPastFirstFrame() {
        pastFirstFrame = true
        scroller.growTags()
    }
    Connections {
        target: draw.Window.window
        enabled: !draw.pastFirstFrame
        function onAfterAnimating() { Qt.callLater(draw.markPastFirstFrame) }
    }

    PlanSearchField {
        id: field
        objectName: "drawSearchField"
        visible: draw.withField && draw.controller !== null
        x: draw.embedded ? 8 : 12
        y: 12
        width: parent.width - x - 8
        height: draw.withField && draw.controller !== null ? 48 : 0
        controller: draw.controller
    }

    Flickable {
        id: scroller
        objectName: "drawScroller"
        anchors.fill: parent
        anchors.leftMargin: draw.embedded ? 8 : 12
        anchors.rightMargin: 8
        anchors.topMargin: field.y + field.height + 12
        visible: draw.controller === null || !draw.controller.searching
        contentHeight: body.implicitHeight + 16
        clip: true
        // Scrolling the chips closes the keyboard.
        onMovementStarted: forceActiveFocus()
        ScrollBar.vertical: ScrollBar {
            visible: size < 1
        }

        Column {
            id: body
            width: scroller.width
            spacing: 8

            Flow {
                width: parent.width
                spacing: 8

                PictureTagChip {
                    objectName: "randomChip"
                    pictureName: "🔀" + qsTrId("随机")
                    isSelect: draw.logic !== null && draw.logic.listType === SearchListType.All_RANDOM
                    onClicked: if (draw.controller) draw.controller.onAllRandomClick()
                }
                PictureTagChip {
                    objectName: "starredChip"
                    visible: draw.logic !== null && draw.logic.hasStarred
                    pictureName: "⭐\uFE0F" + qsTrId("星标")
                    isSelect: draw.logic !== null && draw.logic.listType === SearchListType.TODO
                    onClicked: if (draw.controller) draw.controller.onTodoClick()
                }
            }
            // With no pantry and no tags there is nothing more to filter by: the tip says how
            // to get more.
            // Made only while it shows: a drawer with a pantry or tags never does.
            Loader {
                id: tipHost
                width: parent.width
                active: draw.logic !== null && !draw.logic.hasPantry && draw.logic.tagCount === 0
                visible: active && item !== null && item.tips.showSearchTip
                sourceComponent: SearchTipView {
                    objectName: "searchTip"
                    width: tipHost.width
                }
            }
            // The pantry: its names, the recipes that use it, the recipes of a pick.
            Flow {
                objectName: "pantryChips"
                width: parent.width
                spacing: 8
                visible: draw.logic !== null && draw.logic.hasPantry
                PictureTagChip {
                    objectName: "pantryChip"
                    pictureName: "🍅" + qsTrId("库存")
                    isSelect: draw.logic !== null && draw.logic.listType === SearchListType.INVENTORY
                    onClicked: if (draw.controller) draw.controller.onAllInventoryClick()
                }
                PictureTagChip {
                    objectName: "usePantryChip"
                    pictureName: draw.inventory && draw.inventory.usesAll ? "❌" : "🔪"
                    onClicked: if (draw.controller) draw.controller.onUseInventoryClick()
                }
                PictureTagChip {
                    objectName: "pickPantryChip"
                    pictureName: draw.inventory && draw.inventory.picked ? "❌" : "✅"
                    onClicked: if (draw.controller) draw.controller.onSelectInventoryClick()
                }
            }
            Loader {
                objectName: "inventoryFilterHost"
                width: parent.width
                active: draw.inventory !== null && draw.inventory.hasItems
                visible: active
                sourceComponent: SearchSelectInventoryList {
                    width: parent ? parent.width : 0
                    logic: draw.inventory
                    controller: draw.controller
                }
            }
            // The tags, in the order the picker lays out their sections, drawn a line of chips at a
            // time. Given in steps as the drawer scrolls, so that hundreds of tags do not hold up
            // the first frame.
            TagChipFlow {
                id: tagFlow
                objectName: "drawTags"
                width: parent.width
                spacing: 8
                // Bound once the first chips are asked for again: the session's list may still
                // hold the many a tab closed before had scrolled to.
                model: scroller.tagsReset && draw.logic ? draw.logic.drawTags : null
                selectedUid: draw.logic !== null && draw.logic.listType === SearchListType.TAG ? draw.logic.chosenTag : ""
                font.pixelSize: Theme.text.titleSmall
                font.weight: 500
                style: Theme.button("customTagOutlinedButtonStyle", false, true, Theme.revision)
                selectedStyle: Theme.button("customTagOutlinedButtonStyle", true, true, Theme.revision)
                textColor: Theme.styleColor("sonTagIcon", false, Theme.revision)
                selectedTextColor: Theme.styleColor("sonTagIcon", true, Theme.revision)
                onClicked: (uid) => { if (draw.controller) draw.controller.tagClick(uid) }
                // The chips are one drawing: a screen reader hears the chip the ring is on.
                Accessible.role: Accessible.List
                Accessible.name: currentIndex >= 0 ? chipName(currentIndex) : qsTrId("分类")
            }
        }
        // Near the end of what is built, the next tags are built. Until the window has drawn the
        // drawer once, only as many as fill its sight: the ones beyond it wait for the next frame.
        onContentYChanged: growTags()
        onHeightChanged: growTags()
        onContentHeightChanged: growTags()
        // Only once the chips asked for stand in the flow and it has its height.
        function growTags() {
            if (!draw.logic || draw.logic.drawTags.count >= draw.logic.tagCount)
                return
            if (tagFlow.count !== draw.logic.drawTags.count || height <= 0)
                return
            // The flow has laid out the chips it was given; the column is to count its height.
            body.forceLayout()
            if (tagFlow.height <= 0)
                return
            const ahead = draw.pastFirstFrame ? 200 : 0
            if (contentY + height + ahead > contentHeight)
                draw.logic.showDrawTags(draw.logic.drawTags.count + 40)
        }
        property bool tagsReset: false
        Component.onCompleted: {
            if (draw.logic)
                draw.logic.resetDrawTags()
            tagsReset = true
        }
    }
}
