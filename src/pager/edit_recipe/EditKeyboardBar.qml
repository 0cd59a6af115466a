import QtQuick
import QtQuick.Controls
import QtQuick.Layouts
import Savorlark

// The bar along the bottom while one of the editor's inputs has the focus: previous and next
// input in page order, the focused input's own buttons, and close.
Rectangle {
    id: bar
    // The focused input; it names its buttons by `editorInputKind`.
    property Item input: null
    readonly property string kind: input ? input.editorInputKind : ""
    signal insertText(string text)
    signal pictureRequested()
    signal separatorRequested()
    signal previousRequested()
    signal nextRequested()
    signal closeRequested()

    implicitHeight: 48
    color: Theme.colors.surfaceContainerHighest
    Rectangle { width: parent.width; height: 1; color: Theme.styles.cardSlideColor }

    RowLayout {
        anchors.fill: parent
        anchors.leftMargin: 8
        anchors.rightMargin: 8
        ToolButton {
            objectName: "keyboardPrevious"
            focusPolicy: Qt.NoFocus
            contentItem: AppSymbolIcon { symbol: 0xE5D8; color: Theme.colors.onSurface }
            onClicked: bar.previousRequested()
        }
        ToolButton {
            objectName: "keyboardNext"
            focusPolicy: Qt.NoFocus
            contentItem: AppSymbolIcon { symbol: 0xE5DB; color: Theme.colors.onSurface }
            onClicked: bar.nextRequested()
        }
        Item { Layout.fillWidth: true }
        ToolButton {
            objectName: "keyboardHash"
            visible: bar.kind === "foodText"
            focusPolicy: Qt.NoFocus
            text: "#"
            onClicked: bar.insertText("#")
        }
        ToolButton {
            objectName: "keyboardStar"
            visible: bar.kind === "foodText"
            focusPolicy: Qt.NoFocus
            text: "*   "
            onClicked: bar.insertText("*")
        }
        ToolButton {
            objectName: "keyboardPicture"
            visible: bar.kind === "stepDocument"
            focusPolicy: Qt.NoFocus
            Layout.preferredWidth: 48
            Layout.preferredHeight: 48
            contentItem: AppSymbolIcon { symbol: 0xE3F4; size: 24 * Theme.textScale; color: Theme.colors.onSurface }
            onClicked: bar.pictureRequested()
        }
        ToolButton {
            objectName: "keyboardSeparator"
            visible: bar.kind === "stepDocument"
            focusPolicy: Qt.NoFocus
            text: "---"
            onClicked: bar.separatorRequested()
        }
        ToolButton {
            objectName: "keyboardClose"
            focusPolicy: Qt.NoFocus
            contentItem: AppSymbolIcon { symbol: 0xE31A; size: 24 * Theme.textScale; color: Theme.colors.onSurface }
            onClicked: bar.closeRequested()
        }
    }
}
