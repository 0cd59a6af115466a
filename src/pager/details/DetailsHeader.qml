import QtQuick
import Savorlark

// The top of the recipe: the cover bar (full-bleed on narrow windows), the title block with
// the name and the tag line, and the description.
Column {
    id: root
    required property DetailsLogic logic
    property LinkTermSet termSet
    // What this column shows: the cover, the title block, the description.
    property bool showCover: true
    property bool showTitle: true
    property bool showDescription: true
    property var titlePadding: m.mobilePadding
    property var descriptionPadding: m.mobilePadding
    // The wide layout's right column: the cover lines up with the step pictures under it, clear
    // of the column's scroll bar. None: full width, or the narrow margin.
    property var coverPadding: null
    readonly property var m: logic.metrics

    Item {
        objectName: "coverBar"
        visible: root.showCover
        width: root.width
        // Sizes follow what is shown, never the item's visibility: a page under another one is
        // invisible, and collapsing it would lose its scroll positions.
        height: !root.showCover ? 0 : root.logic.cover === "" ? root.m.coverEmptyHeight
                                                       : cover.height + (cover.margin * 2)
        DetailsPicture {
            id: cover
            objectName: "coverPicture"
            readonly property real margin: root.m.coverFullBleed || !root.m.narrow ? 0 : root.m.basePaddingH
            visible: root.logic.cover !== ""
            x: root.coverPadding ? root.coverPadding.left : margin
            y: margin
            width: root.coverPadding ? root.width - root.coverPadding.left - root.coverPadding.right : root.width - 2 * margin
            height: root.logic.cover !== "" ? width * (root.m.coverFullBleed ? 0.96 : 0.618) : 0
            radius: root.m.coverFullBleed ? 0 : 14
            source: root.logic.cover
            opens: !root.logic.isCookFile
            onTapped: root.logic.imageOnclick()
        }
    }

    Column {
        objectName: "titleBlock"
        visible: root.showTitle && root.logic.hasTitleBlock
        width: root.width
        topPadding: root.titlePadding.top
        leftPadding: root.titlePadding.left
        rightPadding: root.titlePadding.right
        spacing: 4
        Text {
            id: title
            objectName: "recipeTitle"
            readonly property real fullSize: root.m.titleSize * Theme.textScale
            visible: root.logic.name !== ""
            width: parent.width - parent.leftPadding - parent.rightPadding
            text: root.logic.name
            textFormat: Text.PlainText
            wrapMode: Text.Wrap
            color: Theme.colors.onSurface
            font.family: "Noto Sans CJK SC"
            font.weight: 600
            // A word longer than the line (a long compound name at a large text size) makes the
            // title smaller rather than break in the middle of the word; never below a third of its size.
            font.pixelSize: longestWord.advanceWidth > width && width > 0
                            ? Math.max(fullSize / 3, Math.floor(fullSize * width * 0.95 / longestWord.advanceWidth))
                            : fullSize
            TextMetrics {
                id: longestWord
                font.family: title.font.family
                font.weight: title.font.weight
                font.pixelSize: title.fullSize
                // Lines may break anywhere in Chinese, Japanese and Korean text: only runs of
                // other letters count as words.
                text: title.text.split(/[\s\u2e80-\u9fff\uac00-\ud7af\uf900-\ufaff\uff00-\uffef]+/)
                                .reduce((a, b) => b.length > a.length ? b : a, "")
            }
        }
        Row {
            visible: root.logic.tagLine !== ""
            spacing: 4
            AssetIcon {
                anchors.verticalCenter: parent.verticalCenter
                name: "label"
                size: Theme.text.labelLarge
                color: Qt.rgba(Theme.colors.onSurface.r, Theme.colors.onSurface.g, Theme.colors.onSurface.b, 0.3)
            }
            Text {
                objectName: "tagLine"
                text: root.logic.tagLine
                textFormat: Text.PlainText
                font.pixelSize: Theme.text.labelLarge
                color: Qt.rgba(Theme.colors.onSurface.r, Theme.colors.onSurface.g, Theme.colors.onSurface.b, 0.45)
            }
        }
    }

    Item {
        visible: root.showDescription && root.logic.description !== ""
        width: root.width
        height: root.showDescription && root.logic.description !== "" ? description.implicitHeight + root.descriptionPadding.top : 0
        LinkedRecipeText {
            id: description
            objectName: "description"
            x: root.descriptionPadding.left
            y: root.descriptionPadding.top
            width: root.width - root.descriptionPadding.left - root.descriptionPadding.right
            sourceText: root.logic.description
            termSet: root.termSet
            font.pixelSize: root.m.bodySize * Theme.textScale
        }
    }
}
