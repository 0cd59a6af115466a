import QtQuick
import QtQuick.Controls
import QtQuick.Layouts
import Savorlark

// The record and remark editor: a text area above a 3-column grid of up to nine pictures that
// can be added, opened, reordered by a long-press drag and deleted by dropping them on the bar.
// finished(text, images) on the action button; back() when left without it.
Page {
    id: page

    property alias logic: logic
    property string pageTitle
    property string hintText
    property real safeTopInset: 0
    // Pushed on the navigator: the route completes with {text, images} on the action and
    // with null on back. The initial content is read once.
    property bool asRoute: false
    property string actionText
    property bool deletesWhenEmpty: false
    property string initialText
    property var initialImages: []

    signal finished(string text, var images)
    signal back()
    signal openGallery(var images, int index)
    onOpenGallery: function(images, index) {
        Navigator.openPage(Qt.resolvedUrl("../../pager/gallery/GalleryPager.qml"), { images: images, index: index })
    }

    EditGraphicLogic {
        id: logic
        picker: ImagePicker
    }

    Component.onCompleted: {
        if (asRoute) {
            logic.actionText = actionText
            logic.deletesWhenEmpty = deletesWhenEmpty
            logic.images = initialImages
            logic.text = initialText
        }
        // An empty editor is ready to type into. Set once: a binding on the text would take
        // the focus away at the first key typed into a note that had text.
        if (logic.text.length === 0)
            textArea.focus = true
    }
    onFinished: (text, images) => { if (asRoute) Navigator.pop({ "text": text, "images": images }) }
    onBack: if (asRoute) Navigator.pop(null)

    header: ToolBar {
        RowLayout {
            anchors.fill: parent
            ToolButton {
                objectName: "backButton"
                text: "‹"
                onClicked: page.back()
            }
            Label {
                Layout.fillWidth: true
                text: page.pageTitle
                textFormat: Text.PlainText
                elide: Text.ElideRight
            }
            ToolButton {
                objectName: "actionButton"
                text: logic.buttonText
                onClicked: page.finished(logic.text, logic.images)
            }
        }
    }

    ColumnLayout {
        anchors.fill: parent
        spacing: 0

        ScrollView {
            Layout.fillWidth: true
            Layout.leftMargin: 16
            Layout.rightMargin: 16
            Layout.bottomMargin: 16
            Layout.preferredHeight: Math.max(120, Math.min(300, textArea.implicitHeight))

            AppTextArea {
                id: textArea
                objectName: "noteText"
                text: logic.text
                placeholderText: page.hintText
                wrapMode: TextEdit.Wrap
                textFormat: TextEdit.PlainText
                font.pixelSize: 17 * Theme.textScale
                color: Theme.colors.onSurface
                background: null
                onTextChanged: logic.text = text
            }
        }

        Rectangle {
            Layout.fillWidth: true
            Layout.leftMargin: 16
            Layout.rightMargin: 16
            Layout.preferredHeight: 0.5
            color: Theme.colors.outlineVariant
        }
        Label {
            Layout.leftMargin: 16
            Layout.topMargin: 6
            text: qsTrId("长按图片可拖动排序或删除")
            font.pixelSize: Theme.text.bodySmall
            color: Theme.colors.onSurfaceVariant
        }

        GridView {
            id: grid
            objectName: "pictureGrid"
            readonly property real side: logic.cellSize(page.width)
            Layout.fillWidth: true
            Layout.fillHeight: true
            Layout.leftMargin: 16
            Layout.rightMargin: 16
            Layout.topMargin: 6
            Layout.maximumWidth: logic.gridWidth(page.width)
            cellWidth: side + 6
            cellHeight: side + 6
            clip: true
            interactive: !logic.dragging
            model: logic.canAdd ? logic.images.length + 1 : logic.images.length

            delegate: Item {
                id: cell
                required property int index
                readonly property bool isAdd: cell.index >= logic.images.length
                width: grid.side
                height: grid.side

                Button {
                    objectName: "addPicture"
                    ToolTip.visible: hovered
                    ToolTip.delay: 600
                    ToolTip.text: qsTrId("插入图片")
                    visible: cell.isAdd
                    anchors.fill: parent
                    palette.button: Theme.styles.foodGroupColor
                    onClicked: logic.addImage()
                    contentItem: Item {
                        AppSymbolIcon {
                            anchors.centerIn: parent
                            symbol: 0xE145
                            size: 24
                            color: Theme.styles.baseOnClickBackground
                        }
                    }
                }

                Image {
                    id: picture
                    visible: !cell.isAdd
                    width: grid.side
                    height: grid.side
                    asynchronous: true
                    fillMode: Image.PreserveAspectCrop
                    sourceSize: Qt.size(Math.ceil(grid.side), Math.ceil(grid.side))
                    source: cell.isAdd ? "" : PictureRefs.url(logic.images[cell.index])
                    clip: true
                    Drag.active: press.drag.active

                    MouseArea {
                        id: press
                        anchors.fill: parent
                        enabled: !cell.isAdd
                        drag.target: undefined
                        onClicked: page.openGallery(logic.images, cell.index)
                        onPressAndHold: {
                            drag.target = picture
                            picture.z = 10
                            logic.dragStart()
                        }
                        onPositionChanged: {
                            if (drag.target)
                                logic.dragMove(picture.mapToItem(null, 0, 0).y, page.safeTopInset)
                        }
                        onReleased: {
                            if (!drag.target)
                                return
                            const centre = picture.mapToItem(grid.contentItem, grid.side / 2, grid.side / 2)
                            const target = grid.indexAt(centre.x, centre.y)
                            drag.target = undefined
                            picture.x = 0
                            picture.y = 0
                            picture.z = 0
                            if (!logic.dragEnd(cell.index) && target >= 0 && target < logic.images.length)
                                logic.moveImage(cell.index, target)
                        }
                    }
                }
            }
        }
    }

    // The delete bar, over the top of the page while a picture is dragged.
    Rectangle {
        objectName: "deleteBar"
        visible: logic.dragging
        x: 16
        y: page.safeTopInset + 16
        width: page.width - 32
        z: 20
        height: 72
        radius: 8
        color: logic.armed ? "#e53935" : "#ef9a9a"  // red 600 / red 200

        Label {
            anchors.centerIn: parent
            text: logic.armed ? "🗑" : "🗑"
            color: "white"
            font.pixelSize: Theme.icon.size24
        }
    }
}
