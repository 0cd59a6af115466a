import QtQuick
import QtQuick.Controls
import Savorlark

// What one tag or nested-rule term of a condition matches, read once when it opens.
Page {
    id: page
    objectName: "conditionRecipeListPage"
    property int kind: 0
    property string value: ""
    property string termTitle: ""
    property alias logic: logic
    background: Rectangle { color: Theme.colors.surface }

    ConditionTermRecipesLogic {
        id: logic
        planConditions: Session.planConditions
        kind: page.kind
        value: page.value
    }

    header: MyAppBar {
        title: page.termTitle
        onBack: Navigator.back()
    }

    DesktopLimitSizePager {
        anchors.fill: parent
        Flickable {
            id: scroller
            anchors.fill: parent
            anchors.margins: 16
            contentHeight: grid.implicitHeight
            clip: true
            ScrollBar.vertical: ScrollBar { policy: ScrollBar.AsNeeded }
            ConditionRecipeGrid {
                id: grid
                width: parent.width
                model: logic.matches
                flickable: scroller
            }
        }
    }
}
