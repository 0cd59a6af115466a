import QtQuick
import QtQuick.Controls
import QtQuick.Layouts
import Savorlark

// A search rule of a condition: how to search and for what, with the recipes it finds.
// Leaving the page hands the rule to the editor.
Page {
    id: page
    objectName: "searchTypeConditionTagPage"
    required property CreateConditionLogic editor
    // -1: a new term.
    property int termIndex: -1
    property int initialType: 0
    property string initialText: ""
    property alias logic: logic
    background: Rectangle { color: Theme.colors.surface }

    ConditionTermRecipesLogic {
        id: logic
        planConditions: Session.planConditions
        kind: 1
        searchType: page.initialType
        value: page.initialText
    }
    Component.onDestruction: {
        if (!page.editor)
            return
        if (page.termIndex < 0)
            page.editor.addSearchTerm(logic.searchType, logic.value)
        else
            page.editor.replaceSearchTerm(page.termIndex, logic.searchType, logic.value)
    }

    function chooseType() {
        const rows = []
        const labels = [qsTrId("全部"), qsTrId("名称"), qsTrId("食材")]
        for (let i = 0; i < 3; ++i) {
            const type = i
            rows.push({ text: labels[i], onTap: function() { logic.searchType = type } })
        }
        // Each row closes the sheet before its action runs.
        DialogKit.showMyBottomSheetList(rows, "", qsTrId("搜索方式"))
    }
    function editText() {
        DialogKit.showTextFieldCheckboxDialog(qsTrId("搜索内容"), function(text) {
            logic.value = text
            return null
        }, { content: logic.value })
    }

    header: MyAppBar {
        title: qsTrId("新建")
        onBack: Navigator.back()
    }

    DesktopLimitSizePager {
        anchors.fill: parent
        Flickable {
            id: scroller
            anchors.fill: parent
            contentHeight: body.implicitHeight + 32
            clip: true
            ScrollBar.vertical: ScrollBar { policy: ScrollBar.AsNeeded }
            ColumnLayout {
                id: body
                x: 16
                y: 8
                width: parent.width - 32
                spacing: 8
                ItemDelegate {
                    objectName: "searchTypeRow"
                    Layout.fillWidth: true
                    onClicked: page.chooseType()
                    contentItem: RowLayout {
                        Text { Layout.fillWidth: true; text: qsTrId("搜索方式"); textFormat: Text.PlainText; color: Theme.colors.onSurface; font.pixelSize: Theme.text.titleMedium }
                        Text { text: logic.searchTypeText; textFormat: Text.PlainText; color: Theme.colors.onSurface }
                    }
                }
                ItemDelegate {
                    objectName: "searchTextRow"
                    Layout.fillWidth: true
                    onClicked: page.editText()
                    contentItem: RowLayout {
                        Text { Layout.fillWidth: true; text: qsTrId("搜索内容"); textFormat: Text.PlainText; color: Theme.colors.onSurface; font.pixelSize: Theme.text.titleMedium }
                        Text {
                            Layout.maximumWidth: 300
                            elide: Text.ElideRight
                            text: logic.value.length > 0 ? logic.value : qsTrId("点击添加")
                            textFormat: Text.PlainText
                            color: logic.value.length > 0 ? Theme.colors.onSurface : Theme.colors.outline
                        }
                    }
                }
                Rectangle { Layout.fillWidth: true; height: 1; color: Theme.colors.outlineVariant }
                ConditionRecipeGrid {
                    Layout.fillWidth: true
                    model: logic.matches
                    flickable: scroller
                }
            }
        }
    }
}
