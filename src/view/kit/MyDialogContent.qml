import QtQuick
import QtQuick.Controls.Material
import Savorlark

// The message dialog: title, text and up to two buttons; more actions become an option
// list without the text. 500 wide from a 720-wide window on, else inset 40 by 24.
Item {
    id: root
    property int routeId: -1
    property var host
    property string title
    property string content
    property var actions: []
    property QtObject invoker: null
    readonly property bool asList: actions.length > 2
    readonly property real windowWidth: host ? host.width : width
    readonly property bool wide: !(windowWidth < 720)
    anchors.fill: parent

    // What Enter does and where the keyboard starts: in a deleting dialog the other action
    // ("取消"), so Enter alone never deletes (none when every action deletes); an action that
    // removes something in another style (`removes`) counts as deleting. Else the highlighted
    // action, else the last one.
    readonly property int defaultIndex: {
        if (actions.some(a => a.isDelete || a.removes))
            return actions.findIndex(a => !a.isDelete && !a.removes)
        for (let i = 0; i < actions.length; ++i)
            if (actions[i].highlighted) return i
        return actions.length - 1
    }
    function accept() {
        if (!asList && defaultIndex >= 0) tap(defaultIndex)
    }

    function tap(index) {
        if (invoker) invoker.tap(index)
        else if (actions[index].onTap) actions[index].onTap()
    }

    Rectangle {
        id: card
        objectName: "messageDialog"
        anchors.centerIn: parent
        width: root.wide ? 500 : root.width - 80
        height: Math.min(column.implicitHeight + 48, root.height - (root.wide ? 0 : 48))
        radius: 16
        color: Theme.styles.surface3
        MouseArea { anchors.fill: parent }   // taps on the card stay on it

        Column {
            id: column
            x: 24
            y: 24
            width: parent.width - 48
            spacing: 16
            Text {
                width: parent.width
                text: root.title
                textFormat: Text.PlainText
                wrapMode: Text.Wrap
                color: Theme.colors.onSurface
                font.pixelSize: Theme.text.headlineSmall
            }
            Text {
                objectName: "dialogContent"
                visible: !root.asList
                width: parent.width
                text: root.content
                textFormat: Text.PlainText
                wrapMode: Text.Wrap
                color: Theme.colors.onSurfaceVariant
                font.pixelSize: Theme.text.bodyMedium
            }
            Column {
                objectName: "optionList"
                visible: root.asList
                width: parent.width
                Repeater {
                    model: root.asList ? root.actions.length : 0
                    delegate: ItemDelegate {
                        required property int index
                        width: parent ? parent.width : 0
                        text: root.actions[index].text
                        onClicked: root.tap(index)
                    }
                }
            }
            Row {
                objectName: "dialogButtons"
                visible: !root.asList
                anchors.right: parent.right
                spacing: 8
                Repeater {
                    model: root.asList ? 0 : root.actions.length
                    delegate: AppButton {
                        required property int index
                        readonly property var act: root.actions[index]
                        objectName: "dialogButton" + index
                        dialogDefault: index === root.defaultIndex
                        text: act.text
                        buttonStyle: act.isDelete ? Theme.buttons.delTextButtonStyleAndBackground
                                   : act.highlighted ? Theme.buttons.activityButtonStyle
                                   : Theme.buttons.activityTextButtonStyle
                        onClicked: root.tap(index)
                    }
                }
            }
        }
    }
}
