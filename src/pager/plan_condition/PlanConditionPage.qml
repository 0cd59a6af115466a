import QtQuick
import QtQuick.Controls
import QtQuick.Layouts
import Savorlark

// The plan conditions: the days to generate, the rules with their ticks and problems, edit
// mode for deleting and reordering, and "生成计划".
Page {
    id: page
    objectName: "planConditionPage"
    property string routeName
    property var routeArguments: ({})
    property alias logic: logic
    background: Rectangle { color: Theme.colors.surface }

    PlanConditionLogic {
        id: logic
        planConditions: Session.planConditions
        navigator: Navigator
        dialogKit: DialogKit
    }
    // The rules' problems are texts made in C++.
    Connections {
        target: Translation
        function onLanguageChanged() { logic.retranslate() }
    }

    header: MyAppBar {
        title: qsTrId("生成计划")
        onBack: Navigator.back()
        // Kept off the window's edge.
        trailing: Item {
            implicitWidth: trailingButton.implicitWidth + 12
            implicitHeight: trailingButton.implicitHeight
            width: implicitWidth
            height: implicitHeight
            AppButton {
                id: trailingButton
                objectName: "generateButton"
                // The filled primary button of the scheme in force (the style's own highlight writes
                // white on the dark scheme's light primary).
                buttonStyle: Theme.buttons.schemeActivityButtonStyle
                enabled: logic.canGenerate
                text: "☑ " + qsTrId("生成计划")
                onClicked: logic.nextToOnClick()
            }
        }
    }

    PagerLoading {
        anchors.fill: parent
        visible: logic.pagerState === 0
    }
    Text {
        objectName: "conditionLoadError"
        anchors.centerIn: parent
        width: Math.min(parent.width - 32, 480)
        visible: logic.pagerState === 2
        wrapMode: Text.Wrap
        horizontalAlignment: Text.AlignHCenter
        textFormat: Text.PlainText
        color: Theme.colors.onSurface
        text: qsTrId("抱歉，发生了未知异常，可以重新尝试。如还是失败，请联系客服。")
    }

    DesktopLimitSizePager {
        anchors.fill: parent
        visible: logic.pagerState === 1
        ListView {
            id: list
            objectName: "conditionList"
            anchors.fill: parent
            anchors.margins: 8
            clip: true
            model: logic.rows
            spacing: 4
            ScrollBar.vertical: ScrollBar { policy: ScrollBar.AsNeeded }
            header: ColumnLayout {
                width: list.width
                spacing: 8
                KeyRow {
                    objectName: "dateHeader"
                    Layout.fillWidth: true
                    onClicked: logic.showDateSheet()
                    contentItem: RowLayout {
                        ColumnLayout {
                            Layout.fillWidth: true
                            Text {
                                text: qsTrId("需要生成的日期")
                                textFormat: Text.PlainText
                                color: Theme.colors.onSurface
                                font.pixelSize: Theme.text.titleMedium
                            }
                            Flow {
                                Layout.fillWidth: true
                                spacing: 8
                                visible: logic.dateChips.length > 0
                                Repeater {
                                    model: logic.dateChips
                                    ConditionTagView {
                                        required property string modelData
                                        objectName: "dateChip"
                                        text: modelData
                                        onTapped: logic.showDateSheet()
                                    }
                                }
                            }
                            Text {
                                visible: logic.dateChips.length === 0
                                text: qsTrId("点击选择时间")
                                textFormat: Text.PlainText
                                color: Theme.colors.onSurfaceVariant
                            }
                        }
                        Text { text: "›"; color: Theme.colors.onSurfaceVariant; font.pixelSize: Theme.text.titleLarge }
                    }
                }
                Rectangle { Layout.fillWidth: true; height: 1; color: Theme.colors.outlineVariant }
                RowLayout {
                    Layout.fillWidth: true
                    Layout.leftMargin: 12
                    Text {
                        Layout.fillWidth: true
                        text: qsTrId("自动化条件")
                        textFormat: Text.PlainText
                        color: Theme.colors.onSurface
                        font.pixelSize: Theme.text.titleMedium
                    }
                    Button {
                        objectName: "editButton"
                        flat: true
                        text: logic.isEdit ? qsTrId("完成") : qsTrId("编辑")
                        onClicked: logic.toggleEdit()
                    }
                }
            }
            footer: Item {
                width: list.width
                height: addButton.implicitHeight + 24
                Button {
                    id: addButton
                    objectName: "addConditionButton"
                    anchors.centerIn: parent
                    flat: true
                    text: "+ " + qsTrId("添加自动化条件")
                    onClicked: logic.addConditionOnClick()
                }
            }
            delegate: KeyRow {
                id: row
                required property int index
                required property string uid
                required property string name
                required property bool isOpen
                required property var chips
                required property string problems
                objectName: "conditionRow"
                width: ListView.view ? ListView.view.width : 0
                onClicked: logic.openCondition(uid)
                contentItem: RowLayout {
                    spacing: 8
                    CheckBox {
                        objectName: "conditionTick"
                        visible: !logic.isEdit
                        checked: row.isOpen
                        onToggled: logic.changeIsOpen(row.uid, checked)
                    }
                    ToolButton {
                        objectName: "conditionDelete"
                        visible: logic.isEdit
                        text: "🗑"
                        onClicked: logic.removeCondition(row.uid)
                    }
                    ColumnLayout {
                        Layout.fillWidth: true
                        spacing: 6
                        Text {
                            Layout.fillWidth: true
                            text: row.name
                            textFormat: Text.PlainText
                            elide: Text.ElideRight
                            color: Theme.colors.onSurface
                            opacity: row.isOpen ? 1 : 0.38
                            font.pixelSize: Theme.text.titleMedium
                        }
                        Flow {
                            Layout.fillWidth: true
                            spacing: 8
                            visible: row.chips.length > 0
                            Repeater {
                                model: row.chips
                                ConditionTagView {
                                    required property var modelData
                                    kind: modelData.kind
                                    text: modelData.text
                                    highlight: row.isOpen
                                    onTapped: logic.openCondition(row.uid)
                                }
                            }
                        }
                        Rectangle {
                            Layout.fillWidth: true
                            height: 1
                            color: row.problems.length > 0 ? Theme.colors.error : Theme.colors.outlineVariant
                        }
                        Text {
                            objectName: "conditionProblems"
                            Layout.fillWidth: true
                            visible: row.problems.length > 0
                            text: row.problems
                            textFormat: Text.PlainText
                            wrapMode: Text.Wrap
                            color: Theme.colors.error
                            font.pixelSize: Theme.text.bodySmall
                        }
                    }
                    Text {
                        objectName: "dragHandle"
                        visible: logic.isEdit
                        text: "≡"
                        font.pixelSize: Theme.text.titleLarge
                        color: Theme.colors.onSurfaceVariant
                        MouseArea {
                            anchors.fill: parent
                            anchors.margins: -8
                            cursorShape: Qt.SizeVerCursor
                            preventStealing: true
                            // Passing over another row takes its place.
                            onPositionChanged: (mouse) => {
                                const p = mapToItem(list.contentItem, mouse.x, mouse.y)
                                const over = list.indexAt(10, p.y)
                                if (over >= 0 && over !== row.index)
                                    logic.moveCondition(row.uid, logic.uidAt(over))
                            }
                        }
                    }
                    Text {
                        visible: !logic.isEdit
                        text: "›"
                        opacity: row.isOpen ? 1 : 0.38
                        font.pixelSize: Theme.text.titleLarge
                        color: Theme.colors.onSurfaceVariant
                    }
                }
            }
        }
    }
}
