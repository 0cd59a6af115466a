import QtQuick
import QtQuick.Controls
import QtQuick.Layouts
import Savorlark

// The generated plan: per day its meal times, per meal time its rules' picks; a pick can be
// dropped, a rule asked for one more, and "加入计划" writes it all into the plan.
Page {
    id: page
    objectName: "planConditionToPlanPage"
    required property QtObject generation
    property alias logic: logic
    background: Rectangle { color: Theme.colors.surface }

    PlanConditionToPlanLogic {
        id: logic
        state: page.generation
        plans: Session.plans
        recipes: Session.recipes
        navigator: Navigator
        dialogKit: DialogKit
    }

    header: MyAppBar {
        title: qsTrId("生成的计划")
        onBack: Navigator.back()
        // Kept off the window's edge.
        trailing: Item {
            implicitWidth: trailingButton.implicitWidth + 12
            implicitHeight: trailingButton.implicitHeight
            width: implicitWidth
            height: implicitHeight
            Button {
                id: trailingButton
                objectName: "addToPlanButton"
                highlighted: true
                enabled: !logic.writing
                text: qsTrId("加入计划")
                onClicked: logic.doneOnClick()
                contentItem: Row {
                    spacing: 6
                    Image {
                        anchors.verticalCenter: parent.verticalCenter
                        width: 24
                        height: 24
                        sourceSize: Qt.size(24, 24)
                        source: ImageInfos.svg("assets/add_plan.svg", 24, 24, Theme.colors.onPrimary).source
                    }
                    Text {
                        anchors.verticalCenter: parent.verticalCenter
                        text: qsTrId("加入计划")
                        textFormat: Text.PlainText
                        color: Theme.colors.onPrimary
                        font.pixelSize: Theme.text.labelLarge
                    }
                }
            }
        }
    }

    DesktopLimitSizePager {
        anchors.fill: parent
        ListView {
            id: list
            objectName: "proposalList"
            anchors.fill: parent
            anchors.margins: 12
            clip: true
            model: logic.rows
            ScrollBar.vertical: ScrollBar { policy: ScrollBar.AsNeeded }
            delegate: Loader {
                id: row
                required property int kind
                required property string text
                required property string detail
                required property bool isToday
                required property int day
                required property int meal
                required property int slot
                required property int position
                width: ListView.view ? ListView.view.width : 0
                sourceComponent: kind === 0 ? dayRow : kind === 1 ? mealRow : kind === 2 ? slotRow : pickRow
                Component {
                    id: dayRow
                    Row {
                        objectName: "proposalDay"
                        topPadding: 16
                        bottomPadding: 6
                        Text {
                            text: row.text
                            textFormat: Text.PlainText
                            color: Theme.colors.onSurface
                            font.pixelSize: Theme.text.titleLarge
                        }
                        Text {
                            anchors.baseline: parent.children[0].baseline
                            text: row.detail
                            textFormat: Text.PlainText
                            color: Theme.colors.onSurfaceVariant
                            font.pixelSize: Theme.text.bodyMedium
                        }
                    }
                }
                Component {
                    id: mealRow
                    Row {
                        objectName: "proposalMeal"
                        spacing: 8
                        topPadding: 6
                        Rectangle {
                            width: 4
                            height: mealName.font.pixelSize * 1.3 * 0.62
                            anchors.verticalCenter: mealName.verticalCenter
                            radius: 2
                            color: row.isToday ? Theme.colors.primary : Theme.colors.secondary
                        }
                        Text {
                            id: mealName
                            text: row.text
                            textFormat: Text.PlainText
                            color: Theme.colors.onSurface
                            font.pixelSize: Theme.text.titleMedium
                        }
                    }
                }
                Component {
                    id: slotRow
                    RowLayout {
                        objectName: "proposalSlot"
                        Text {
                            Layout.leftMargin: 84
                            Layout.fillWidth: true
                            text: row.text
                            textFormat: Text.PlainText
                            elide: Text.ElideRight
                            color: Theme.colors.onSurfaceVariant
                            font.pixelSize: Theme.text.bodySmall
                        }
                        Button {
                            objectName: "addOneButton"
                            flat: true
                            text: qsTrId("添加一条")
                            onClicked: logic.addOneRecipe(row.day, row.meal, row.slot)
                        }
                    }
                }
                Component {
                    id: pickRow
                    RowLayout {
                        objectName: "proposalPick"
                        ToolButton {
                            objectName: "removePickButton"
                            Layout.leftMargin: 76
                            text: "⊖"
                            onClicked: logic.removeRecipe(row.day, row.meal, row.slot, row.position)
                        }
                        Text {
                            Layout.fillWidth: true
                            text: row.text
                            textFormat: Text.PlainText
                            elide: Text.ElideRight
                            color: Theme.colors.onSurface
                            font.pixelSize: Theme.text.bodyLarge
                        }
                    }
                }
            }
        }
    }
}
