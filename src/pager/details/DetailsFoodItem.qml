import QtQuick
import QtQuick.Controls
import Savorlark

// One row of the detail page's ingredient list: a group heading (the first carries the
// servings button and the ingredient menu), a single line or a pair of lines, each line
// followed by a dashed rule.
Item {
    id: row
    required property int index
    required property string kind
    required property string name
    required property string amount
    required property string rightName
    required property string rightAmount
    required property real amountWidth
    required property real rightAmountWidth
    required property bool first
    property ListView view
    // The list's first row keeps the section's gap above it.
    readonly property real gapAbove: first ? view.sectionPadding.top : 0
    readonly property real innerWidth: Math.max(0, width - view.sectionPadding.left - view.sectionPadding.right)
    width: view.width
    height: gapAbove + (kind === "heading" ? headingLoader.height + (first ? 0 : 12) : linesLoader.height + 1)
    Component.onCompleted: DesktopKeys.keepViewOrder(row)

    // Only the part of the row's kind is made.
    Loader {
        id: headingLoader
        active: row.kind === "heading"
        x: row.view.sectionPadding.left
        y: row.gapAbove + (row.first ? 0 : 12)
        width: row.innerWidth
        sourceComponent: Component {
            Rectangle {
                id: heading
                objectName: "foodHeading"
                // The servings note goes under the group's name where the two do not fit side by
                // side: beside it, the name was broken inside a word and the note cut short.
                readonly property bool noteBelow: servingsLabel.visible
                                                  && nameMetrics.advanceWidth + servingsLabel.implicitWidth + 40 > width
                height: noteBelow ? headingName.implicitHeight + servingsLabel.implicitHeight + 22
                                  : Math.max(headingName.implicitHeight + 8, row.first && (row.view.logic.showServingsButton || row.view.logic.showServingsLabel || row.view.logic.showFoodMenu) ? 38 : 0) + 6
                radius: 6
                color: Theme.styles.foodGroupColor
                TextMetrics {
                    id: nameMetrics
                    font: headingName.font
                    text: row.name
                }
                LinkedRecipeText {
                    id: headingName
                    anchors.left: parent.left
                    anchors.leftMargin: 8
                    anchors.right: servings.visible ? servings.left
                                 : servingsLabel.visible && !heading.noteBelow ? servingsLabel.left
                                 : moreButton.visible ? moreButton.left : parent.right
                    anchors.rightMargin: 8
                    anchors.verticalCenter: heading.noteBelow ? undefined : parent.verticalCenter
                    anchors.top: heading.noteBelow ? parent.top : undefined
                    anchors.topMargin: 8
                    sourceText: row.name
                    termSet: row.view.termSet
                    font.pixelSize: row.view.fontSize
                    font.weight: Font.Bold
                }
                Button {
                    id: servings
                    objectName: "servingsButton"
                    visible: row.first && row.view.logic.showServingsButton
                    anchors.right: moreButton.visible ? moreButton.left : parent.right
                    anchors.rightMargin: 8
                    anchors.verticalCenter: parent.verticalCenter
                    flat: true
                    implicitHeight: 32
                    text: row.view.logic.servingsText
                    font.pixelSize: Theme.text.labelMedium
                    onClicked: row.view.logic.changeServings()
                }
                // A recipe file's amounts are shown at its servings: say which.
                Label {
                    id: servingsLabel
                    objectName: "servingsLabel"
                    visible: row.first && row.view.logic.showServingsLabel
                    anchors.right: parent.right
                    anchors.rightMargin: 16
                    anchors.verticalCenter: heading.noteBelow ? undefined : parent.verticalCenter
                    anchors.top: heading.noteBelow ? headingName.bottom : undefined
                    anchors.topMargin: 4
                    // Under the name it starts where the name does and wraps within the heading.
                    width: heading.noteBelow ? parent.width - 24 : implicitWidth
                    wrapMode: Text.Wrap
                    text: qsTrId("按份量 %s 显示用量").replace("%s", row.view.logic.servingsText)
                    font.pixelSize: Theme.text.labelMedium
                    color: Theme.colors.onSurfaceVariant
                }
                ToolButton {
                    id: moreButton
                    objectName: "foodMenuButton"
                    ToolTip.visible: hovered
                    ToolTip.delay: 600
                    ToolTip.text: qsTrId("更多")
                    visible: row.first && row.view.logic.showFoodMenu
                    anchors.right: parent.right
                    anchors.rightMargin: 4
                    anchors.verticalCenter: parent.verticalCenter
                    implicitWidth: 18 * Theme.textScale + 18
                    implicitHeight: implicitWidth
                    contentItem: AppSymbolIcon { symbol: 0xE5D4; size: 18 * Theme.textScale; color: Theme.colors.onSurfaceVariant }
                    // Made at the first opening and kept, as the page's more menu.
                    property Menu menu: null
                    onClicked: {
                        if (!menu)
                            menu = foodMenuComponent.createObject(moreButton, { parent: moreButton })
                        menu.popup()
                    }
                    Component {
                        id: foodMenuComponent
                        AppMenu {
                            id: foodMenu
                            objectName: "foodMenu"
                            x: moreButton.width - width
                            y: moreButton.height
                            background: Rectangle {
                                implicitWidth: 160
                                radius: 12
                                color: Theme.styles.surface3
                                border.width: 1
                                border.color: Theme.styles.cardSlideColor
                            }
                            Instantiator {
                                model: row.view.logic.foodMenu
                                onObjectAdded: (index, object) => foodMenu.insertItem(index, object)
                                onObjectRemoved: (index, object) => foodMenu.removeItem(object)
                                delegate: MenuItem {
                                    required property string modelData
                                    required property int index
                                    text: modelData
                                    onTriggered: {
                                        const value = index
                                        foodMenu.close()
                                        Qt.callLater(row.view.logic.runFoodMenu, value)
                                    }
                                }
                            }
                        }
                    }
                }
            }
        }
    }

    Loader {
        id: linesLoader
        active: row.kind !== "heading"
        x: row.view.sectionPadding.left
        y: row.gapAbove
        width: row.innerWidth
        sourceComponent: Component {
            Column {
                Row {
                    width: parent.width
                    topPadding: row.kind === "pair" ? 12 : 8
                    bottomPadding: 8
                    leftPadding: 8
                    rightPadding: 8
                    spacing: 24
                    DetailsFoodCell {
                        width: Math.max(0, row.kind === "pair" ? (parent.width - 16 - 24) / 2 : parent.width - 16)
                        name: row.name
                        amount: row.amount
                        amountWidth: row.amountWidth
                        fontSize: row.view.fontSize
                        termSet: row.view.termSet
                        textColor: row.view.textColor
                        amountColor: row.view.amountColor
                    }
                    DetailsFoodCell {
                        visible: row.kind === "pair"
                        width: Math.max(0, (parent.width - 16 - 24) / 2)
                        name: row.rightName
                        amount: row.rightAmount
                        amountWidth: row.rightAmountWidth
                        fontSize: row.view.fontSize
                        termSet: row.view.termSet
                        textColor: row.view.textColor
                        amountColor: row.view.amountColor
                    }
                }
                DashLine {
                    width: Math.max(0, parent.width)
                    dashWidth: 3
                    color: row.view.dashColor
                }
            }
        }
    }
}
