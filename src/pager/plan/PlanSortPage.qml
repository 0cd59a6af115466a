import QtQuick
import QtQuick.Controls
import Savorlark

// One day's plan sorted by dragging: the day's entries on the left, the chosen meal time's
// recipes on the right; every drop is stored at once.
Page {
    id: page
    objectName: "planSortPage"
    // Given by the navigator: { planTimeUtc, mealTimeName? }.
    property string routeName
    property var routeArguments: ({})
    property alias logic: logic
    background: Rectangle { color: Theme.colors.surface }
    focus: true
    Keys.onEscapePressed: Navigator.back()

    PlanSortLogic {
        id: logic
        plans: Session.plans
        day: Number(page.routeArguments.planTimeUtc || 0)
        mealTimeName: page.routeArguments.mealTimeName || ""
    }

    header: MyAppBar {
        title: qsTrId("计划排序")
        onBack: Navigator.back()
    }

    TwoColumnSortList {
        id: columns
        objectName: "planSortColumns"
        anchors.fill: parent
        leftHeader: qsTrId("计划")
        leftRows: logic.leftRows
        rightHeader: logic.rightHeader
        rightRows: logic.rightRows
        onLeftTapped: (index) => logic.selectHead(index)
        onLeftReorder: (from, to) => logic.moveHead(from, to)
        onRightReorder: (from, to) => logic.moveRecipe(from, to)
    }
}
