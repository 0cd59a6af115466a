import QtQuick
import QtQuick.Controls
import Savorlark

// The step text of the recipe editor: plain text with pictures on lines of their own, steps
// separated by "---" lines (the button beside it inserts one).
TextArea {
    id: area

    // Its stepsChanged (and stepsEdited here) tells the owner that the steps were edited.
    property alias editor: editor
    signal stepsEdited()

    wrapMode: TextEdit.Wrap
    textFormat: TextEdit.RichText
    font.pixelSize: Theme.text.bodyLarge
    color: Theme.colors.onSurface
    background: null
    // Tab and Shift+Tab move on, as from the editor's other inputs.
    Keys.priority: Keys.BeforeItem
    Keys.onTabPressed: (event) => { DesktopKeys.tabOn(area, true); event.accepted = true }
    Keys.onBacktabPressed: (event) => { DesktopKeys.tabOn(area, false); event.accepted = true }

    TextContextMenu {}

    StepDocumentEditor {
        id: editor
        textDocument: area.textDocument
        onStepsChanged: area.stepsEdited()
    }

    function insertSeparator() {
        const caret = editor.insertSeparator(area.selectionStart, area.selectionEnd)
        area.cursorPosition = caret
    }
}
