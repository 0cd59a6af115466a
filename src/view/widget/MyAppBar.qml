import QtQuick
import QtQuick.Layouts
import Savorlark

// The top app bar: back, a one-line title (17, weight 600), and the actions or else the
// trailing view; padded by the desktop window's title-area room (none but on macOS).
Rectangle {
    id: root
    property string title
    property bool showBack: true
    property list<Item> actions
    property Item trailing: null
    // The screen's top inset; the chrome's room comes on top of it.
    property real topInset: 0
    property real chromeInset: DesktopWindowChrome.topInteractivePadding
    signal back()
    color: Theme.colors.surface
    implicitHeight: 56 + topInset + chromeInset
    RowLayout {
        objectName: "appBarContent"
        anchors.fill: parent
        anchors.topMargin: root.topInset + root.chromeInset
        spacing: 0
        MdBack { objectName: "appBarBack"; visible: root.showBack; onBack: root.back() }
        Item { width: root.showBack ? 4 : 16; height: 1 }
        Text {
            objectName: "appBarTitle"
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
