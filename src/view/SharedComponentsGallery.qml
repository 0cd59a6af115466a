import QtQuick
import QtQuick.Controls
import QtQuick.Layouts
import Savorlark

// The shared components over fake state, where a developer can drag, long-press, type a step
// document and open menus; the page tests load it and fail on any warning.
Page {
    id: gallery

    property alias recipeGrid: grid
    property alias linkedText: linked
    property alias menu: menu
    property alias secondMenu: secondMenu
    property alias menuController: menuController
    property alias sortable: sortable
    property alias datePicker: datePicker
    property alias stepArea: stepArea
    property alias tagGroups: tagGroups
    property alias miniSwitch: miniSwitch
    property alias platformSwitch: platformSwitch
    property alias sliverGrid: sliverGrid
    property alias waterfall: waterfall
    property alias recipeMenuLogic: recipeMenuLogic
    property alias recipeMenu: recipeMenu
    property alias dayPlan: dayPlan
    // Fake holder rows: the row form the state holders give the lists.
    property var fakeRows: [
        { recipeId: "r1", recipeNameShow: "Mapo Tofu", coverUri: "", isStarred: true, todoTime: 1765000000000,
          lastCheckTime: 1765900000000, tagNames: ["家常", "川菜"] },
        { recipeId: "r2", recipeNameShow: "Tomato Egg", coverUri: "", isStarred: false, todoTime: null,
          lastCheckTime: 1765800000000, tagNames: ["快手"] },
        { recipeId: "r3", recipeNameShow: "未命名", coverUri: "", isStarred: false, todoTime: null,
          lastCheckTime: 1765700000000, tagNames: [] },
        { recipeId: "r4", recipeNameShow: "Green Beans", coverUri: "", isStarred: false, todoTime: null,
          lastCheckTime: 1765600000000, tagNames: ["", "素菜"] },
        { recipeId: "r5", recipeNameShow: "Fish Soup", coverUri: "", isStarred: true, todoTime: 1765100000000,
          lastCheckTime: 1765500000000, tagNames: ["汤"] }
    ]
    // A developer can still scroll the whole gallery when it is a section of the kit gallery.
    implicitHeight: content.implicitHeight + 24
    property var sortItems: ["A", "B", "C", "D", "E"]
    property string lastMessage
    property string lastOpened

    FFloatController {
        id: menuController
    }
    TagGroupsModel {
        id: tagGroups
        Component.onCompleted: setTagTree([
            { uid: "a", name: "家常", count: 12 },
            { uid: "b", name: "快手", count: 0 },
            { uid: "c", name: "汤", children: [{ uid: "c1", name: "清汤", count: 3 }, { uid: "c2", name: "浓汤" }] },
            { uid: "d", name: "甜点", count: 5 }
        ], ["a"])
    }
    TipsLogic {
        id: tips
        settings: NoSqlData
        shopping: Session.shopping
    }
    LinkTermSet {
        id: terms
        terms: ["Mapo Tofu", "Tomato Egg", "番茄炒蛋"]
    }

    RecipeMenuLogic {
        id: recipeMenuLogic
        stamps: RecordStamps
        recipes: Session.recipes
        plans: Session.plans
        shopping: Session.shopping
        navigator: Navigator
        dialogs: DialogKit
        syncs: SyncRequests
    }

    component Caption: Label {
        font.pixelSize: Theme.text.titleMedium
        font.weight: 500
        color: Theme.colors.onSurface
    }

    ScrollView {
        id: scroller
        anchors.fill: parent
        contentWidth: availableWidth

        ColumnLayout {
            id: content
            width: parent.width
            spacing: 12

            RowLayout {
                MiniSwitch {
                    id: miniSwitch
                    objectName: "miniSwitch"
                    label: "显示数量"
                    onToggled: (newValue) => miniSwitch.value = newValue
                }
                SyncButton {
                    syncing: miniSwitch.value
                }
                PlatformSwitch {
                    id: platformSwitch
                    objectName: "platformSwitch"
                    // The owner takes a change only while it accepts one.
                    property bool accepts: true
                    onSwitched: newValue => { if (accepts) value = newValue }
                }
            }

            RecipeGridList {
                id: grid
                objectName: "recipeGrid"
                Layout.fillWidth: true
                Layout.preferredHeight: 420
                windowWidth: 1000
                itemWidth: 200
                model: ListModel {
                    ListElement { uid: "r1"; name: "Mapo Tofu"; cover: ""; starred: true; subText: "" }
                    ListElement { uid: "r2"; name: "Tomato Egg"; cover: ""; starred: false; subText: "" }
                    ListElement { uid: ""; name: "牛奶"; cover: ""; starred: false; subText: "库存" }
                    ListElement { uid: "r3"; name: ""; cover: ""; starred: false; subText: "" }
                }
                onRecipeLongClicked: (uid, pos) => menu.popupAt(pos)
            }

            LinkedRecipeText {
                id: linked
                objectName: "linkedText"
                Layout.fillWidth: true
                sourceText: "Fry the mapo tofu, see https://example.org/tofu, <b>not bold</b>."
                termSet: terms
                onShowSnack: (message) => gallery.lastMessage = message
                onOpenRecipe: (uid) => gallery.lastOpened = uid
            }

            SortableList {
                id: sortable
                objectName: "sortableList"
                Layout.fillWidth: true
                Layout.preferredHeight: 180
                itemExtent: 60
                model: gallery.sortItems
                rowDelegate: Label {
                    text: String(modelData)
                    verticalAlignment: Text.AlignVCenter
                    leftPadding: 16
                }
                onReorder: (from, to) => {
                    const items = gallery.sortItems.slice()
                    const moved = items.splice(from, 1)[0]
                    items.splice(to, 0, moved)
                    gallery.sortItems = items
                }
            }

            WeeklyDatePicker {
                id: datePicker
                objectName: "datePicker"
                Layout.fillWidth: true
                markTest: function(iso) { return iso.endsWith("5") }
                onDayTapped: (iso) => datePicker.selectedIso = iso
            }

            TagGroupsView {
                id: tagView
                objectName: "tagGroupsView"
                Layout.fillWidth: true
                Layout.preferredHeight: 200
                model: tagGroups
                onTagClicked: (uid) => gallery.lastMessage = uid
            }

            ChatBubble {
                Layout.leftMargin: 16
                color: Theme.colors.primaryContainer
                Row {
                    spacing: 8
                    Label {
                        text: "点击清理已购买的食物"
                        width: Math.min(implicitWidth, gallery.width / 2)
                        wrapMode: Text.Wrap
                    }
                    ToolButton {
                        text: "×"
                        onClicked: tips.closeClearBuyTodoTip()
                    }
                }
            }

            RowLayout {
                Layout.fillWidth: true
                StepDocumentArea {
                    id: stepArea
                    objectName: "stepArea"
                    Layout.fillWidth: true
                    Layout.preferredHeight: 160
                }
                Button {
                    text: "---"
                    onClicked: stepArea.insertSeparator()
                }
            }

            Caption { text: "RecipeGridSliver" }
            Flickable {
                id: outer
                objectName: "sliverOuter"
                Layout.fillWidth: true
                Layout.preferredHeight: 300
                contentHeight: sliverColumn.implicitHeight
                clip: true
                Column {
                    id: sliverColumn
                    width: outer.width
                    Label {
                        text: "分类" + " · 家常"
                        color: Theme.colors.onSurface
                        font.pixelSize: Theme.text.titleSmall
                        height: 40
                    }
                    RecipeGridSliver {
                        id: sliverGrid
                        objectName: "sliverGrid"
                        width: parent.width
                        height: implicitHeight
                        flickable: outer
                        windowWidth: 1000
                        itemWidth: 150
                        model: Array.from({ length: 60 }, (_, i) => ({ uid: "s" + i, name: "Recipe " + (i + 1), starred: i % 7 === 0 }))
                        onRecipeLongClicked: (uid, pos) => recipeMenu.openFor({ recipeId: uid, recipeNameShow: uid, isStarred: false }, pos)
                    }
                }
            }

            Caption { text: "RecipeGridWaterfall" }
            RecipeGridWaterfall {
                id: waterfall
                objectName: "waterfall"
                Layout.fillWidth: true
                Layout.preferredHeight: implicitHeight
                windowWidth: 1000
                itemWidth: 200
                recipes: gallery.fakeRows
                bottomBuilder: (i) => i % 2 === 0 ? tagBottom : null
                onRecipeLongClicked: (uid, pos) => {
                    const row = gallery.fakeRows.find((r) => r.recipeId === uid)
                    recipeMenu.openFor(row, pos)
                }
            }
            Component {
                id: tagBottom
                RecipeGridTagBottom {
                    tagNames: ["家常", "", "川菜"]
                }
            }

            RecipeGridMetrics {
                id: selectMetrics
                width: 600
                itemWidth: 150
                windowWidth: 1000
                textScale: Theme.textScale
            }
            Row {
                spacing: 0
                Repeater {
                    model: 3
                    delegate: SelectTextImageGridItem {
                        required property int index
                        objectName: "selectCard" + index
                        metrics: selectMetrics
                        name: gallery.fakeRows[index].recipeNameShow
                        isSelect: index !== 1
                        onClicked: isSelect = !isSelect
                    }
                }
            }

            Caption { text: "RecipeItem" }
            Repeater {
                model: [RecipeRows.Tag, RecipeRows.CenterTag, RecipeRows.TagSelect, RecipeRows.TodoTime,
                        RecipeRows.TagAndUpdate, RecipeRows.UpdateTime]
                delegate: RecipeItem {
                    required property int modelData
                    required property int index
                    objectName: "recipeItem" + modelData
                    Layout.fillWidth: true
                    Layout.preferredHeight: implicitHeight
                    info: gallery.fakeRows[index % gallery.fakeRows.length]
                    showType: modelData
                    hasTag: index % 2 === 0
                    imageWidth: modelData === RecipeRows.TagSelect ? 64 : 120
                    imageHeight: modelData === RecipeRows.TagSelect ? 64 : 80
                    onClicked: gallery.lastMessage = "row " + modelData
                    onLongClicked: (pos) => recipeMenu.openFor(info, pos)
                }
            }

            Caption { text: "MealtimeHead · DayPlanListWidget · LineCard" }
            LineCard {
                Layout.fillWidth: true
                Layout.preferredHeight: 260
                margin: 8
                Column {
                    anchors.fill: parent
                    anchors.margins: 12
                    spacing: 8
                    MealtimeHead {
                        isToday: true
                        title: "早餐"
                        last: "2"
                    }
                    MealtimeHead {
                        title: "晚餐"
                    }
                    DayPlanListWidget {
                        id: dayPlan
                        objectName: "dayPlan"
                        width: parent.width
                        height: 160
                        lines: [
                            { isMealTime: true, text: "早餐", gapBelow: 0 },
                            { isMealTime: false, text: "Tomato Egg", gapBelow: 4 },
                            { isMealTime: false, text: "豆浆", gapBelow: 12 },
                            { isMealTime: true, text: "午餐", gapBelow: 0 },
                            { isMealTime: false, text: "Mapo Tofu", gapBelow: 4 },
                            { isMealTime: false, text: "米饭", gapBelow: 4 },
                            { isMealTime: false, text: "Fish Soup", gapBelow: 12 },
                            { isMealTime: true, text: "晚餐", gapBelow: 0 },
                            { isMealTime: false, text: "Green Beans", gapBelow: 4 }
                        ]
                    }
                }
            }
            DayPlanListWidget {
                objectName: "emptyDayPlan"
                Layout.fillWidth: true
                Layout.preferredHeight: 60
                lines: []
            }

            Caption { text: "Tips" }
            SearchTipView {
                Layout.fillWidth: true
                Layout.preferredHeight: implicitHeight
            }
            TodoAddToInventoryTipView {
                Layout.fillWidth: true
                Layout.preferredHeight: implicitHeight
            }
            ClearBuyTodoTipView {
                Layout.preferredHeight: implicitHeight
            }
            DoneBuyTodoTipView {
                Layout.preferredHeight: implicitHeight
            }

            Caption { text: "DetailsImage" }
            Row {
                spacing: 8
                DetailsImage {
                    objectName: "coverSlot"
                    width: 420
                    height: implicitHeight
                    reference: null
                    onReferenceEdited: (value) => gallery.lastMessage = "cover " + value
                }
                DetailsImage {
                    objectName: "stepSlot"
                    width: 420
                    height: implicitHeight
                    isStep: true
                    reference: ""
                }
            }

            Caption { text: "EditGraphicPage" }
            Row {
                spacing: 8
                AppButton {
                    objectName: "openEditor"
                    text: "添加记录"
                    buttonStyle: Theme.buttons.outlineButtonStyle
                    onClicked: Navigator.openPage(Qt.resolvedUrl("popup/EditGraphicPage.qml"),
                                                  { pageTitle: "添加记录", hintText: "可以记录一些菜谱相关的内容",
                                                    actionText: "添加", asRoute: true })
                }
                AppButton {
                    text: "更新备注"
                    buttonStyle: Theme.buttons.outlineButtonStyle
                    onClicked: Navigator.openPage(Qt.resolvedUrl("popup/EditGraphicPage.qml"),
                                                  { pageTitle: "更新备注", actionText: "更新",
                                                    deletesWhenEmpty: true, initialText: "Rice for two", asRoute: true })
                }
            }
        }
    }

    // The recipe menu of the lists: its items come from the item makers.
    FloatMenu {
        id: recipeMenu
        objectName: "recipeMenu"
        controller: menuController
        labels: recipeMenuLogic.labels
        headText: recipeMenuLogic.headText
        function openFor(row, pos) {
            recipeMenuLogic.recipeMenu(row)
            popupAt(pos)
        }
        onTriggered: (label) => {
            gallery.lastMessage = label
            recipeMenuLogic.trigger(label)
        }
    }
    FloatMenu {
        id: menu
        objectName: "floatMenu"
        controller: menuController
        headText: "Mapo Tofu"
        labels: ["加入计划", "加入采购", "加入星标", "添加记录", "删除"]
        onTriggered: (label) => gallery.lastMessage = label
    }
    FloatMenu {
        id: secondMenu
        objectName: "secondMenu"
        controller: menuController
        labels: ["移动", "排序", "重命名", "删除"]
        onTriggered: (label) => gallery.lastMessage = label
    }
}
