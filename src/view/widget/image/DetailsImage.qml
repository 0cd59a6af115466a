import QtQuick
import QtQuick.Controls
import QtQuick.Shapes
import Savorlark

// The picture slot of the recipe editor: the cover at the top of the page or a step's picture.
// Empty, it invites a pick; filled, it shows the picture with an edit button that replaces or
// deletes it. The owner binds `reference` and saves on referenceEdited.
Item {
    id: slot

    property alias logic: logic
    property alias reference: logic.reference
    property alias isStep: logic.isStep
    property alias hasRecord: logic.hasRecord
    property real safeTopInset: 0

    signal referenceEdited(var reference)

    DetailsImageLogic {
        id: logic
        picker: ImagePicker
        onReferenceEdited: (value) => slot.referenceEdited(value)
    }

    // 0 cover with picture, 1 cover without, 2 step with, 3 step without.
    readonly property int state: logic.state
    readonly property bool filled: state === 0 || state === 2
    readonly property real marginLeft: isStep ? 64 : 24
    readonly property real marginTop: state === 1 ? 24 + safeTopInset : state === 0 ? 24 : state === 2 ? 6 : 8
    readonly property real marginBottom: state === 1 || state === 3 ? 24 : 16

    implicitWidth: 360
    implicitHeight: hasRecord || !isStep ? logic.slotHeight : 0
    visible: implicitHeight > 0

    function openEditSheet() {
        DialogKit.showMyBottomSheetList([
            { text: qsTrId("替换"), onTap: function() { logic.pick() } },
            { text: qsTrId("删除"), isDestructive: true, onTap: function() { logic.remove() } }
        ], qsTrId("编辑图片"))
    }

    Item {
        id: box
        x: slot.marginLeft
        y: slot.marginTop
        width: slot.width - 2 * slot.marginLeft
        height: slot.height - slot.marginTop - slot.marginBottom

        // Empty: a dotted frame, the placeholder and (for the cover) the invitation.
        Shape {
            anchors.fill: parent
            visible: !slot.filled
            ShapePath {
                strokeColor: Theme.colors.surfaceContainerHighest
                strokeWidth: 2
                strokeStyle: ShapePath.DashLine
                dashPattern: [1, 1]
                capStyle: ShapePath.FlatCap
                fillColor: "transparent"
                startX: 12; startY: 1
                PathLine { x: box.width - 12; y: 1 }
                PathArc { x: box.width - 1; y: 12; radiusX: 11; radiusY: 11 }
                PathLine { x: box.width - 1; y: box.height - 12 }
                PathArc { x: box.width - 12; y: box.height - 1; radiusX: 11; radiusY: 11 }
                PathLine { x: 12; y: box.height - 1 }
                PathArc { x: 1; y: box.height - 12; radiusX: 11; radiusY: 11 }
                PathLine { x: 1; y: 12 }
                PathArc { x: 12; y: 1; radiusX: 11; radiusY: 11 }
            }
        }
        Column {
            anchors.centerIn: parent
            visible: !slot.filled
            spacing: 12
            MyImageWidget {
                objectName: "slotPlaceholder"
                anchors.horizontalCenter: parent.horizontalCenter
                info: ImageInfos.svg("assets/icon_photo_def_bg.svg", slot.isStep ? 40 : 60, slot.isStep ? 40 : 60)
            }
            Label {
                objectName: "slotInvite"
                visible: !slot.isStep
                anchors.horizontalCenter: parent.horizontalCenter
                text: qsTrId("点击添加封面")
                font.pixelSize: Theme.text.labelLarge
                color: Theme.colors.onSurface
            }
        }
        TapHandler {
            enabled: !slot.filled
            onTapped: logic.pick()
        }
        // The keyboard's way to an empty slot: a Tab stop, Enter or Space picks as a tap does
        // (a filled one is reached by its edit button).
        objectName: "slotBox"
        activeFocusOnTab: !slot.filled && slot.visible
        Keys.onPressed: function(event) {
            if (slot.filled || !DesktopKeys.activates(event.key, event.modifiers))
                return
            logic.pick()
            event.accepted = true
        }
        FocusRing {
            target: box
            anchors.fill: parent
            anchors.margins: -2
            radius: 14
        }

        // Filled: the picture (a step picture centred on a plain background) and the edit button.
        Rectangle {
            anchors.fill: parent
            visible: slot.filled
            radius: 12
            clip: true
            color: slot.isStep ? Theme.colors.surfaceContainerHighest : "transparent"
            MyImageWidget {
                objectName: "slotPicture"
                anchors.centerIn: parent
                width: parent.width
                height: parent.height
                info: slot.filled ? ImageInfos.userImage(String(logic.reference), width, height, 12) : undefined
            }
        }
        AbstractButton {
            objectName: "slotEdit"
            ToolTip.visible: hovered
            ToolTip.delay: 600
            ToolTip.text: qsTrId("编辑图片")
            visible: slot.filled
            x: 16
            y: parent.height - height - 16
            padding: 8
            background: Rectangle {
                radius: 10
                color: Qt.rgba(0, 0, 0, 0.26)
            }
            contentItem: AppSymbolIcon {
                symbol: 0xF097
                size: 24 * Theme.textScale
                color: "white"
            }
            onClicked: slot.openEditSheet()
        }
    }
}
