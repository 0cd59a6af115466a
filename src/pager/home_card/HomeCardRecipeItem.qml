import QtQuick
import QtQuick.Controls
import QtQuick.Layouts
import Savorlark

// One recipe of a home card list: a 120 × 80 picture with rounded corners, the name, a
// relative date below it and a trailing control. Tap opens; long press or right click asks
// for the row's menu.
Item {
    id: root
    property string uid
    property string name
    property string cover
    property string subtitle
    property bool starred: false
    property alias trailing: trailingHolder.data
    signal clicked()
    signal contextRequested(point windowPosition)
    width: parent ? parent.width : 0
    implicitHeight: 80 + 16

    TapHandler { onTapped: root.clicked() }
    LongSecondaryGestureDetector {
        anchors.fill: parent
        onContextRequested: function(pos) { root.contextRequested(pos) }
    }

    RowLayout {
        x: 16
        y: 8
        width: root.width - 32
        height: 80
        spacing: 12
        Item {
            Layout.preferredWidth: 120
            Layout.preferredHeight: 80
            Rectangle {
                anchors.fill: parent
                radius: 12
                visible: root.cover.length === 0
                color: Theme.styles.imageClick
            }
            MyImageWidget {
                anchors.fill: parent
                visible: root.cover.length > 0
                info: root.cover.length > 0 ? ImageInfos.userImage(root.cover, 120, 80, 12) : undefined
            }
        }
        ColumnLayout {
            Layout.fillWidth: true
            spacing: 4
            Label {
                objectName: "recipeItemName"
                Layout.fillWidth: true
                text: root.name
                textFormat: Text.PlainText
                elide: Text.ElideRight
                maximumLineCount: 2
                wrapMode: Text.Wrap
                font.pixelSize: Theme.text.titleMedium
                color: Theme.colors.onSurface
            }
            Label {
                Layout.fillWidth: true
                visible: root.subtitle.length > 0
                text: root.subtitle
                textFormat: Text.PlainText
                elide: Text.ElideRight
                font.pixelSize: Theme.text.bodySmall
                color: Theme.colors.onSurfaceVariant
            }
        }
        Row {
            id: trailingHolder
            Layout.alignment: Qt.AlignVCenter
        }
    }
}
