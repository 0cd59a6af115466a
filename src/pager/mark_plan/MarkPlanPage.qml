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
    // The theme-colour card, while the settings page asks for it.
    Loader {
        objectName: "themeCardHost"
        anchors.fill: parent
        active: logic.showTheme
        sourceComponent: Flickable {
            contentHeight: themeCard.height + 16
            ChangeThemeCard {
                id: themeCard
                y: 8
                width: parent.width
                onCloseRequested: logic.showTheme = false
            }
        }
    }
}
