import QtQuick
import QtQuick.Controls
import Savorlark

// The search drawer: chips that choose what the picker offers. Docked beside the picker in
// wide windows (embedded), the page's end drawer otherwise.
Rectangle {
    id: draw

    required property MarkPlanPageLogic logic
    property bool embedded: true

    signal chosen()

    color: embedded ? Theme.styles.surface2 : Theme.colors.surface

    Flickable {
        anchors.fill: parent
        anchors.leftMargin: draw.embedded ? 8 : 12
        anchors.rightMargin: 8
        anchors.topMargin: 16
        contentHeight: chips.implicitHeight
        clip: true

        Flow {
            id: chips
            width: parent.width
            spacing: 8

            TagChip {
                objectName: "randomChip"
                name: "🔀" + qsTrId("随机")
                isSelect: draw.logic.listType === SearchListType.All_RANDOM
                onClicked: {
                    draw.logic.onRandomSearchInfo()
                    draw.chosen()
                }
            }
            TagChip {
                objectName: "starredChip"
                visible: draw.logic.hasStarred
                name: "⭐\uFE0F" + qsTrId("星标")
                isSelect: draw.logic.listType === SearchListType.TODO
                onClicked: {
                    draw.logic.onTodoClick()
                    draw.chosen()
                }
            }
        }
    }
}
