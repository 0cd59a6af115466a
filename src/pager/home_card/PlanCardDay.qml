import QtQuick
import QtQuick.Controls
import QtQuick.Layouts
import Savorlark

// One day of the plan card: a divider above every day but the first, the day's caption, and
// its meal-time heads with their recipes (names or small pictures) and its notes.
Item {
    id: root
    objectName: "planCardDay"
    property string caption
    property var entries: []
    property bool isFirst: false
    property bool gridMode: false
    signal recipeClicked(var recipe, var head)
    signal recipeContext(var recipe, point windowPosition)
    // The remove button of an entry whose recipe was deleted since it was planned; the button
    // is handed on so that its keyboard focus can go on to the next control.
    signal recipeRemoved(var recipe, Item button)
    signal noteClicked(var note)
    signal noteContext(var note, point windowPosition)
    signal pictureClicked(var images, int index)
    width: parent ? parent.width : 0
    implicitHeight: column.implicitHeight + 8

    Column {
        id: column
        width: root.width
        spacing: 6
        CommonDivider {
            visible: !root.isFirst
            width: parent.width
            height: 1
            indent: 16
            endIndent: 16
        }
        Label {
            objectName: "planDayCaption"
            x: 16
            topPadding: 6
            text: root.caption
            textFormat: Text.PlainText
            font.pixelSize: Theme.text.titleSmall
            color: Theme.colors.onSurfaceVariant
        }
        Repeater {
            model: root.entries
            delegate: Loader {
                id: entryLoader
                required property var modelData
                x: 16
                width: root.width - 32
                sourceComponent: modelData.type === "head" ? headComponent : noteComponent

                Component {
                    id: headComponent
                    GridLayout {
                        width: entryLoader.width
                        columns: root.gridMode ? 1 : 2
                        columnSpacing: 12
                        Label {
                            Layout.alignment: Qt.AlignTop
                            text: entryLoader.modelData.mealTimeName
                            textFormat: Text.PlainText
                            font.pixelSize: Theme.text.labelLarge
                            color: Theme.colors.primary
                        }
                        Flow {
                            Layout.fillWidth: true
                            spacing: root.gridMode ? 8 : 0
                            Repeater {
                                model: entryLoader.modelData.recipes
                                delegate: Item {
                                    id: recipeItem
                                    required property var modelData
                                    readonly property bool gone: modelData.gone === true
                                    width: root.gridMode ? 72 : parent.width
                                    height: root.gridMode ? 72 + 20 : Math.max(nameLabel.implicitHeight + 4, gone ? removeButton.height : 0)
                                    Rectangle {
                                        visible: root.gridMode && recipeItem.modelData.cover.length === 0
                                        width: 72
                                        height: 72
                                        radius: 10
                                        color: Theme.styles.imageClick
                                        // A recipe deleted since it was planned says so on its tile.
                                        Label {
                                            objectName: "planRecipeGoneTile"
                                            visible: recipeItem.gone
                                            anchors.fill: parent
                                            anchors.margins: 4
                                            horizontalAlignment: Text.AlignHCenter
                                            verticalAlignment: Text.AlignVCenter
                                            text: qsTrId("菜谱已删除")
                                            textFormat: Text.PlainText
                                            wrapMode: Text.Wrap
                                            elide: Text.ElideRight
                                            font.pixelSize: Theme.text.labelSmall
                                            color: Theme.colors.onSurfaceVariant
                                        }
                                    }
                                    MyImageWidget {
                                        visible: root.gridMode && recipeItem.modelData.cover.length > 0
                                        width: 72
                                        height: 72
                                        info: visible ? ImageInfos.userImage(recipeItem.modelData.cover, 72, 72, 10) : undefined
                                    }
                                    Label {
                                        id: nameLabel
                                        objectName: "planRecipeName"
                                        y: root.gridMode ? 74 : (parent.height - implicitHeight) / 2
                                        width: root.gridMode || !recipeItem.gone ? parent.width
                                               : Math.min(implicitWidth, parent.width - removeButton.width - 8)
                                        text: recipeItem.modelData.name
                                        textFormat: Text.PlainText
                                        elide: Text.ElideRight
                                        maximumLineCount: 1
                                        font.pixelSize: root.gridMode ? Theme.text.labelMedium : Theme.text.titleMedium
                                        font.strikeout: recipeItem.gone
                                        color: recipeItem.gone ? Theme.colors.onSurfaceVariant : Theme.colors.onSurface
                                    }
                                    Label {
                                        objectName: "planRecipeGone"
                                        visible: recipeItem.gone && !root.gridMode
                                        x: nameLabel.width + 8
                                        anchors.verticalCenter: nameLabel.verticalCenter
                                        width: Math.max(0, parent.width - x - removeButton.width - 4)
                                        text: qsTrId("菜谱已删除")
                                        textFormat: Text.PlainText
                                        elide: Text.ElideRight
                                        font.pixelSize: Theme.text.labelMedium
                                        color: Theme.colors.onSurfaceVariant
                                    }
                                    TapHandler { onTapped: root.recipeClicked(recipeItem.modelData, entryLoader.modelData) }
                                    LongSecondaryGestureDetector {
                                        anchors.fill: parent
                                        onContextRequested: function(pos) { root.recipeContext(recipeItem.modelData, pos) }
                                    }
                                    ToolButton {
                                        id: removeButton
                                        objectName: "planRecipeRemove"
                                        visible: recipeItem.gone
                                        // At the row's end, or the tile's corner.
                                        x: parent.width - width + (root.gridMode ? 6 : 0)
                                        y: root.gridMode ? -6 : (parent.height - height) / 2
                                        width: root.gridMode ? 28 : 36
                                        height: width
                                        padding: 4
                                        ToolTip.visible: hovered
                                        ToolTip.delay: 600
                                        ToolTip.text: qsTrId("从计划移除")
                                        onClicked: root.recipeRemoved(recipeItem.modelData, removeButton)
                                        contentItem: AppSymbolIcon {
                                            symbol: 0xE872
                                            color: Theme.colors.onSurfaceVariant
                                        }
                                    }
                                }
                            }
                        }
                    }
                }
                Component {
                    id: noteComponent
                    Column {
                        width: entryLoader.width
                        spacing: 4
                        Label {
                            objectName: "planNote"
                            visible: entryLoader.modelData.note.length > 0
                            width: parent.width
                            text: "✎ " + entryLoader.modelData.note
                            textFormat: Text.PlainText
                            wrapMode: Text.Wrap
                            maximumLineCount: 2
                            elide: Text.ElideRight
                            lineHeight: 1.15
                            font.pixelSize: Theme.text.titleMedium
                            color: Theme.colors.onSurfaceVariant
                            TapHandler { onTapped: root.noteClicked(entryLoader.modelData) }
                            LongSecondaryGestureDetector {
                                anchors.fill: parent
                                onContextRequested: function(pos) { root.noteContext(entryLoader.modelData, pos) }
                            }
                        }
                        Row {
                            visible: entryLoader.modelData.images.length > 0
                            height: 50
                            spacing: 4
                            Repeater {
                                model: entryLoader.modelData.images
                                delegate: MyImageWidget {
                                    required property string modelData
                                    required property int index
                                    width: 48
                                    height: 48
                                    info: ImageInfos.userImage(modelData, 48, 48, 10)
                                    TapHandler { onTapped: root.pictureClicked(entryLoader.modelData.images, index) }
                                }
                            }
                        }
                    }
                }
            }
        }
    }
}
