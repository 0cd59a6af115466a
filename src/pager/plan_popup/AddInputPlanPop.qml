import QtQuick
import QtQuick.Controls
import Savorlark

// The home plan card's quick add: a search field and its hits; a tapped hit turns the pop-up
// into the add-to-plan pop-up for that name.
Item {
    id: root
    objectName: "addInputPlanPop"

    property AddPlanPopupLogic logic
    readonly property real windowWidth: Window.window ? Window.window.width : 420
    readonly property real windowHeight: Window.window ? Window.window.height : 700
    readonly property bool inDialog: windowWidth > 720

    implicitWidth: 420
    width: parent && parent.width > 0 ? (inDialog ? Math.min(parent.width, 420) : parent.width) : 420
    implicitHeight: root.logic && root.logic.datePop ? datePop.implicitHeight
                    : (inDialog ? Math.max(500, Math.min(600, windowHeight * 0.6)) : windowHeight - 180)

    Item {
        anchors.fill: parent
        visible: root.logic !== null && root.logic.datePop === null

        TextField {
            id: field
            objectName: "addInputField"
            x: 16
            y: 12
            width: parent.width - 32
            placeholderText: "🔍 " + qsTrId("输入想加入计划的菜谱")
            text: root.logic ? root.logic.searchText : ""
            onTextEdited: if (root.logic) root.logic.searchText = text
            Component.onCompleted: forceActiveFocus()
        }
        RecipeGridMetrics {
            id: hitMetrics
            width: hits.width
            itemWidth: itemWidthFormType(1, Math.min(root.windowWidth, 600), root.windowWidth)
            windowWidth: root.windowWidth
            textScale: Theme.textScale
        }
        GridView {
            id: hits
            objectName: "addInputHits"
            x: 16
            y: field.y + field.height + 12
            width: parent.width - 32
            height: parent.height - y - 12
            visible: root.logic !== null && root.logic.searchText.length > 0
            clip: true
            model: root.logic ? root.logic.hits : null
            cellWidth: hitMetrics.count > 0 ? width / hitMetrics.count : width
            cellHeight: hitMetrics.cardHeight
            delegate: Item {
                id: hitCell
                required property var model
                required property int index
                width: hits.cellWidth
                height: hits.cellHeight
                RecipeGridCell {
                    row: hitCell.model
                    metrics: hitMetrics
                    onClicked: (pos) => root.logic.selectRecipe(hitCell.index)
                }
            }
        }
    }

    PlanAddDateMonthPop {
        id: datePop
        objectName: "addInputDatePop"
        visible: root.logic !== null && root.logic.datePop !== null
        logic: root.logic ? root.logic.datePop : null
    }
}
