import QtQuick
import QtQuick.Controls
import Savorlark

// The recipe's tag names under a card or row, two spaces apart; nothing when none has a name.
Label {
    property var tagNames: []
    // A row that has the line already (RecipeRowBase.tagBottomText) sets it instead.
    property string joined: RecipeRows.tagBottomText(tagNames ? tagNames : [])

    visible: joined.length > 0
    text: joined
    textFormat: Text.PlainText
    wrapMode: Text.Wrap
    maximumLineCount: 2
    elide: Text.ElideRight
    font.pixelSize: Theme.text.labelMedium
    color: Theme.colors.onSurface
}
