import QtQuick
import QtQuick.Controls
import QtQuick.Layouts
import Savorlark

// Cooking a planned meal: its recipes page by page (each the recipe detail page in its
// plan-cooking mode, kept alive while paging), an indicator of them (a column over 800
// wide, else a strip on top), the switch to another planned meal and the recipe's menu.
Page {
    id: page
    objectName: "planDetailsPage"
    // Given by the navigator: { uid, planTimeUtc, mealTimeName }.
    property string routeName
    property var routeArguments: ({})
    property alias logic: logic
    readonly property bool column: logic.indicatorAsColumn(width)
    // The indicator column's width (the recipe pages beside it leave it room).
    readonly property real indicatorWidth: 152
    background: Rectangle { color: Theme.colors.surface }
    focus: true
    Keys.onEscapePressed: Navigator.back()
    // The keys go to this page, not to the one it covers.
    StackView.onActivated: page.forceActiveFocus()
    // The arrow keys page as a swipe does.
    Keys.onLeftPressed: page.showPage(logic.currentIndex - 1)
    Keys.onRightPressed: page.showPage(logic.currentIndex + 1)

    // An indicator tap or an arrow key: the logic marks the page, the pager moves to it.
    function showPage(index) {
        if (index < 0 || index >= logic.pages.length)
            return
        logic.pageChanged(index)
        pager.currentIndex = index
    }

    PlanDetailsLogic {
        id: logic
        plans: Session.plans
        recipes: Session.recipes
        dialogs: DialogKit
        screenAwake: ScreenAwake
        syncs: SyncRequests
        onChanged: if (pager.currentIndex !== logic.currentIndex) pager.currentIndex = logic.currentIndex
    }
    Component.onCompleted: logic.intoInit(Number(routeArguments.planTimeUtc || 0), routeArguments.mealTimeName || "",
                                          routeArguments.uid || "")
    Component.onDestruction: logic.close()

    // The detail page shown, whose menu the more button runs.
    readonly property var shownDetails: pager.currentItem && pager.currentItem.item && pager.currentItem.item.logic
                                        ? pager.currentItem.item : null

    // The shown recipe's actions, in groups, the delete in the error colour. Its entries are
    // made afresh at each opening, with the page shown then: they run on that page.
    AppMenu {
        id: moreMenu
        objectName: "planDetailsMore"
        property var entries: []
        property var details: null
        readonly property var labels: entries.map(e => e.label)
        signal triggered(string label)

        function openFor(details, entries, button) {
            moreMenu.details = details
            moreMenu.entries = entries
            while (moreMenu.count > 0)
                moreMenu.takeItem(0).destroy()
            for (let i = 0; i < entries.length; ++i) {
                if (entries[i].separatorBefore)
                    moreMenu.addItem(menuSeparator.createObject(moreMenu.contentItem))
                moreMenu.addItem(menuEntry.createObject(moreMenu.contentItem, { entry: entries[i] }))
            }
            moreMenu.popup(button, 0, button.height)
        }
        function dismiss() { moreMenu.close() }

        background: Rectangle {
            implicitWidth: 200
            radius: 12
            color: Theme.styles.surface3
            border.width: 1
            border.color: Theme.colors.outlineVariant
        }
        onTriggered: function(label) {
            const details = moreMenu.details
            if (!details)
                return
            for (let i = 0; i < entries.length; ++i) {
                if (entries[i].label !== label)
                    continue
                const value = entries[i].value
                if (value === "edit")
                    details.logic.editOnClick()
                else if (value === "addToPlan")
                    details.logic.addPlanOnClick()
                else
                    details.runMenu(value)
                break
            }
        }
        Component {
            id: menuEntry
            MenuItem {
                required property var entry
                objectName: "planDetailsMoreItem"
                text: entry.label
                font.pixelSize: Theme.text.bodyLarge
                contentItem: Text {
                    text: entry.label
                    textFormat: Text.PlainText
                    font: parent.font
                    color: entry.isDelete ? Theme.colors.error : Theme.colors.onSurface
                    verticalAlignment: Text.AlignVCenter
                    elide: Text.ElideRight
                }
                onTriggered: {
                    const label = entry.label
                    moreMenu.close()
                    moreMenu.triggered(label)
                }
            }
        }
        Component {
            id: menuSeparator
            MenuSeparator {
                contentItem: Rectangle {
                    implicitHeight: 1
                    color: Theme.colors.outlineVariant
                }
            }
        }
    }

    component BackButton: ToolButton {
        objectName: "planDetailsBack"
        ToolTip.visible: hovered
        ToolTip.delay: 600
        ToolTip.text: qsTrId("返回") + "  " + DesktopKeys.text(StandardKey.Back, "Alt+Left")
        onClicked: Navigator.back()
        contentItem: AppSymbolIcon { symbol: 0xE5C4; color: Theme.colors.onSurface }
    }
    component MoreButton: ToolButton {
        objectName: "planDetailsMoreButton"
        ToolTip.visible: hovered
        ToolTip.delay: 600
        ToolTip.text: qsTrId("更多")
        // An empty 48 gap while the page shown has no stored recipe.
        opacity: logic.currentRecipeId.length > 0 ? 1 : 0
        enabled: logic.currentRecipeId.length > 0 && page.shownDetails !== null
        implicitWidth: 48
        onClicked: moreMenu.openFor(page.shownDetails, logic.moreMenu(page.shownDetails.logic.starred), this)
        contentItem: AppSymbolIcon { symbol: 0xE5D4; color: Theme.colors.onSurface }
    }
    // The planned-day picker: the list sheet of the coming days.
    function openSwitch() { logic.openSwitch(dayPickerRow) }
    // A day of the planned-day picker, made when the list sheet shows it.
    Component {
        id: dayPickerRow
        PlanDayPickerRow {
            required property int index
            day: logic.switchDays[index] || ({})
        }
    }
    component SwitchButton: ToolButton {
        objectName: "planDetailsSwitch"
        ToolTip.visible: hovered
        ToolTip.delay: 600
        ToolTip.text: qsTrId("选择日期")
        onClicked: page.openSwitch()
        contentItem: AppSymbolIcon { symbol: 0xE5DB; color: Theme.colors.primary }
    }
    // The meal's name, beside the switch in the strip. The narrow column has no room for both
    // (the name pushed the switch past its edge, where it was cut): there the switch sits in
    // the top row and a long name wraps under it, within the column.
    component Heading: RowLayout {
        spacing: 4
        MealtimeHead {
            title: logic.mealTimeName
            isToday: logic.today
            last: page.column ? "" : " " + logic.dayCaption
            showDecoration: page.column
            maxWidth: page.column ? page.indicatorWidth - 12 : 0
            wraps: page.column
        }
        SwitchButton { visible: !page.column }
    }

    // No entries that day, or a meal time without recipes: still a way back.
    header: MyAppBar {
        visible: logic.pagerState !== 1 || logic.pages.length === 0
        height: visible ? implicitHeight : 0
        title: logic.mealTimeName
        onBack: Navigator.back()
    }

    Label {
        anchors.centerIn: parent
        visible: logic.pagerState === 1 && logic.pages.length === 0
        text: logic.mealTimeName
        textFormat: Text.PlainText
        font.pixelSize: Theme.text.headlineSmall
        color: Theme.colors.onSurfaceVariant
    }

    GridLayout {
        anchors.fill: parent
        visible: logic.pagerState === 1 && logic.pages.length > 0
        columns: page.column ? 3 : 1
        rowSpacing: 0
        columnSpacing: 0

        // The indicator: a column on wide windows, a strip above the pages otherwise.
        ColumnLayout {
            objectName: page.column ? "planIndicatorColumn" : "planIndicatorStrip"
            Layout.preferredWidth: page.column ? page.indicatorWidth : -1
            // Held to its width: a wider heading would push the buttons under the pages.
            Layout.maximumWidth: page.column ? page.indicatorWidth : Number.POSITIVE_INFINITY
            Layout.fillWidth: !page.column
            Layout.fillHeight: page.column
            spacing: 0
            RowLayout {
                Layout.fillWidth: true
                // Three buttons fill the column's 152 exactly.
                spacing: 0
                BackButton {}
                Item { Layout.fillWidth: true }
                Heading { visible: !page.column }
                Item { Layout.fillWidth: true }
                SwitchButton { visible: page.column }
                MoreButton {}
            }
            Heading { visible: page.column; Layout.leftMargin: 8 }
            ListView {
                id: indicator
                objectName: "planIndicator"
                Layout.fillWidth: true
                Layout.fillHeight: page.column
                Layout.preferredHeight: page.column ? -1 : 112
                orientation: page.column ? ListView.Vertical : ListView.Horizontal
                spacing: 8
                leftMargin: 8
                rightMargin: 8
                clip: true
                model: logic.pages
                delegate: Item {
                    id: cell
                    objectName: "planIndicatorItem"
                    required property var modelData
                    required property int index
                    readonly property bool marked: cell.modelData.uid === logic.currentUid
                    width: 120
                    height: 104
                    Rectangle {
                        anchors.fill: parent
                        radius: 10
                        color: cell.marked ? Theme.colors.primaryContainer : "transparent"
                    }
                    Column {
                        anchors.centerIn: parent
                        spacing: 4
                        MyImageWidget {
                            anchors.horizontalCenter: parent.horizontalCenter
                            width: 64
                            height: 64
                            visible: cell.modelData.cover.length > 0
                            info: visible ? ImageInfos.userImage(cell.modelData.cover, 64, 64, 10) : undefined
                        }
                        Rectangle {
                            anchors.horizontalCenter: parent.horizontalCenter
                            visible: cell.modelData.cover.length === 0
                            width: 64
                            height: 64
                            radius: 10
                            color: Theme.styles.imageClick
                        }
                        Label {
                            objectName: "planIndicatorName"
                            width: 112
                            horizontalAlignment: Text.AlignHCenter
                            text: cell.modelData.name
                            textFormat: Text.PlainText
                            elide: Text.ElideRight
                            color: Theme.colors.onSurface
                        }
                    }
                    TapHandler { onTapped: page.showPage(cell.index) }
                }
            }
        }
        Rectangle {
            Layout.preferredWidth: page.column ? 1 : -1
            Layout.preferredHeight: page.column ? -1 : 1
            Layout.fillWidth: !page.column
            Layout.fillHeight: page.column
            color: Theme.colors.outlineVariant
        }

        // The pages, kept alive while paging so each keeps its scroll and servings.
        ListView {
            id: pager
            objectName: "planDetailsPager"
            Layout.fillWidth: true
            Layout.fillHeight: true
            orientation: ListView.Horizontal
            snapMode: ListView.SnapOneItem
            highlightRangeMode: ListView.StrictlyEnforceRange
            boundsBehavior: Flickable.StopAtBounds
            highlightMoveDuration: 200
            cacheBuffer: Math.max(0, width * logic.pages.length)
            clip: true
            model: logic.pages
            // A new model puts the view on its first page by itself: that is no choice of the
            // user's, so the logic's page is shown again and only swipes report a page change.
            onModelChanged: {
                if (count === 0)
                    return
                currentIndex = logic.currentIndex
                positionViewAtIndex(logic.currentIndex, ListView.Beginning)
            }
            onCurrentIndexChanged: {
                if (moving)
                    logic.pageChanged(currentIndex)
                indicator.positionViewAtIndex(currentIndex, ListView.Contain)
            }
            onMovementEnded: logic.pageChanged(currentIndex)
            delegate: Loader {
                id: slot
                required property var modelData
                required property int index
                readonly property string tagScope: logic.tagPrefix
                width: pager.width
                height: pager.height
                sourceComponent: modelData.recipeId.length > 0 ? detailsPage : namePage
                Component {
                    id: detailsPage
                    DetailsPage {
                        recipeId: slot.modelData.recipeId
                        mode: "planCooking"
                        index: slot.index
                        scope: slot.tagScope
                    }
                }
                Component {
                    id: namePage
                    Item {
                        ColumnLayout {
                            anchors.centerIn: parent
                            width: parent.width - 32
                            spacing: 12
                            Label {
                                objectName: "planDetailsName"
                                Layout.fillWidth: true
                                horizontalAlignment: Text.AlignHCenter
                                wrapMode: Text.Wrap
                                text: slot.modelData.name
                                textFormat: Text.PlainText
                                font.pixelSize: Theme.text.headlineSmall
                                font.strikeout: slot.modelData.gone === true
                                color: Theme.colors.onSurface
                            }
                            // A recipe deleted since it was planned: said so, with the way out.
                            Label {
                                objectName: "planDetailsGone"
                                visible: slot.modelData.gone === true
                                Layout.fillWidth: true
                                horizontalAlignment: Text.AlignHCenter
                                wrapMode: Text.Wrap
                                text: qsTrId("菜谱已删除")
                                font.pixelSize: Theme.text.bodyLarge
                                color: Theme.colors.onSurfaceVariant
                            }
                            AppButton {
                                objectName: "planDetailsRemove"
                                visible: slot.modelData.gone === true
                                Layout.alignment: Qt.AlignHCenter
                                text: qsTrId("从计划移除")
                                symbol: 0xE872
                                onClicked: logic.removeEntry(slot.modelData.uid)
                            }
                        }
                    }
                }
            }
        }
    }
}
