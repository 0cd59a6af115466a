import QtQuick
import QtQuick.Controls
import Savorlark

// How to share the recipe: a drawn picture, a recipe file or a Markdown archive.
Column {
    id: root
    property var logic
    width: parent ? parent.width : 360

    Text {
        topPadding: 8
        bottomPadding: 8
        leftPadding: 16
        text: qsTrId("选择分享类型")
        textFormat: Text.PlainText
        color: Theme.colors.onSurface
        font.pixelSize: Theme.text.titleMedium
    }
    // Up and Down step between the rows, stopping at the ends; each row is a Tab stop.
    function focusRow(index) {
        const row = rows.itemAt(Math.max(0, Math.min(rows.count - 1, index)))
        if (row)
            row.forceActiveFocus(Qt.TabFocusReason)
    }
    Repeater {
        id: rows
        model: [
            { title: qsTrId("图文"), subtitle: "" },
            { title: qsTrId("CB1"), subtitle: qsTrId("可以使用本应用打开,并保存到菜谱库中") },
            { title: qsTrId("Markdown"), subtitle: qsTrId("可以使用任意Markdown编辑器打开") }
        ]
        delegate: ItemDelegate {
            required property var modelData
            required property int index
            id: row
            objectName: "shareRow" + index
            width: root.width
            focusPolicy: Qt.StrongFocus
            Keys.onUpPressed: root.focusRow(index - 1)
            Keys.onDownPressed: root.focusRow(index + 1)
            FocusRing {
                target: row
                anchors.fill: parent
                anchors.margins: 2
                radius: 4
            }
            contentItem: Row {
                spacing: 8
                Column {
                    width: parent.width - 28
                    anchors.verticalCenter: parent.verticalCenter
                    Text {
                        text: modelData.title
                        textFormat: Text.PlainText
                        color: Theme.colors.onSurface
                        font.pixelSize: Theme.text.bodyLarge
                    }
                    Text {
                        visible: modelData.subtitle !== ""
                        width: parent.width
                        text: modelData.subtitle
                        textFormat: Text.PlainText
                        wrapMode: Text.Wrap
                        color: Qt.rgba(Theme.colors.onSurface.r, Theme.colors.onSurface.g, Theme.colors.onSurface.b, 0.54)
                        font.pixelSize: Theme.text.bodySmall
                    }
                }
                AppSymbolIcon { anchors.verticalCenter: parent.verticalCenter; symbol: 0xE5E1; size: 20; color: Theme.colors.onSurfaceVariant }
            }
            onClicked: {
                const kind = index
                const logic = root.logic
                DialogKit.closeDialog()
                if (logic) logic.shareAs(kind)
            }
        }
    }
}
