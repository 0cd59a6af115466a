import QtQuick
import QtQuick.Controls
import QtQuick.Layouts
import Savorlark

// A row of the My tab and the settings page: an icon, the title, an optional subtitle, the
// forward arrow (or a trailing control), a divider under it.
KeyRow {
    id: row
    property string title
    property string subtitle
    property string iconPath
    property Item trailing: null
    property bool forward: trailing === null
    property real dividerInset: 72
    signal longPressed()

    implicitHeight: Math.max(56, content.implicitHeight + 16)
    onPressAndHold: row.longPressed()
    Accessible.name: title

    contentItem: RowLayout {
        id: content
        spacing: 16
        Image {
            visible: row.iconPath !== ""
            Layout.preferredWidth: 24 * Theme.textScale
            Layout.preferredHeight: 24 * Theme.textScale
            sourceSize: Qt.size(24 * Theme.textScale, 24 * Theme.textScale)
            source: row.iconPath !== "" ? ImageInfos.svg(row.iconPath, 24 * Theme.textScale, 24 * Theme.textScale,
                                                         Theme.colors.onSurface).source : ""
        }
        ColumnLayout {
            Layout.fillWidth: true
            spacing: 2
            Text {
                objectName: "rowTitle"
                Layout.fillWidth: true
                text: row.title
                textFormat: Text.PlainText
                // A long title beside a wide control (translations, large text) takes a second
                // line before it is cut.
                wrapMode: Text.Wrap
                maximumLineCount: 2
                elide: Text.ElideRight
                color: Theme.colors.onSurface
                font.pixelSize: Theme.text.bodyLarge
            }
            Text {
                Layout.fillWidth: true
                visible: row.subtitle !== ""
                text: row.subtitle
                textFormat: Text.PlainText
                elide: Text.ElideRight
                color: Theme.colors.onSurfaceVariant
                font.pixelSize: Theme.text.bodySmall
            }
        }
        Item {
            visible: row.trailing !== null
            Layout.preferredWidth: row.trailing ? row.trailing.implicitWidth : 0
            Layout.preferredHeight: row.trailing ? row.trailing.implicitHeight : 0
            children: row.trailing ? [row.trailing] : []
        }
        AssetIcon {
            visible: row.forward
            name: "chevron_right"
            color: Theme.colors.onSurfaceVariant
        }
    }
    CommonDivider {
        anchors.left: parent.left
        anchors.right: parent.right
        anchors.bottom: parent.bottom
        anchors.leftMargin: row.dividerInset
        anchors.rightMargin: 18
        height: 0.5
    }
}
