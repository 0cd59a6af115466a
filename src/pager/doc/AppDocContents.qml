import QtQuick
import QtQuick.Controls
import Savorlark

// The guide's contents: one row per heading, indented by level, the entry of the position
// marked; a tap jumps there and then reports it.
ListView {
    id: list
    property AppDocLogic logic
    signal entryChosen()

    clip: true
    model: logic ? logic.contents : []
    currentIndex: logic ? logic.currentEntry : -1
    boundsBehavior: Flickable.StopAtBounds
    ScrollBar.vertical: ScrollBar {}
    Keys.onUpPressed: decrementCurrentIndex()
    Keys.onDownPressed: incrementCurrentIndex()

    delegate: ItemDelegate {
        required property var modelData
        required property int index
        objectName: "docEntry" + index
        width: list.width
        highlighted: ListView.isCurrentItem
        leftPadding: 16 + (modelData.level - 1) * 14
        contentItem: Text {
            text: modelData.text
            textFormat: Text.PlainText
            wrapMode: Text.Wrap
            color: highlighted ? Theme.colors.primary : Theme.colors.onSurface
            font.pixelSize: modelData.level === 1 ? Theme.text.bodyLarge : Theme.text.bodyMedium
            font.weight: modelData.level === 1 ? 600 : 400
        }
        onClicked: {
            list.logic.jumpToEntry(index)
            list.entryChosen()
        }
    }
}
