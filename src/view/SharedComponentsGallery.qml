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
    }
    LinkTermSet {
        id: terms
        terms: ["Mapo Tofu", "Tomato Egg", "番茄炒蛋"]
    }

    ScrollView {
        anchors.fill: parent
        contentWidth: availableWidth

        ColumnLayout {
            width: parent.width
            spacing: 12

            RowLayout {
                MiniSwitch {
                    id: miniSwitch
                    objectName: "miniSwitch"
                    label: qsTr("显示数量")
                    onToggled: (newValue) => miniSwitch.value = newValue
                }
                SyncButton {
                    syncing: miniSwitch.value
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
                color: "#eaddff"
                Row {
                    spacing: 8
                    Label {
                        text: qsTr("点击清理已购买的食物")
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
        }
    }

    FloatMenu {
        id: menu
        objectName: "floatMenu"
        controller: menuController
        headText: "Mapo Tofu"
        labels: [qsTr("加入计划"), qsTr("加入采购"), qsTr("加入星标"), qsTr("添加记录"), qsTr("删除")]
        onTriggered: (label) => gallery.lastMessage = label
    }
    FloatMenu {
        id: secondMenu
        objectName: "secondMenu"
        controller: menuController
        labels: [qsTr("移动"), qsTr("排序"), qsTr("重命名"), qsTr("删除")]
        onTriggered: (label) => gallery.lastMessage = label
    }
}
