import QtQuick
import QtQuick.Controls
import QtQuick.Layouts
import Savorlark

// "设置": appearance, text size, language, recipe and plan defaults, shopping list, tags,
// home cards and automatic sync.
Page {
    id: page
    objectName: "setPager"
    property var mainLogic: null
    property alias logic: logic

    SetPagerLogic {
        id: logic
        ports: ShellPorts
        refresh: RefreshHub
        telemetry: Telemetry
        mainLogic: page.mainLogic
        tags: Session.tags
        tagLook: TagLook
        onCloseRequested: Navigator.removeRoute(Navigator.routeIdOf(page))
    }
    Component.onCompleted: logic.recordViewed()

    // The text-size sheet's route while it shows.
    property int textSizeRoute: -1
    function openTextSize() {
        textSizeRoute = DialogKit.showCupBottomSheet(Qt.resolvedUrl("TextSizeSheet.qml"), { logic: logic })
    }
    // Closes the sheet itself: the kit's back would only hide a snack bar that shows.
    function closeTextSize() {
        DialogKit.closeRoute(textSizeRoute)
        textSizeRoute = -1
    }

    background: Rectangle { color: Theme.colors.surface }
    header: MyAppBar {
        title: qsTrId("设置")
        onBack: Navigator.back()
    }

    Flickable {
        id: scroll
        anchors.fill: parent
        contentHeight: column.implicitHeight
        boundsBehavior: Flickable.StopAtBounds
        ScrollBar.vertical: ScrollBar {}

        ColumnLayout {
            id: column
            width: Math.min(600, scroll.width)
            x: (scroll.width - width) / 2
            spacing: 0

            MyItemRow {
                objectName: "appearanceRow"
                Layout.fillWidth: true
                title: qsTrId("外观")
                dividerInset: 16
                forward: false
                onClicked: logic.openThemeColor()
                trailing: ChoiceBox {
                    id: appearanceBox
                    objectName: "appearanceBox"
                    model: [qsTrId("系统"), qsTrId("亮色"), qsTrId("暗色")]
                    currentIndex: logic.appearance
                    // A new model (the language changed) puts the box back on its first entry:
                    // the stored choice is shown again once it has.
                    onModelChanged: Qt.callLater(function() {
                        appearanceBox.currentIndex = Qt.binding(function() { return logic.appearance })
                    })
                    onActivated: function(index) { logic.appearance = index }
                }
            }
            MyItemRow {
                objectName: "themeColorRow"
                Layout.fillWidth: true
                title: qsTrId("选择主题色")
                dividerInset: 16
                onClicked: logic.openThemeColor()
                trailing: Rectangle {
                    implicitWidth: 32
                    implicitHeight: 32
                    radius: 16
                    color: logic.themeColor
                    border.width: Theme.isDark ? 1 : 0
                    border.color: Qt.rgba(1, 1, 1, 0.3)
                }
                forward: true
            }
            MyItemRow {
                objectName: "textSizeRow"
                Layout.fillWidth: true
                title: qsTrId("字体大小")
                dividerInset: 16
                onClicked: page.openTextSize()
            }
            MyItemRow {
                objectName: "languageRow"
                Layout.fillWidth: true
                title: qsTrId("语言")
                dividerInset: 16
                onClicked: logic.openLanguage()
            }
            MySectionTitle { text: qsTrId("recipe") }
            SettingSwitchRow {
                objectName: "foodTextMode"
                Layout.fillWidth: true
                title: qsTrId("食材默认开启文字模式")
                showHelp: true
                value: logic.foodTextMode
                onToggled: function(value) { logic.foodTextMode = value }
                onHelpClicked: logic.openGuide("textEdit")
            }
            SettingSwitchRow {
                objectName: "foodSingleColumn"
                Layout.fillWidth: true
                title: qsTrId("食材单列显示")
                value: logic.foodSingleColumn
                onToggled: function(value) { logic.foodSingleColumn = value }
            }
            SettingSwitchRow {
                objectName: "stepTextMode"
                Layout.fillWidth: true
                title: qsTrId("步骤默认开启文字模式")
                value: logic.stepTextMode
                onToggled: function(value) { logic.stepTextMode = value }
            }
            MySectionTitle { text: qsTrId("计划") }
            MyItemRow {
                objectName: "planRecipeSizeRow"
                Layout.fillWidth: true
                title: qsTrId("安排计划列表的菜谱尺寸")
                dividerInset: 16
                onClicked: logic.openPlanRecipeSize()
            }
            MySectionTitle { text: qsTrId("采购清单") }
            MyItemRow {
                objectName: "todoDelRow"
                Layout.fillWidth: true
                title: qsTrId("删除后自动添加到库存")
                dividerInset: 16
                forward: false
                trailing: RowLayout {
                    AppButton {
                        objectName: "todoDelHelp"
                        symbol: 0xE887
                        buttonStyle: Theme.buttons.iconButtonStyle
                        onClicked: logic.openGuide("todoAddToInventoryTip")
                    }
                    ChoiceBox {
                        id: todoDelBox
                        objectName: "todoDelBox"
                        model: [qsTrId("名称匹配"), qsTrId("不添加")]
                        currentIndex: logic.todoDelType
                        onModelChanged: Qt.callLater(function() {
                            todoDelBox.currentIndex = Qt.binding(function() { return logic.todoDelType })
                        })
                        onActivated: function(index) { logic.todoDelType = index }
                    }
                }
            }
            MySectionTitle { text: qsTrId("分类") }
            SettingSwitchRow {
                objectName: "tagRecipeCount"
                Layout.fillWidth: true
                title: qsTrId("分类显示菜谱数量")
                value: logic.tagRecipeCount
                onToggled: function(value) { logic.tagRecipeCount = value }
            }
            SettingSwitchRow {
                objectName: "tagGroupSingle"
                Layout.fillWidth: true
                title: qsTrId("子分类显示时另起一行")
                value: logic.tagGroupSingle
                onToggled: function(value) { logic.tagGroupSingle = value }
            }
            MySectionTitle { text: qsTrId("其他") }
            MyItemRow {
                objectName: "homeCardsRow"
                Layout.fillWidth: true
                title: qsTrId("首页卡片设置")
                dividerInset: 16
                onClicked: logic.openHomeCards()
            }
            SettingSwitchRow {
                objectName: "autoSync"
                Layout.fillWidth: true
                title: qsTrId("开启自动同步")
                value: logic.autoSync
                onToggled: function(value) { logic.autoSync = value }
            }
            Item { Layout.preferredHeight: 60 }
        }
    }
}
