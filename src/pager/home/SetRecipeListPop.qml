import QtQuick
import QtQuick.Controls
import QtQuick.Layouts
import Savorlark

// The home list's style: list or cards, the cards' column count, the sort order. Every
// change is stored at once and the list behind redraws while this stays open.
IPopActivity {
    id: root
    objectName: "setRecipeListPop"

    property RecipeController recipes: null
    property real contentWidth: 0
    property real windowWidth: 0
    readonly property alias popState: popState

    implicitHeight: column.implicitHeight + 16

    SetRecipeListPopState {
        id: popState
        recipes: root.recipes
        contentWidth: root.contentWidth
        windowWidth: root.windowWidth
        Component.onCompleted: initState()
    }

    component Heading: Label {
        Layout.leftMargin: 16
        Layout.topMargin: 12
        font.pixelSize: Theme.text.titleMedium
        color: Theme.colors.onSurface
    }
    component Choice: TagChip {
        property int value: 0
        property int current: -1
        isSelect: value === current
        windowWidth: root.windowWidth
    }

    ColumnLayout {
        id: column
        width: root.width
        spacing: 8

        Heading { text: qsTrId("列表样式") }
        Row {
            Layout.leftMargin: 16
            spacing: 8
            Choice {
                objectName: "showList"
                value: 0
                current: popState.showType
                name: qsTrId("列表")
                onClicked: popState.chooseShowType(0)
            }
            Choice {
                objectName: "showGrid"
                value: 1
                current: popState.showType
                name: qsTrId("网格")
                onClicked: popState.chooseShowType(1)
            }
        }
        CommonDivider { Layout.fillWidth: true; Layout.preferredHeight: 16 }

        // The card size, as a column count; only for the cards.
        ColumnLayout {
            objectName: "sizeSection"
            visible: popState.showType === 1
            Layout.fillWidth: true
            spacing: 4
            Heading { text: qsTrId("菜谱尺寸") }
            RowLayout {
                Layout.fillWidth: true
                Layout.leftMargin: 16
                Layout.rightMargin: 16
                Slider {
                    id: slider
                    objectName: "columnSlider"
                    Layout.fillWidth: true
                    from: 1
                    to: Math.max(1, popState.maxColumnCount)
                    stepSize: 1
                    snapMode: Slider.SnapAlways
                    enabled: popState.maxColumnCount > 1
                    value: popState.columnCount
                    onMoved: popState.chooseColumnCount(value)
                }
                Label {
                    objectName: "columnCount"
                    Layout.minimumWidth: 24
                    horizontalAlignment: Text.AlignHCenter
                    text: Math.round(slider.value)
                    font.pixelSize: Theme.text.titleMedium
                    color: Theme.colors.onSurface
                }
            }
            CommonDivider { Layout.fillWidth: true; Layout.preferredHeight: 16 }
        }

        Heading { text: qsTrId("排序方式") }
        Flickable {
            Layout.fillWidth: true
            Layout.preferredHeight: sortRow.implicitHeight
            contentWidth: sortRow.implicitWidth + 32
            flickableDirection: Flickable.HorizontalFlick
            boundsBehavior: Flickable.StopAtBounds
            clip: true
            Row {
                id: sortRow
                x: 16
                spacing: 8
                Repeater {
                    model: [
                        { value: 0, text: qsTrId("名称"), name: "sortName" },
                        { value: 1, text: qsTrId("查看时间"), name: "sortLastTime" },
                        { value: 2, text: qsTrId("创建时间"), name: "sortCreateTime" }
                    ]
                    delegate: Choice {
                        required property var modelData
                        objectName: modelData.name
                        value: modelData.value
                        current: popState.sortType
                        name: modelData.text
                        onClicked: popState.chooseSortType(modelData.value)
                    }
                }
            }
        }
        CommonDivider { Layout.fillWidth: true; Layout.preferredHeight: 16 }
    }
}
