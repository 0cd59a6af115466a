import QtQuick
import QtQuick.Controls
import QtQuick.Layouts
import Savorlark

// The focused input's own buttons along the bottom, for the inputs that have some: the
// ingredient text's "#" and "*", the step document's picture and separator. The window's
// keyboard needs no bar of its own: Tab moves between inputs and a click elsewhere leaves one.
Rectangle {
    id: bar
    // The focused input; it names its buttons by `editorInputKind`.
    property Item input: null
    readonly property string kind: input ? input.editorInputKind : ""
    readonly property bool hasButtons: kind === "foodText" || kind === "stepDocument"
    signal insertText(string text)
    signal pictureRequested()
    signal separatorRequested()

    visible: hasButtons
    implicitHeight: 48
    color: Theme.colors.surfaceContainerHighest
    Rectangle { width: parent.width; height: 1; color: Theme.styles.cardSlideColor }

    RowLayout {
        anchors.fill: parent
        anchors.leftMargin: 8
        anchors.rightMargin: 8
        Item { Layout.fillWidth: true }
        ToolButton {
            objectName: "insertHash"
            visible: bar.kind === "foodText"
            focusPolicy: Qt.NoFocus
            text: "#"
            onClicked: bar.insertText("#")
        }
        ToolButton {
            objectName: "insertStar"
            visible: bar.kind === "foodText"
            focusPolicy: Qt.NoFocus
            text: "*   "
            onClicked: bar.insertText("*")
        }
        ToolButton {
            objectName: "insertPicture"
            visible: bar.kind === "stepDocument"
            focusPolicy: Qt.NoFocus
            Layout.preferredWidth: 48
            Layout.preferredHeight: 48
            contentItem: AppSymbolIcon { symbol: 0xE3F4; size: 24 * Theme.textScale; color: Theme.colors.onSurface }
            ToolTip.visible: hovered
            ToolTip.delay: 600
            ToolTip.text: qsTrId("插入图片")
            onClicked: bar.pictureRequested()
        }
        ToolButton {
            objectName: "insertSeparator"
            visible: bar.kind === "stepDocument"
            focusPolicy: Qt.NoFocus
            text: "---"
            onClicked: bar.separatorRequested()
        }
    }
}
