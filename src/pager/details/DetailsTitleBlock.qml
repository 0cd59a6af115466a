import QtQuick
import Savorlark

// The title block of the detail page: the recipe's name and its tag line.
Column {
    id: root
    objectName: "titleBlock"
    required property DetailsLogic logic
    property var insets: m.mobilePadding
    readonly property var m: logic.metrics
    visible: root.logic.hasTitleBlock
    // In a list nothing collapses a hidden row.
    height: visible ? implicitHeight : 0
    topPadding: root.insets.top
    leftPadding: root.insets.left
    rightPadding: root.insets.right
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
