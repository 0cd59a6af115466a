import QtQuick
import QtQuick.Controls
import Savorlark

// The ingredient list: group headings (the first carries the servings button and the
// ingredient menu), single lines and pairs of lines, each line followed by a dashed rule.
Column {
    id: root
    required property DetailsLogic logic
    property LinkTermSet termSet
    readonly property var m: logic.metrics
    readonly property real fontSize: m.foodSize * Theme.textScale
    // Read once for all lines: a read of the theme's table makes a script object of it.
    readonly property color textColor: Theme.colors.onSurface
    readonly property color amountColor: Qt.rgba(textColor.r, textColor.g, textColor.b, 0.54)
    readonly property color dashColor: Theme.colors.outlineVariant

    Repeater {
        model: root.logic.foodModel
        delegate: Item {
            id: row
            required property string kind
            required property string name
            required property string amount
            required property string rightName
            required property string rightAmount
            required property real amountWidth
            required property real rightAmountWidth
            required property bool first
            width: root.width
            implicitHeight: kind === "heading" ? headingLoader.height + (first ? 0 : 12) : linesLoader.height + 1

            // Only the part of the row's kind is made.
            Loader {
                id: headingLoader
                active: row.kind === "heading"
                y: row.first ? 0 : 12
                width: row.width
                sourceComponent: Component {
                    Rectangle {
                        objectName: "foodHeading"
                        height: Math.max(headingName.implicitHeight + 8, row.first && (root.logic.showServingsButton || root.logic.showServingsLabel || root.logic.showFoodMenu) ? 38 : 0) + 6
                        radius: 6
                        color: Theme.styles.foodGroupColor
                        LinkedRecipeText {
                            id: headingName
                            anchors.left: parent.left
                            anchors.leftMargin: 8
                            anchors.right: servings.visible ? servings.left : servingsLabel.visible ? servingsLabel.left : moreButton.visible ? moreButton.left : parent.right
                            anchors.rightMargin: 8
                            anchors.verticalCenter: parent.verticalCenter
                            sourceText: row.name
                            termSet: root.termSet
                            font.pixelSize: root.fontSize
                            font.weight: Font.Bold
                        }
                        Button {
                            id: servings
                            objectName: "servingsButton"
                            visible: row.first && root.logic.showServingsButton
                            anchors.right: moreButton.visible ? moreButton.left : parent.right
                            anchors.rightMargin: 8
                            anchors.verticalCenter: parent.verticalCenter
                            flat: true
                            implicitHeight: 32
                            text: root.logic.servingsText
                            font.pixelSize: Theme.text.labelMedium
                            onClicked: root.logic.changeServings()
                        }
                        // A recipe file's amounts are shown at its servings: say which.
                        Label {
                            id: servingsLabel
                            objectName: "servingsLabel"
                            visible: row.first && root.logic.showServingsLabel
                            anchors.right: parent.right
                            anchors.rightMargin: 16
                            anchors.verticalCenter: parent.verticalCenter
                            width: Math.min(implicitWidth, parent.width * 0.6)
                            elide: Text.ElideRight
                            text: qsTrId("按份量 %s 显示用量").replace("%s", root.logic.servingsText)
                            font.pixelSize: Theme.text.labelMedium
                            color: Theme.colors.onSurfaceVariant
                        }
                        ToolButton {
                            id: moreButton
                            objectName: "foodMenuButton"
                            ToolTip.visible: hovered
                            ToolTip.delay: 600
                            ToolTip.text: qsTrId("更多")
                            visible: row.first && root.logic.showFoodMenu
                            anchors.right: parent.right
                            anchors.rightMargin: 4
                            anchors.verticalCenter: parent.verticalCenter
                            implicitWidth: 18 * Theme.textScale + 18
                            implicitHeight: implicitWidth
                            contentItem: AppSymbolIcon { symbol: 0xE5D4; size: 18 * Theme.textScale; color: Theme.colors.onSurfaceVariant }
                            onClicked: foodMenu.popup()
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
                                    model: root.logic.foodMenu
                                    onObjectAdded: (index, object) => foodMenu.insertItem(index, object)
                                    onObjectRemoved: (index, object) => foodMenu.removeItem(object)
                                    delegate: MenuItem {
                                        required property string modelData
                                        required property int index
                                        text: modelData
                                        onTriggered: {
                                            const value = index
                                            foodMenu.close()
                                            Qt.callLater(root.logic.runFoodMenu, value)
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
                width: row.width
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
                                fontSize: root.fontSize
                                termSet: root.termSet
                                textColor: root.textColor
                                amountColor: root.amountColor
                            }
                            DetailsFoodCell {
                                visible: row.kind === "pair"
                                width: Math.max(0, (parent.width - 16 - 24) / 2)
                                name: row.rightName
                                amount: row.rightAmount
                                amountWidth: row.rightAmountWidth
                                fontSize: root.fontSize
                                termSet: root.termSet
                                textColor: root.textColor
                                amountColor: root.amountColor
                            }
                        }
                        DashLine {
                            width: Math.max(0, parent.width)
                            dashWidth: 3
                            color: root.dashColor
                        }
                    }
                }
            }
        }
    }
}
