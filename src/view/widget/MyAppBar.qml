import QtQuick
import QtQuick.Layouts
import Savorlark

// The top app bar: back, a one-line title (17, weight 600), and the actions or else the
// trailing view.
Rectangle {
    id: root
    property string title
    property bool showBack: true
    property list<Item> actions
    property Item trailing: null
    property real topInset: 0
    signal back()
    color: Theme.colors.surface
    implicitHeight: 56 + topInset
    RowLayout {
        anchors.fill: parent
        anchors.topMargin: root.topInset
        spacing: 0
        MdBack { visible: root.showBack; onBack: root.back() }
        Item { width: root.showBack ? 4 : 16; height: 1 }
        Text {
            Layout.fillWidth: true
            text: root.title
            textFormat: Text.PlainText
            elide: Text.ElideRight
            maximumLineCount: 1
            color: Theme.colors.onSurface
            font.pixelSize: 17
            font.weight: 600
        }
        Row {
            objectName: "appBarActions"
            children: root.actions.length > 0 ? root.actions : (root.trailing ? [root.trailing] : [])
        }
    }
}
