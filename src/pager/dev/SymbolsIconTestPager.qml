import QtQuick
import QtQuick.Controls
import QtQuick.Layouts
import Savorlark

// The program's symbol icons at any size typed in, decimals included.
Page {
    id: page
    objectName: "symbolsIconTestPager"
    property string routeName
    property var routeArguments: ({})
    property real iconSize: 24
    property string errorText: ""
    background: Rectangle { color: Theme.colors.surface }
    header: MyAppBar { title: qsTrId("Symbols尺寸测试"); onBack: Navigator.back() }

    function sizeEdited(text) {
        const trimmed = text.trim()
        const value = Number(trimmed)
        // Only a finite, positive number is a size that can be drawn.
        if (trimmed === "" || !isFinite(value) || value <= 0) {
            errorText = qsTrId("请输入数字，可带小数")
            return
        }
        errorText = ""
        iconSize = value
    }

    ColumnLayout {
        anchors.fill: parent
        anchors.margins: 16
        spacing: 12
        Label { text: qsTrId("图标大小（支持小数）"); color: Theme.colors.onSurfaceVariant }
        AppTextField {
            objectName: "symbolsSize"
            Layout.fillWidth: true
            text: "24.0"
            placeholderText: qsTrId("例如 23.5")
            inputMethodHints: Qt.ImhFormattedNumbersOnly
            errorText: page.errorText
            onTextEdited: page.sizeEdited(text)
        }
        Text {
            objectName: "symbolsCurrent"
            text: qsTrId("当前大小: ") + (Number.isInteger(page.iconSize) ? page.iconSize.toFixed(1) : String(page.iconSize))
            color: Theme.colors.onSurface
        }
        Row {
            spacing: 20
            Repeater {
                model: [0xF097, 0xE145]
                delegate: Image {
                    required property int modelData
                    objectName: "symbolsIcon"
                    width: page.iconSize
                    height: page.iconSize
                    sourceSize: Qt.size(page.iconSize, page.iconSize)
                    source: ImageInfos.iconSource(modelData, Theme.colors.onSurface, page.iconSize)
                }
            }
        }
        Item { Layout.fillHeight: true }
    }
}
