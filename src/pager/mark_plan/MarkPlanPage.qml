import QtQuick
import QtQuick.Controls
import Savorlark

// The plan tab: the plan screens come later; for now it hosts the theme-colour card, shown
// when the settings page asks for it.
Page {
    id: page
    objectName: "markPlanPage"

    property alias logic: logic
    MarkPlanPageLogic {
        id: logic
    }

    PagerLoading {
        anchors.fill: parent
        visible: !logic.showTheme
    }
    // Placeholder: the theme-colour card (pager/home_card/) goes here while showTheme is set.
    Item {
        objectName: "themeCardPlaceholder"
        anchors.fill: parent
        visible: logic.showTheme
    }
}
