import QtQuick
import Savorlark

// The star on a cover while the recipe is starred; follows the session's recipe holder, so
// the card changes without its grid being rebuilt.
Item {
    id: badge

    // Held by the star's state in C++: a text property of QML is a script string.
    property alias recipeId: star.recipeId
    property bool isStarred: false
    property string starLabel: qsTrId("星标")
    property real size: 22
    readonly property alias shown: star.starred

    width: star.starred ? size : 0
    height: star.starred ? size : 0

    RecipeStarState {
        id: star
        isStarred: badge.isStarred
        recipes: Session.recipes
    }

    Rectangle {
        anchors.fill: parent
        visible: star.starred
        radius: width / 2
        color: Qt.rgba(Theme.colors.primaryContainer.r, Theme.colors.primaryContainer.g, Theme.colors.primaryContainer.b, 0.84)
        border.width: 0.75
        border.color: Qt.rgba(Theme.colors.primary.r, Theme.colors.primary.g, Theme.colors.primary.b, 0.22)
        Accessible.name: badge.starLabel

        AssetIcon {
            anchors.centerIn: parent
            name: "star"
            size: badge.size * 0.68
            color: Theme.colors.primary
        }
    }
}
