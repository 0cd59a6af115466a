import QtQuick
import QtQuick.Controls
import QtQuick.Layouts
import Savorlark

// The terms of a condition dragged into a new order; each move is stored by the editor.
Page {
    id: page
    objectName: "editConditionTagPager"
    required property CreateConditionLogic editor
    background: Rectangle { color: Theme.colors.surface }

    header: MyAppBar {
        title: qsTrId("排序")
        onBack: Navigator.back()
    }

    MyErrorWidget {
        anchors.centerIn: parent
        visible: page.editor.terms.length === 0
        message: qsTrId("没数据")
    }

    DesktopLimitSizePager {
        anchors.fill: parent
        visible: page.editor.terms.length > 0
        ListView {
            id: list
            objectName: "termOrderList"
            anchors.fill: parent
            clip: true
            model: page.editor.terms
            ScrollBar.vertical: ScrollBar { policy: ScrollBar.AsNeeded }
            delegate: Item {
                id: row
                required property var modelData
                required property int index
                objectName: "termOrderRow"
                width: ListView.view ? ListView.view.width : 0
                height: 60
                RowLayout {
                    anchors.fill: parent
                    anchors.leftMargin: 16
                    anchors.rightMargin: 16
                    Text {
                        Layout.fillWidth: true
                        text: row.modelData.text
                        textFormat: Text.PlainText
                        elide: Text.ElideRight
                        color: Theme.colors.onSurface
                        font.pixelSize: Theme.text.titleMedium
                    }
                    Text {
                        objectName: "termDragHandle"
                        text: "≡"
                        font.pixelSize: Theme.text.titleLarge
                        color: Theme.colors.onSurfaceVariant
                        MouseArea {
                            anchors.fill: parent
                            anchors.margins: -10
                            cursorShape: Qt.SizeVerCursor
                            preventStealing: true
                            onPositionChanged: (mouse) => {
                                const p = mapToItem(list.contentItem, mouse.x, mouse.y)
                                const over = list.indexAt(10, p.y)
                                if (over >= 0 && over !== row.index)
                                    page.editor.moveTerm(row.index, over)
                            }
                        }
                    }
                }
                Rectangle { anchors.bottom: parent.bottom; width: parent.width; height: 1; color: Theme.colors.outlineVariant }
            }
        }
    }
}
