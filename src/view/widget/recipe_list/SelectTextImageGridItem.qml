import QtQuick
import Savorlark

// A recipe card that can be picked: no star, and a pin badge at its top right while selected.
Item {
    id: select

    property bool isSelect: false
    property string name
    property string imageUri
    property RecipeGridMetrics metrics

    signal clicked(point windowPos)
    signal longClicked(point windowPos)

    width: metrics ? metrics.cardWidth : 0
    height: metrics ? metrics.cardHeight : 0

    RecipeGridCard {
        name: select.name
        imageUri: select.imageUri
        showStar: false
        cardWidth: select.width
        cardHeight: select.height
        imageHeight: select.metrics ? select.metrics.imageHeight : 0
        nameTitleMedium: select.metrics ? select.metrics.nameIsTitleMedium : false
        onClicked: (pos) => select.clicked(pos)
        onLongClicked: (pos) => select.longClicked(pos)
    }
    Rectangle {
        objectName: "pinBadge"
        visible: select.isSelect
        anchors.top: parent.top
        anchors.right: parent.right
        anchors.margins: 8
        width: pin.width + 8
        height: pin.height + 9
        radius: width / 2
        color: Theme.colors.primaryContainer
        AssetIcon {
            id: pin
            x: 4
            y: 6
            name: "push_pin"
            size: Theme.icon.size16
            color: Theme.colors.primary
        }
    }
}
