import QtQuick
import QtQuick.Controls
import QtQuick.Layouts
import Savorlark

// A field of the account forms: an icon in front, a label above the text, the error under it,
// an optional control at its end, on a filled background without a border line.
Rectangle {
    id: root
    property alias text: input.text
    property alias echoMode: input.echoMode
    property alias inputMethodHints: input.inputMethodHints
    property alias readOnly: input.readOnly
    property string label
    property string icon
    property string errorText
    property int maxLength: -1
    property Item trailing: null
    signal textEdited()
    signal accepted()
    function forceActiveFocus() { input.forceActiveFocus() }

    implicitHeight: Math.max(64, input.implicitHeight + 8)
    radius: 8
    color: Qt.rgba(Theme.colors.onSurface.r, Theme.colors.onSurface.g, Theme.colors.onSurface.b, 0.05)
    opacity: input.readOnly ? 0.6 : 1

    RowLayout {
        anchors.fill: parent
        anchors.leftMargin: 12
        anchors.rightMargin: 8
        spacing: 8
        AssetIcon {
            Layout.alignment: Qt.AlignVCenter
            visible: root.icon !== ""
            name: root.icon
            color: Theme.colors.onSurfaceVariant
        }
        AppTextField {
            id: input
            objectName: root.objectName + "Input"
            Layout.fillWidth: true
            Layout.alignment: Qt.AlignVCenter
            placeholderText: root.label
            errorText: root.errorText
            maxLength: root.maxLength
            background: null
            onTextEdited: root.textEdited()
            onAccepted: root.accepted()
        }
        Item {
            Layout.alignment: Qt.AlignVCenter
            visible: root.trailing !== null
            implicitWidth: root.trailing ? root.trailing.implicitWidth : 0
            implicitHeight: root.trailing ? root.trailing.implicitHeight : 0
            children: root.trailing ? [root.trailing] : []
        }
    }
}
