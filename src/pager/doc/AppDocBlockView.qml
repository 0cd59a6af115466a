import QtQuick
import QtQuick.Layouts
import Savorlark

// One block of a guide page: a heading, a paragraph, a list item, a picture, code, a
// table or a rule. Inline text is the guide parser's own rich text (escaped, links).
Item {
    id: root
    required property var modelData
    required property int index
    property AppDocLogic logic
    readonly property string kind: modelData.kind
    readonly property bool isText: kind !== "image" && kind !== "rule"

    implicitHeight: kind === "image" ? picture.height + 8
                  : kind === "rule" ? 17
                  : body.implicitHeight + (kind === "heading" ? (modelData.level <= 2 ? 20 : 12) : 10)

    function textSize() {
        if (kind === "heading") {
            if (modelData.level <= 2) return Theme.text.headlineMedium
            if (modelData.level === 3) return Theme.text.titleLarge
            return Theme.text.titleMedium
        }
        if (kind === "paragraph" || kind === "table") return Theme.text.bodyLarge
        return Theme.text.bodyMedium
    }

    Rectangle {
        visible: root.modelData.quoted
        x: 0
        width: 3
        height: body.height
        y: body.y
        color: Theme.colors.outlineVariant
    }
    Rectangle {
        visible: root.kind === "code"
        anchors.fill: body
        anchors.margins: -6
        radius: 6
        color: Theme.colors.surfaceContainerHighest
    }

    RowLayout {
        id: body
        visible: root.isText
        y: root.kind === "heading" ? (root.modelData.level <= 2 ? 14 : 8) : 4
        x: (root.modelData.quoted ? 12 : 0) + (root.kind === "listItem" ? (root.modelData.level - 1) * 20 : 0)
           + (root.kind === "code" ? 6 : 0)
        width: root.width - x - (root.kind === "code" ? 6 : 0)
        spacing: 6
        Text {
            visible: root.kind === "listItem"
            Layout.alignment: Qt.AlignTop
            Layout.minimumWidth: 16
            text: root.modelData.marker
            textFormat: Text.PlainText
            color: Theme.colors.onSurface
            font.pixelSize: Theme.text.bodyMedium
        }
        Text {
            id: label
            objectName: "docBlockText"
            Layout.fillWidth: true
            text: root.kind === "code" ? root.modelData.plain : root.modelData.html
            textFormat: root.kind === "code" ? Text.PlainText : Text.RichText
            wrapMode: root.kind === "code" ? Text.WrapAnywhere : Text.Wrap
            color: Theme.colors.onSurface
            linkColor: Theme.colors.primary
            font.pixelSize: root.textSize()
            font.weight: root.kind === "heading" && root.modelData.level >= 3 ? 600 : 400
            font.family: root.kind === "code" ? "monospace" : Qt.application.font.family
            lineHeight: root.kind === "heading" ? 1.0 : 1.2
            onLinkActivated: link => root.logic.openLink(link)
            HoverHandler {
                enabled: label.hoveredLink !== ""
                cursorShape: Qt.PointingHandCursor
            }
        }
    }

    CommonDivider {
        visible: root.kind === "rule"
        anchors.verticalCenter: parent.verticalCenter
        width: parent.width
        height: 1
    }

    Image {
        id: picture
        objectName: "docPicture"
        visible: root.kind === "image"
        source: root.kind === "image" ? root.modelData.url : ""
        asynchronous: true
        fillMode: Image.PreserveAspectFit
        // An alt text with a number gives the width; otherwise the picture's own size,
        // never wider than the page.
        width: root.modelData.width > 0 ? Math.min(root.modelData.width, root.width)
                                        : Math.min(implicitWidth, root.width)
        height: implicitWidth > 0 ? width * implicitHeight / implicitWidth : 0
        TapHandler {
            onTapped: root.logic.openPicture(root.modelData.source)
        }
        HoverHandler { cursorShape: Qt.PointingHandCursor }
    }
}
