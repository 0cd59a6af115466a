import QtQuick
import QtQuick.Controls
import Savorlark

// A recipe row of list layouts: cover, name and either the tag chips or a time line, in one
// of the six RecipeRows.ShowType layouts. The row is the holder's own (holderRow) or a recipe
// holder row map (info: recipeId, recipeNameShow, coverUri, isStarred, todoTime, lastCheckTime,
// tagNames); either is read in C++ (RecipeRowBase), so a row handed on makes no script values.
RecipeRowBase {
    id: rowRoot

    property int showType: RecipeRows.UpdateTime
    property real imageWidth: 120
    property real imageHeight: 80
    property Component leading: null
    property Component trailing: null
    // True: the ripple is drawn on the surface below; false: the row brings its own.
    property bool noMaterial: false
    // tagSelect only: the recipe already carries the tag being edited.
    property bool hasTag: false
    // The cover is a picture of an opened recipe file.
    property bool isRecipeFile: false

    signal clicked()
    signal longClicked(point windowPos)

    readonly property bool chipLayout: showType === RecipeRows.Tag || showType === RecipeRows.CenterTag
                                       || showType === RecipeRows.TagSelect

    implicitWidth: 360
    implicitHeight: layout.item ? layout.item.implicitHeight : 0

    // The parts every layout shares; an inline component does not see this file's ids, so
    // each is handed the row it belongs to.
    component Cover: Item {
        id: cover
        property Item row
        width: row.imageWidth
        height: row.imageHeight
        // Under the picture too: a cover still loading or that cannot be read shows on the
        // tile, as the grid's cards show it, not on the page's ground.
        Rectangle {
            objectName: "coverPlaceholder"
            anchors.fill: parent
            radius: 12
            color: Theme.styles.imageClick
        }
        MyImageWidget {
            objectName: "rowCover"
            anchors.fill: parent
            visible: cover.row.coverUri.length > 0
            info: cover.row.coverUri.length === 0 ? undefined
                  : cover.row.isRecipeFile ? ImageInfos.cbImage(cover.row.coverUri, cover.width, cover.height, 12)
                                           : ImageInfos.userImage(cover.row.coverUri, cover.width, cover.height, 12)
        }
        RecipeStarBadge {
            anchors.top: parent.top
            anchors.right: parent.right
            anchors.margins: 6
            recipeId: cover.row.recipeId
            isStarred: cover.row.starred
        }
    }
    component Name: Label {
        property Item row
        text: row.nameShow
        textFormat: Text.PlainText
        elide: Text.ElideRight
        wrapMode: Text.Wrap
        maximumLineCount: 1
        font.pixelSize: Theme.text.titleMedium
        color: Theme.colors.onSurface
    }
    component Chips: Flow {
        id: chips
        property Item row
        spacing: 8
        Repeater {
            model: chips.row.tagNames
            delegate: TagChip {
                required property string modelData
                name: modelData
                onClicked: chips.row.clicked()
            }
        }
    }

    Rectangle {
        anchors.fill: parent
        visible: !rowRoot.noMaterial
        color: tap.pressed ? Qt.rgba(Theme.colors.onSurface.r, Theme.colors.onSurface.g, Theme.colors.onSurface.b, 0.08)
                           : "transparent"
    }
    TapHandler {
        id: tap
        onTapped: rowRoot.clicked()
    }
    LongSecondaryGestureDetector {
        anchors.fill: parent
        onContextRequested: (pos) => rowRoot.longClicked(pos)
    }

    Loader {
        id: layout
        width: rowRoot.width
        sourceComponent: rowRoot.showType === RecipeRows.TagSelect ? tagSelectLayout
                         : rowRoot.chipLayout ? tagLayout : timeLayout
    }

    Component {
        id: tagSelectLayout
        Column {
            width: rowRoot.width
            Item {
                width: parent.width
                height: rowRoot.imageHeight + 16
                Cover {
                    row: rowRoot
                    x: 8
                    y: 8
                }
                Name {
                    row: rowRoot
                    x: rowRoot.imageWidth + 16
                    width: parent.width - x - 8 - mark.width - 8
                    anchors.verticalCenter: parent.verticalCenter
                }
                AssetIcon {
                    id: mark
                    objectName: "tagMark"
                    anchors.right: parent.right
                    anchors.rightMargin: 8
                    anchors.verticalCenter: parent.verticalCenter
                    size: 24
                    name: rowRoot.hasTag ? "remove_circle" : "add"
                    color: rowRoot.hasTag ? Theme.colors.error : Theme.colors.onSurface
                }
            }
            Chips {
                row: rowRoot
                x: 8
                width: parent.width - 16
                bottomPadding: 8
            }
            Rectangle {
                width: parent.width
                height: 0.5
                color: Theme.colors.outlineVariant
            }
        }
    }

    Component {
        id: tagLayout
        Item {
            width: rowRoot.width
            implicitHeight: Math.max(cover.height + 20, text.implicitHeight)
            Cover {
                row: rowRoot
                id: cover
                x: 16
                y: rowRoot.showType === RecipeRows.CenterTag ? (parent.height - height) / 2 : 12
            }
            Column {
                id: text
                x: 16 + rowRoot.imageWidth + 12
                width: parent.width - x - 12
                y: rowRoot.showType === RecipeRows.CenterTag ? (parent.height - implicitHeight) / 2 : 0
                topPadding: 8
                bottomPadding: 8
                spacing: 4
                Name {
                    row: rowRoot
                    width: parent.width
                }
                Chips {
                    row: rowRoot
                    width: parent.width
                }
            }
        }
    }

    Component {
        id: timeLayout
        Item {
            width: rowRoot.width
            implicitHeight: Math.max(rowRoot.imageHeight, text.implicitHeight) + 16
            Row {
                id: row
                x: 16
                y: 8
                spacing: 0
                Loader {
                    active: rowRoot.leading !== null
                    sourceComponent: rowRoot.leading
                    anchors.verticalCenter: parent.verticalCenter
                }
                Cover {
                    row: rowRoot
                }
            }
            Column {
                id: text
                x: row.x + row.width + 12
                width: parent.width - x - (trail.item ? trail.width : 0) - 8
                anchors.verticalCenter: parent.verticalCenter
                Name {
                    row: rowRoot
                    objectName: "rowName"
                    width: parent.width
                    maximumLineCount: rowRoot.showType === RecipeRows.TagAndUpdate ? 1 : 2
                }
                Item {
                    width: 1
                    height: 6
                }
                RecipeGridTagBottom {
                    width: parent.width
                    visible: rowRoot.showType === RecipeRows.TagAndUpdate && joined.length > 0
                    joined: rowRoot.tagBottomText
                }
                Label {
                    objectName: "rowTime"
                    width: parent.width
                    topPadding: 2
                    text: {
                        RecipeRows.clock  // moves on while shown
                        rowRoot.recipeId  // and with the row
                        return rowRoot.timeLine(rowRoot.showType)
                    }
                    textFormat: Text.PlainText
                    elide: Text.ElideRight
                    maximumLineCount: 1
                    font.pixelSize: Theme.text.labelSmall
                    color: Theme.styles.black38
                }
            }
            Loader {
                id: trail
                anchors.right: parent.right
                anchors.verticalCenter: parent.verticalCenter
                active: rowRoot.trailing !== null
                sourceComponent: rowRoot.trailing
            }
        }
    }
}
