import QtQuick
import QtQuick.Controls
import QtQuick.Layouts
import Savorlark

// One ingredient group in one of three styles: "list" (a page row with its member lines),
// "card" (a home-card cell with the pantry amounts) and "toInventory" (a picker cell with a
// checkbox). `group` is a row of the by-ingredient model.
Item {
    id: root
    objectName: "buyTodoFoodRow"

    property var group: ({})
    property string style: "list"
    property bool isEdit: false
    property BuyTodoPagerLogic logic: null

    // Long press, right click or the cell's more button: (position, window position).
    signal groupMenuRequested(int position, point windowPosition)

    readonly property bool isList: style === "list"
    readonly property bool selectMode: style === "toInventory"
    readonly property bool done: group.isDone === true
    readonly property int position: group.position !== undefined ? group.position : -1
    readonly property bool showMembers: isList && group.isMore === true && group.isOpen === true && !isEdit
    readonly property var members: group.members || []

    implicitHeight: isList ? listColumn.implicitHeight : cell.implicitHeight
    width: parent ? parent.width : 0

    // ---- style "list" ----
    Rectangle {
        anchors.fill: parent
        visible: root.isList
        color: root.done ? (Theme.isDark ? Qt.rgba(1, 1, 1, 0.08) : Qt.rgba(0, 0, 0, 0.12)) : "transparent"
    }
    Column {
        id: listColumn
        visible: root.isList
        width: root.width
        Item {
            id: head
            objectName: "foodRowHead"
            width: parent.width
            // In the drag list the row's height is fixed by the list.
            height: root.isEdit && root.height > 0 ? root.height : Math.max(56, headLine.implicitHeight + 16)
            BuyTodoPressArea {
                anchors.fill: parent
                exclude: [openButton]
                onTapped: if (root.logic) root.logic.groupTapped(root.position)
                onContextRequested: function(pos) { root.groupMenuRequested(root.position, pos) }
            }
            RowLayout {
                id: headLine
                x: 16
                width: parent.width - 16 - (root.isEdit ? 48 : 0)
                anchors.verticalCenter: parent.verticalCenter
                spacing: 8
                Text {
                    objectName: "foodRowName"
                    Layout.fillWidth: true
                    Layout.preferredWidth: 5
                    text: root.group.name || ""
                    textFormat: Text.PlainText
                    elide: Text.ElideRight
                    color: Theme.colors.onSurface
                    font.pixelSize: Theme.text.titleMedium
                }
                Text {
                    objectName: "foodRowAmount"
                    Layout.fillWidth: true
                    Layout.preferredWidth: 4
                    visible: text !== ""
                    text: root.group.amount || ""
                    textFormat: Text.PlainText
                    elide: Text.ElideRight
                    horizontalAlignment: Text.AlignRight
                    color: Qt.rgba(Theme.colors.onSurface.r, Theme.colors.onSurface.g, Theme.colors.onSurface.b, 0.38)
                    font.strikeout: root.done
                    font.pixelSize: Theme.text.titleMedium
                }
                Item {
                    Layout.preferredWidth: 48
                    Layout.preferredHeight: 40
                    visible: !root.isEdit
                    ToolButton {
                        id: openButton
                        objectName: "foodRowOpen"
                        ToolTip.visible: hovered
                        ToolTip.delay: 600
                        ToolTip.text: root.group.isOpen === true ? qsTrId("收起") : qsTrId("展开")
                        anchors.fill: parent
                        visible: root.group.isMore === true
                        contentItem: AppSymbolIcon {
                            symbol: root.group.isOpen === true ? 0xE5CE : 0xE5CF
                            color: Theme.colors.onSurfaceVariant
                        }
                        onClicked: if (root.logic) root.logic.groupOpenToggled(root.position)
                    }
                }
            }
        }
        Repeater {
            model: root.showMembers ? root.members : []
            delegate: Item {
                id: member
                required property var modelData
                objectName: "foodRowMember"
                width: listColumn.width
                height: 40
                readonly property color tone: Qt.rgba(Theme.colors.onSurface.r, Theme.colors.onSurface.g,
                                                      Theme.colors.onSurface.b, member.modelData.isDone ? 0.30 : 0.54)
                BuyTodoPressArea {
                    anchors.fill: parent
                    onTapped: if (root.logic) root.logic.memberTapped(member.modelData.key)
                    onContextRequested: if (root.logic) root.logic.editLine(member.modelData.key)
                }
                RowLayout {
                    x: 32
                    width: parent.width - 32 - 56
                    anchors.verticalCenter: parent.verticalCenter
                    Text {
                        objectName: "foodRowMemberLabel"
                        Layout.fillWidth: true
                        Layout.preferredWidth: 4
                        text: member.modelData.label
                        textFormat: Text.PlainText
                        elide: Text.ElideRight
                        color: member.tone
                        font.strikeout: member.modelData.isDone
                        font.pixelSize: Theme.text.titleSmall
                    }
                    Text {
                        Layout.fillWidth: true
                        Layout.preferredWidth: 3
                        visible: text !== ""
                        text: member.modelData.amount
                        textFormat: Text.PlainText
                        elide: Text.ElideRight
                        horizontalAlignment: Text.AlignRight
                        color: member.tone
                        font.strikeout: member.modelData.isDone
                        font.pixelSize: Theme.text.titleSmall
                    }
                }
            }
        }
    }

    // ---- styles "card" and "toInventory" ----
    Rectangle {
        id: cell
        objectName: "foodCell"
        visible: !root.isList
        x: 4
        y: 4
        width: root.width - 8
        implicitHeight: Math.max(48, cellLine.implicitHeight + 16) + 8
        height: root.height - 8
        radius: 6
        color: Theme.styleColor("buyTodoButtonBackground", root.done, Theme.revision)
        BuyTodoPressArea {
            anchors.fill: parent
            exclude: [moreButton, selectBox]
            onTapped: {
                if (!root.logic)
                    return
                if (root.selectMode)
                    root.logic.groupSelectToggled(root.position)
                else
                    root.logic.groupTapped(root.position)
            }
            onContextRequested: function(pos) { root.groupMenuRequested(root.position, pos) }
        }
        RowLayout {
            id: cellLine
            x: 8
            width: parent.width - 12
            anchors.verticalCenter: parent.verticalCenter
            spacing: 4
            CheckBox {
                id: selectBox
                objectName: "foodCellSelect"
                visible: root.selectMode
                checked: root.group.isSelect === true
                onToggled: if (root.logic) root.logic.groupSelectToggled(root.position)
            }
            FoodTextWidget {
                Layout.fillWidth: true
                name: root.group.name || ""
                amount: root.group.cardAmount || ""
                stock: root.style === "card" ? (root.group.pantryText || "") : ""
                done: root.done
                windowWidth: cellLine.width - 40
            }
            ToolButton {
                id: moreButton
                objectName: "foodCellMore"
                ToolTip.visible: hovered
                ToolTip.delay: 600
                ToolTip.text: qsTrId("更多")
                visible: !root.selectMode
                Layout.preferredWidth: 32
                opacity: root.done ? 0.5 : 1
                contentItem: AppSymbolIcon {
                    symbol: 0xE5D4
                    size: Theme.icon.size18
                    color: Theme.styleColor("buyTodoButtonIcon", root.done, Theme.revision)
                }
                onClicked: root.groupMenuRequested(root.position, mapToItem(null, width / 2, height / 2))
            }
        }
    }
}
