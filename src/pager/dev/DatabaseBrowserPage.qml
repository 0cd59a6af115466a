import QtQuick
import QtQuick.Controls
import QtQuick.Layouts
import Savorlark

// The open user database, read only: its tables on the left, one page of rows on the right.
Page {
    id: page
    objectName: "databaseBrowserPage"
    property string routeName
    property var routeArguments: ({})
    property alias logic: logic
    background: Rectangle { color: Theme.colors.surface }
    // Labels as written ("showSnackBar"), not the style's capitals.
    font.capitalization: Font.MixedCase
    header: MyAppBar { title: qsTrId("数据库查看"); onBack: Navigator.back() }

    DatabaseBrowserLogic {
        id: logic
        path: DevPorts ? DevPorts.userDatabasePath() : ""
    }

    Text {
        anchors.centerIn: parent
        visible: logic.tables.length === 0
        text: logic.error !== "" ? logic.error : qsTrId("没数据")
        textFormat: Text.PlainText
        color: Theme.colors.onSurfaceVariant
    }

    RowLayout {
        anchors.fill: parent
        visible: logic.tables.length > 0
        spacing: 0
        ListView {
            id: tableList
            objectName: "databaseTables"
            Layout.preferredWidth: Math.min(220, page.width / 3)
            Layout.fillHeight: true
            clip: true
            model: logic.tables
            ScrollBar.vertical: ScrollBar {}
            delegate: ItemDelegate {
                required property string modelData
                width: ListView.view.width
                text: modelData
                highlighted: modelData === logic.table
                onClicked: logic.selectTable(modelData)
            }
        }
        Rectangle { Layout.fillHeight: true; width: 1; color: Theme.colors.outlineVariant }
        ColumnLayout {
            Layout.fillWidth: true
            Layout.fillHeight: true
            spacing: 4
            RowLayout {
                Layout.fillWidth: true
                Layout.margins: 8
                Text {
                    Layout.fillWidth: true
                    text: logic.table + "  (" + logic.rowCount + ")  " + (logic.page + 1) + "/" + logic.pageCount
                    textFormat: Text.PlainText
                    color: Theme.colors.onSurface
                }
                Button { objectName: "databasePrevious"; text: "<"; enabled: logic.page > 0; onClicked: logic.showPage(logic.page - 1) }
                Button { objectName: "databaseNext"; text: ">"; enabled: logic.page + 1 < logic.pageCount; onClicked: logic.showPage(logic.page + 1) }
            }
            ScrollView {
                Layout.fillWidth: true
                Layout.fillHeight: true
                clip: true
                Column {
                    spacing: 0
                    Row {
                        spacing: 0
                        Repeater {
                            model: logic.columns
                            delegate: Text {
                                required property string modelData
                                width: 180
                                padding: 6
                                text: modelData
                                textFormat: Text.PlainText
                                elide: Text.ElideRight
                                font.bold: true
                                color: Theme.colors.onSurface
                            }
                        }
                    }
                    Repeater {
                        model: logic.rows
                        delegate: Row {
                            required property var modelData
                            spacing: 0
                            Repeater {
                                model: modelData
                                delegate: Text {
                                    required property string modelData
                                    width: 180
                                    padding: 6
                                    text: modelData
                                    textFormat: Text.PlainText
                                    elide: Text.ElideRight
                                    maximumLineCount: 3
                                    wrapMode: Text.WrapAnywhere
                                    color: Theme.colors.onSurfaceVariant
                                    font.pixelSize: Theme.text.bodySmall
                                }
                            }
                        }
                    }
                }
            }
        }
    }
}
