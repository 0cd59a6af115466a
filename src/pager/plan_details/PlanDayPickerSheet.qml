import QtQuick
import QtQuick.Controls
import QtQuick.Layouts
import Savorlark

// The planned-day picker: each coming day with its meal times and their recipes; a meal
// time's button closes the sheet with {day, mealTimeName}.
Column {
    id: root
    objectName: "planDayPicker"
    // From PlanDetailsLogic.dayPickerRows.
    property var days: []
    width: parent ? parent.width : 360
    spacing: 12
    padding: 16

    Repeater {
        model: root.days
        delegate: Column {
            id: dayRow
            required property var modelData
            width: root.width - 32
            spacing: 6
            Label {
                objectName: "pickerDayCaption"
                text: dayRow.modelData.caption
                textFormat: Text.PlainText
                font.pixelSize: Theme.text.titleMedium
                color: Theme.colors.onSurfaceVariant
            }
            Repeater {
                model: dayRow.modelData.heads
                delegate: Button {
                    id: head
                    required property var modelData
                    objectName: "pickerHead"
                    flat: true
                    width: dayRow.width
                    onClicked: DialogKit.back({ day: dayRow.modelData.day, mealTimeName: head.modelData.mealTimeName })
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
                            Layout.maximumWidth: root.width / 2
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
    }
}
