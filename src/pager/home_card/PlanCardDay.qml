import QtQuick
import QtQuick.Controls
import QtQuick.Layouts
import Savorlark

// One day of the plan card: a divider above every day but the first, the day's caption, and
// its meal-time heads with their recipes (names or small pictures) and its notes.
Item {
    id: root
    property string caption
    property var entries: []
    property bool isFirst: false
    property bool gridMode: false
    signal recipeClicked(var recipe, var head)
    signal recipeContext(var recipe, point windowPosition)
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
                                    width: root.gridMode ? 72 : parent.width
                                    height: root.gridMode ? 72 + 20 : nameLabel.implicitHeight + 4
                                    Rectangle {
                                        visible: root.gridMode && recipeItem.modelData.cover.length === 0
                                        width: 72
                                        height: 72
                                        radius: 10
                                        color: Theme.styles.imageClick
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
                                        y: root.gridMode ? 74 : 0
                                        width: parent.width
                                        text: recipeItem.modelData.name
                                        textFormat: Text.PlainText
                                        elide: Text.ElideRight
                                        maximumLineCount: 1
                                        font.pixelSize: root.gridMode ? Theme.text.labelMedium : Theme.text.titleMedium
                                        color: Theme.colors.onSurface
                                    }
                                    TapHandler { onTapped: root.recipeClicked(recipeItem.modelData, entryLoader.modelData) }
                                    LongSecondaryGestureDetector {
                                        anchors.fill: parent
                                        onContextRequested: function(pos) { root.recipeContext(recipeItem.modelData, pos) }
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
