import QtQuick
import Savorlark

// One step of the detail page's list: its text (led by its number) and picture, the picture
// beside the text or below it as the page placed it.
Item {
    id: step
    objectName: "stepRow"
    required property int index
    required property int stepIndex
    required property string label
    required property string text
    required property string picture
    required property string content
    required property bool embed
    required property bool isNull
    property ListView view
    readonly property bool hasText: content !== "image"
    readonly property bool hasPicture: content !== "text"
    readonly property bool sideBySide: content === "imageAndText" && embed
    readonly property real innerWidth: Math.max(0, width - view.sectionPadding.left - view.sectionPadding.right)
    width: view.width
    visible: !isNull
    height: isNull ? 0 : (sideBySide ? Math.max(stepText.y + stepText.height, stepPicture.y + stepPicture.height)
                                     : (hasPicture ? stepPicture.y + stepPicture.height : stepText.y + stepText.height))
    Component.onCompleted: DesktopKeys.keepViewOrder(step)

    LinkedRecipeText {
        id: stepText
        objectName: "stepText"
        visible: step.hasText
        x: step.view.sectionPadding.left
        y: 16
        width: step.sideBySide ? step.innerWidth / 2 : step.innerWidth
        leadingText: step.label
        sourceText: step.text
        termSet: step.view.termSet
        font.pixelSize: step.view.bodySize
        color: step.view.textColor
        height: step.hasText ? implicitHeight : 0
    }
    DetailsPicture {
        id: stepPicture
        objectName: "stepPicture"
        visible: step.hasPicture
        x: step.view.sectionPadding.left + (step.sideBySide ? step.innerWidth / 2 + 8 : 0)
        y: step.sideBySide ? 16 : (step.hasText ? stepText.y + stepText.height + 4 : 4)
        width: step.sideBySide ? step.innerWidth / 2 - 8 : step.innerWidth
        // One that cannot be read keeps a small box for its glyph, not a blank full one.
        height: step.hasPicture ? width * 0.75 : 0
        radius: 12
        ground: step.view.pictureGround
        source: step.picture
        opens: !step.view.logic.isCookFile
        onTapped: step.view.logic.openStepPicture(step.stepIndex)
    }
}
