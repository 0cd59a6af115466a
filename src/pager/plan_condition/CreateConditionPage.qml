import QtQuick
import QtQuick.Controls
import QtQuick.Layouts
import Savorlark

// The condition editor: count, meal time, name, how the terms combine, the terms, and the
// recipes the rule matches now. Every change is stored at once.
Page {
    id: page
    objectName: "createConditionPage"
    // Empty: a new rule is made and stored when the page opens.
    property string conditionUid: ""
    property alias logic: logic
    background: Rectangle { color: Theme.colors.surface }

    CreateConditionLogic {
        id: logic
        planConditions: Session.planConditions
        mealTimes: Session.mealTimes
        tags: Session.tags
        stamps: RecordStamps
        conditionUid: page.conditionUid
    }
    Component.onCompleted: logic.start()

    // The route of the sheet whose pick is awaited, and what the pick is for.
    property int pendingRoute: -1
    property string pendingKind: ""
    Connections {
        target: DialogKit
        function onClosed(routeId, result) {
            if (routeId !== page.pendingRoute)
                return
            page.pendingRoute = -1
            if (!result)
                return
            if (page.pendingKind === "meal")
                logic.setMealTime(result.name)
            else if (page.pendingKind === "tag")
                logic.addTagTerm(result.uid)
            else if (page.pendingKind === "condition")
                logic.addConditionTerm(result.uid)
        }
    }

    function pick(kind, routeId) {
        page.pendingKind = kind
        page.pendingRoute = routeId
    }
    function editCount() {
        DialogKit.showTextFieldCheckboxDialog(qsTrId("添加菜谱数量"), function(text) {
            const error = logic.setCount(text)
            return error.length > 0 ? error : null
        }, {
            keyboardType: "number",
            validationCallback: function(text) {
                const error = logic.countProblem(text)
                return error.length > 0 ? error : null
            }
        })
    }
    function editName() {
        DialogKit.showTextFieldCheckboxDialog(qsTrId("名称"), function(text) {
            const error = logic.rename(text)
            return error.length > 0 ? error : null
        }, { content: logic.name })
    }
    function chooseMealTime() {
        // The kit's chooser with its title: what is chosen here.
        page.pick("meal", DialogKit.showCupBottomSheet("qrc:/qt/qml/Savorlark/view/kit/SelectWrapSheet.qml",
                                                       { items: logic.mealTimeChoices(), title: qsTrId("选择用餐时间") }))
    }
    function chooseCombine() {
        DialogKit.showCupBottomSheet(Qt.resolvedUrl("CombineTypeSheet.qml"), { logic: logic })
    }
    function addTerm() {
        const rows = [
            { text: qsTrId("分类"), onTap: function() {
                page.pick("tag", DialogKit.showSelectTagBottomSheet(logic.tagChoices()))
            } },
            { text: qsTrId("搜索"), onTap: function() {
                Navigator.openPage(Qt.resolvedUrl("SearchTypeConditionTagPage.qml"), { editor: logic })
            } }
        ]
        if (logic.advanced)
            rows.push({ text: qsTrId("自动化条件"), onTap: function() {
                const choices = logic.conditionChoices()
                if (choices.length === 0)
                    DialogKit.showSnackBar(qsTrId("没有其他自动化条件"))
                else
                    page.pick("condition", DialogKit.showSelectWrapBottomSheet(choices))
            } })
        // Each row closes the sheet before its action runs; "取消" closes it itself.
        DialogKit.showCupBottomSheetList(rows, { text: qsTrId("取消"), onTap: function() { DialogKit.back() } })
    }
    function openTermMenu(term, chip) {
        termMenu.term = term
        termMenu.popup(chip, 0, chip.height)
    }

    AppMenu {
        id: termMenu
        objectName: "termMenu"
        property var term: null
        MenuItem {
            enabled: false
            text: termMenu.term ? termMenu.term.text : ""
        }
        MenuItem {
            objectName: "termMenuMatches"
            text: qsTrId("查看匹配")
            onTriggered: {
                const t = termMenu.term
                if (t.kind === 1)
                    Navigator.openPage(Qt.resolvedUrl("SearchTypeConditionTagPage.qml"),
                                       { editor: logic, termIndex: t.index, initialType: ConditionTermRecipesLogic.searchTypeOf(t.code), initialText: t.text })
                else
                    Navigator.openPage(Qt.resolvedUrl("ConditionRecipeListPage.qml"), { kind: t.kind, value: t.value, termTitle: t.text })
            }
        }
        MenuItem {
            objectName: "termMenuSort"
            text: qsTrId("排序")
            onTriggered: Navigator.openPage(Qt.resolvedUrl("EditConditionTagPager.qml"), { editor: logic })
        }
        MenuItem {
            objectName: "termMenuDelete"
            text: qsTrId("删除")
            onTriggered: logic.removeTerm(termMenu.term.index)
        }
    }

    header: MyAppBar {
        title: logic.name
        onBack: Navigator.back()
        trailing: ToolButton {
            objectName: "conditionMore"
            text: "⋮"
            font.pixelSize: Theme.text.titleLarge
            onClicked: moreMenu.popup()
            AppMenu {
                id: moreMenu
                MenuItem {
                    objectName: "renameCondition"
                    text: qsTrId("重命名")
                    onTriggered: page.editName()
                }
            }
        }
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
                    objectName: "countRow"
                    Layout.fillWidth: true
                    onClicked: page.editCount()
                    contentItem: RowLayout {
                        Text { Layout.fillWidth: true; text: qsTrId("添加菜谱数量"); textFormat: Text.PlainText; color: Theme.colors.onSurface; font.pixelSize: Theme.text.titleMedium }
                        Text { text: logic.count; textFormat: Text.PlainText; color: Theme.colors.onSurface }
                    }
                }
                Rectangle { Layout.fillWidth: true; height: 1; color: Theme.colors.outlineVariant }
                ItemDelegate {
                    objectName: "mealTimeRow"
                    Layout.fillWidth: true
                    onClicked: page.chooseMealTime()
                    contentItem: RowLayout {
                        Text { Layout.fillWidth: true; text: qsTrId("用餐时间"); textFormat: Text.PlainText; color: Theme.colors.onSurface; font.pixelSize: Theme.text.titleMedium }
                        Text {
                            text: logic.mealTimeName.length > 0 ? logic.mealTimeName : qsTrId("点击选择")
                            textFormat: Text.PlainText
                            color: logic.mealTimeName.length > 0 ? Theme.colors.onSurface : Theme.colors.outline
                        }
                    }
                }
                Rectangle { Layout.fillWidth: true; height: 1; color: Theme.colors.outlineVariant }
                RowLayout {
                    Layout.fillWidth: true
                    Layout.leftMargin: 12
                    Text { Layout.fillWidth: true; text: qsTrId("从以下匹配规则中选择菜谱"); textFormat: Text.PlainText; color: Theme.colors.onSurface; font.pixelSize: Theme.text.titleMedium }
                    ToolButton {
                        objectName: "matchModeButton"
                        ToolTip.visible: hovered
                        ToolTip.delay: 600
                        ToolTip.text: qsTrId("匹配方式")
                        visible: logic.showMatchMode
                        onClicked: page.chooseCombine()
                        contentItem: Image {
                            sourceSize: Qt.size(24, 24)
                            fillMode: Image.Pad
                            source: ImageInfos.svg(logic.combineType !== 0 ? "assets/condition_and.svg" : "assets/condition_or.svg", 24, 24, Theme.colors.onSurface).source
                        }
                    }
                }
                Flow {
                    Layout.fillWidth: true
                    Layout.leftMargin: 12
                    spacing: 8
                    Repeater {
                        model: logic.terms
                        ConditionTagView {
                            id: termChip
                            required property var modelData
                            objectName: "termChip"
                            kind: modelData.kind
                            text: modelData.text
                            onTapped: page.openTermMenu(modelData, termChip)
                        }
                    }
                    ConditionTagView {
                        objectName: "addTermChip"
                        isAdd: true
                        onTapped: page.addTerm()
                    }
                }
                Rectangle { Layout.fillWidth: true; height: 1; color: Theme.colors.outlineVariant; visible: logic.terms.length > 0 }
                ConditionRecipeGrid {
                    Layout.fillWidth: true
                    Layout.leftMargin: 12
                    visible: logic.terms.length > 0
                    model: logic.preview
                    flickable: scroller
                }
            }
        }
    }
}
