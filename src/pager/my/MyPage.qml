import QtQuick
import QtQuick.Controls
import QtQuick.Layouts
import Savorlark

// The "我的" tab: the user card with the sync button, the feature entries and the others.
Page {
    id: page
    objectName: "myPage"
    property var mainLogic: null
    property alias logic: logic

    MyPageLogic {
        id: logic
        user: Session.user
        navigator: Navigator
        dialogs: DialogKit
        settings: NoSqlData
        mainLogic: page.mainLogic
    }
    onVisibleChanged: if (visible) logic.refresh()
    // The name and sync state are texts made in C++: read again in a new language.
    Connections {
        target: Translation
        function onLanguageChanged() { logic.refresh() }
    }
    // Root mode is read when the page is built.
    readonly property bool rootMode: logic.rootMode()

    background: Rectangle { color: Theme.colors.surface }

    Flickable {
        id: scroll
        anchors.fill: parent
        contentHeight: column.implicitHeight + 24
        boundsBehavior: Flickable.StopAtBounds
        ScrollBar.vertical: ScrollBar {}

        ColumnLayout {
            id: column
            width: Math.min(600, scroll.width)
            x: (scroll.width - width) / 2
            spacing: 0

            UserWidget {
                objectName: "userWidget"
                Layout.fillWidth: true
                Layout.topMargin: 8
                logic: logic
                onInfoClicked: logic.onInfoClick()
                onSyncClicked: logic.onSyncClick()
            }
            ImageRepairEntry {
                Layout.fillWidth: true
                controller: ImageRepair
                navigator: Navigator
            }
            CommonDivider { Layout.fillWidth: true; height: 0.5 }
            MySectionTitle { text: qsTrId("功能") }
            MyItemRow {
                objectName: "myTag"
                Layout.fillWidth: true
                title: qsTrId("分类")
                subtitle: qsTrId("使用分类来为菜谱分类")
                iconPath: "assets/my_tag.svg"
                onClicked: logic.onOpenTagClick()
            }
            MyItemRow {
                objectName: "myAutoPlan"
                Layout.fillWidth: true
                title: qsTrId("生成计划")
                subtitle: qsTrId("按条件生成多天用餐计划")
                iconPath: "assets/my_auto_plan.svg"
                onClicked: logic.onConditionClick()
            }
            MyItemRow {
                objectName: "myMealTime"
                Layout.fillWidth: true
                title: qsTrId("用餐时间")
                subtitle: qsTrId("设置习惯的用餐时间")
                iconPath: "assets/my_time.svg"
                onClicked: logic.onOpenMealTime()
            }
            MySectionTitle { text: qsTrId("其他") }
            MyItemRow {
                objectName: "mySettings"
                Layout.fillWidth: true
                title: qsTrId("设置")
                iconPath: "assets/my_set.svg"
                onClicked: logic.onOpenSettingClick()
                onLongPressed: if (page.rootMode) logic.onOpenSettingLongPress()
            }
            MyItemRow {
                objectName: "myGuide"
                Layout.fillWidth: true
                title: qsTrId("使用指南")
                iconPath: "assets/my_tip.svg"
                onClicked: logic.onOpenHelperClick()
            }
            MyItemRow {
                objectName: "myFeedback"
                Layout.fillWidth: true
                title: qsTrId("反馈建议")
                iconPath: "assets/my_feedback.svg"
                onClicked: logic.onOpenFeedbackClick()
            }
            MyItemRow {
                objectName: "myDiagnosticLog"
                Layout.fillWidth: true
                title: qsTrId("本地诊断日志")
                iconPath: "assets/my_tip.svg"
                onClicked: logic.onOpenDiagnosticLogClick()
            }
            MyItemRow {
                objectName: "myAbout"
                Layout.fillWidth: true
                title: qsTrId("更多")
                iconPath: "assets/my_about.svg"
                onClicked: logic.onAboutClick()
            }
        }
    }
}
