import QtQuick
import QtQuick.Controls
import Savorlark

// The recipes a rule or term matches, under "预览匹配的菜谱（n）"; a tap opens the recipe.
Column {
    id: grid
    property var model: null
    spacing: 8
    Text {
        objectName: "previewTitle"
        text: qsTrId("预览匹配的菜谱（%s）").replace("%s", grid.model ? grid.model.count : 0)
        textFormat: Text.PlainText
        color: Theme.colors.onSurface
        font.pixelSize: Theme.text.titleMedium
    }
    Flow {
        width: grid.width
        spacing: 8
        Repeater {
            model: grid.model
            delegate: ItemDelegate {
                required property string uid
                required property string name
                objectName: "previewRecipe"
                width: Math.min(160, (grid.width - 16) / 3)
                height: 56
                background: Rectangle {
                    radius: 8
                    color: Theme.colors.surfaceContainerHighest
                    border.width: 1
                    border.color: Theme.colors.outlineVariant
                }
                contentItem: Text {
                    text: parent.name.length > 0 ? parent.name : qsTrId("未命名")
                    textFormat: Text.PlainText
                    elide: Text.ElideRight
                    maximumLineCount: 2
                    wrapMode: Text.Wrap
                    verticalAlignment: Text.AlignVCenter
                    color: Theme.colors.onSurface
                }
                onClicked: Navigator.openPage("qrc:/qt/qml/Savorlark/pager/details/DetailsPage.qml", { recipeId: uid })
            }
        }
    }
}
