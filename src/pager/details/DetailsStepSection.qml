import QtQuick
import QtQuick.Controls
import Savorlark

// The step list: the heading, then each step's text (led by its number) and picture, the
// picture beside the text or below it as the page placed it. While the pictures are being
// placed a wheel stands in; a failed placement offers "重试".
Column {
    id: root
    required property DetailsLogic logic
    property LinkTermSet termSet
    readonly property var m: logic.metrics
    readonly property real bodySize: m.bodySize * Theme.textScale
    // Read once for all steps: a read of the theme's table makes a script object of it.
    readonly property color textColor: Theme.colors.onSurface
    readonly property color pictureGround: Theme.styles.surface2

    DetailsSectionHeading {
        text: qsTrId("步骤")
        textSize: root.m.subHeadSize
    }

    Item {
        visible: root.logic.stepPagerState === 0 && root.logic.stepModel.count === 0
        width: 200
        // Sizes follow what is shown, never visibility, which a page under another loses.
        height: root.logic.stepPagerState === 0 && root.logic.stepModel.count === 0 ? 200 : 0
        BusyIndicator { anchors.centerIn: parent; running: parent.visible; width: 32; height: 32 }
    }
    MyErrorWidget {
        visible: root.logic.stepPagerState === 2
        width: root.width
        height: root.logic.stepPagerState === 2 ? implicitHeight : 0
        message: qsTrId("加载错误")
        buttons: [{ text: qsTrId("重试"), onTap: function() { root.logic.loadStepImageTypeData() } }]
    }

    Repeater {
        model: root.logic.stepPagerState === 2 ? null : root.logic.stepModel
        delegate: Item {
            id: step
            objectName: "stepRow"
            required property int stepIndex
            required property string label
            required property string text
            required property string picture
            required property bool pictureBroken
            required property string content
            required property bool embed
            required property bool isNull
            readonly property bool hasText: content !== "image"
            readonly property bool hasPicture: content !== "text"
            readonly property bool sideBySide: content === "imageAndText" && embed
            width: root.width
            visible: !isNull
            implicitHeight: isNull ? 0 : (sideBySide ? Math.max(stepText.y + stepText.height, stepPicture.y + stepPicture.height)
                                                     : (hasPicture ? stepPicture.y + stepPicture.height : stepText.y + stepText.height))

            LinkedRecipeText {
                id: stepText
                objectName: "stepText"
                visible: step.hasText
                y: 16
                width: step.sideBySide ? step.width / 2 : step.width
                leadingText: step.label
                sourceText: step.text
                termSet: root.termSet
                font.pixelSize: root.bodySize
                color: root.textColor
                height: step.hasText ? implicitHeight : 0
            }
            DetailsPicture {
                id: stepPicture
                objectName: "stepPicture"
                visible: step.hasPicture
                x: step.sideBySide ? step.width / 2 + 8 : 0
                y: step.sideBySide ? 16 : (step.hasText ? stepText.y + stepText.height + 4 : 4)
                width: step.sideBySide ? step.width / 2 - 8 : step.width
                height: step.hasPicture ? width * 0.75 : 0
                radius: 12
                ground: root.pictureGround
                source: step.picture
                opens: !root.logic.isCookFile
                onTapped: root.logic.openStepPicture(step.stepIndex)
            }
        }
    }
}
