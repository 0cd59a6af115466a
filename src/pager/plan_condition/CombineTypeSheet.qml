import QtQuick
import QtQuick.Controls
import QtQuick.Layouts
import Savorlark

// "匹配方式": all terms or any term.
Column {
    id: sheet
    objectName: "combineTypeSheet"
    required property CreateConditionLogic logic
    width: parent ? parent.width : 360
    spacing: 4
    Text {
        x: 16
        text: qsTrId("匹配方式")
        textFormat: Text.PlainText
        color: Theme.colors.onSurface
        font.pixelSize: Theme.text.titleLarge
    }
    Repeater {
        model: [
            { value: 1, icon: "assets/condition_and.svg", title: qsTrId("满足所有"), subtitle: qsTrId("菜谱同时满足所有匹配规则") },
            { value: 0, icon: "assets/condition_or.svg", title: qsTrId("满足任一"), subtitle: qsTrId("菜谱满足任意一个匹配规则即可") }
        ]
        ItemDelegate {
            id: row
            required property var modelData
            objectName: "combineRow" + modelData.value
            width: sheet.width
            function choose() {
                sheet.logic.setCombine(modelData.value)
                DialogKit.back()
            }
            onClicked: choose()
            contentItem: RowLayout {
                spacing: 12
                Image {
                    sourceSize: Qt.size(24, 24)
                    source: ImageInfos.svg(row.modelData.icon, 24, 24, Theme.colors.onSurface).source
                }
                ColumnLayout {
                    Layout.fillWidth: true
                    spacing: 2
                    Text { text: row.modelData.title; textFormat: Text.PlainText; color: Theme.colors.onSurface; font.pixelSize: Theme.text.titleMedium }
                    Text { text: row.modelData.subtitle; textFormat: Text.PlainText; color: Theme.colors.onSurfaceVariant; font.pixelSize: Theme.text.bodySmall }
                }
                RadioButton {
                    checked: sheet.logic && (row.modelData.value === 1 ? sheet.logic.combineType !== 0 : sheet.logic.combineType === 0)
                    onClicked: row.choose()
                }
            }
        }
    }
}
