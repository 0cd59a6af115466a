import QtQuick
import Savorlark

// The chooser of items (anything with a display name, or tags): chips that close the
// sheet with the picked item; without items, the view for no tags.
Item {
    id: root
    property int routeId: -1
    property var host
    property var items: []        // [{selectShowName, …}] or tags [{name, …}]
    property bool tags: false
    // What is chosen, above the chips; none when empty.
    property string title: ""
    implicitHeight: content.y + content.implicitHeight + 36
    width: parent ? parent.width : 0

    Text {
        id: heading
        objectName: "selectWrapTitle"
        visible: root.title !== ""
        x: 16
        y: 8
        width: root.width - 32
        text: root.title
        textFormat: Text.PlainText
        wrapMode: Text.Wrap
        color: Theme.colors.onSurface
        font.pixelSize: Theme.text.titleMedium
        font.weight: 600
    }
    Flow {
        id: content
        visible: root.items.length > 0
        x: 16
        y: heading.visible ? heading.y + heading.implicitHeight + 12 : 8
        width: root.width - 32
        spacing: 8
        Repeater {
            model: root.items.length
            delegate: AppButton {
                required property int index
                objectName: "chip" + index
                text: root.tags ? root.items[index].name : root.items[index].selectShowName
                buttonStyle: Theme.button("customTagOutlinedButtonStyle", false, true, Theme.revision)
                onClicked: DialogKit.back(root.items[index])
            }
        }
    }
    MyErrorWidget {
        visible: root.items.length === 0 && root.tags
        width: root.width
        y: 8
        height: implicitHeight
        message: qsTrId("没有分类，可以在「我的 - 分类」 中创建分类")
    }
}
