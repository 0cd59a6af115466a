import QtQuick
import QtQuick.Controls
import QtQuick.Layouts
import Savorlark

// One day of the planned-day picker, as the list sheet makes it: the day's heading and a
// button per meal time with its recipes; a button closes the sheet with {day, mealTimeName}.
Column {
    id: root
    objectName: "planDayPickerRow"
    // One of PlanDetailsLogic.switchDays: {day, caption, heads}.
    property var day: ({})
    width: ListView.view ? ListView.view.width : 360
    spacing: 6
    padding: 16
    bottomPadding: 0

    Label {
        objectName: "pickerDayCaption"
        text: root.day.caption || ""
        textFormat: Text.PlainText
        font.pixelSize: Theme.text.titleMedium
        color: Theme.colors.onSurfaceVariant
    }
    Repeater {
        model: root.day.heads || []
        delegate: Button {
            id: head
            required property var modelData
            objectName: "pickerHead"
            flat: true
            width: root.width - 32
            onClicked: DialogKit.back({ day: root.day.day, mealTimeName: head.modelData.mealTimeName })
            // Outlined, with the usual hover and press tint.
            background: Rectangle {
                radius: 8
                color: Qt.rgba(Theme.colors.onSurface.r, Theme.colors.onSurface.g, Theme.colors.onSurface.b,
                               head.down ? 0.12 : head.hovered ? 0.06 : 0)
                border.color: Theme.colors.outline
            }
            contentItem: RowLayout {
                spacing: 8
                Rectangle {
                    Layout.alignment: Qt.AlignTop
                    Layout.topMargin: 4
                    width: 4
                    height: Theme.text.titleMedium * 0.62 * 1.4
                    color: head.modelData.today ? Theme.colors.primary : Theme.colors.secondary
                }
                Label {
                    Layout.alignment: Qt.AlignTop
                    Layout.maximumWidth: (root.width - 32) / 2
                    text: head.modelData.mealTimeName
                    textFormat: Text.PlainText
                    elide: Text.ElideRight
                    font.pixelSize: Theme.text.titleMedium
                    color: Theme.colors.onSurface
                }
                Column {
                    Layout.fillWidth: true
                    Repeater {
                        model: head.modelData.recipes
                        delegate: Label {
                            required property string modelData
                            width: parent.width
                            text: modelData
                            textFormat: Text.PlainText
                            elide: Text.ElideRight
                            color: Theme.colors.onSurface
                        }
                    }
                }
            }
        }
    }
}
