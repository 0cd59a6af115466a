import QtQuick
import QtQuick.Controls
import QtQuick.Layouts
import Savorlark

// Two joined segments choosing the rule source: the built-in rules or the cached remote rules.
// The chosen one is filled; no check mark.
Item {
    id: root
    property int current: 0
    signal chosen(int index)

    readonly property var segments: [
        { icon: "package", label: qsTrId("插件内置规则") },
        { icon: "cloud_download", label: qsTrId("远程缓存规则") }
    ]
    readonly property real cornerRadius: height / 2
    implicitWidth: row.implicitWidth
    implicitHeight: 40

    Row {
        id: row
        height: parent.height
        Repeater {
            id: repeater
            model: root.segments
            delegate: AbstractButton {
                id: segment
                required property var modelData
                required property int index
                objectName: "ruleSource" + index
                readonly property bool selected: root.current === index
                readonly property bool first: index === 0
                height: row.height
                implicitWidth: content.implicitWidth + 32
                hoverEnabled: true
                activeFocusOnTab: true
                Accessible.name: modelData.label
                Accessible.role: Accessible.RadioButton
                Accessible.checked: selected
                onClicked: root.chosen(index)
                Keys.onSpacePressed: root.chosen(index)

                // Round on the outer side only: a pill with its inner half squared off.
                background: Item {
                    readonly property color fill: segment.selected ? Theme.colors.primaryContainer
                                                  : segment.hovered ? Qt.rgba(Theme.colors.onSurface.r, Theme.colors.onSurface.g,
                                                                              Theme.colors.onSurface.b, 0.08)
                                                                    : "transparent"
                    Rectangle { anchors.fill: parent; radius: root.cornerRadius; color: parent.fill }
                    Rectangle {
                        width: root.cornerRadius
                        height: parent.height
                        x: segment.first ? parent.width - width : 0
                        color: parent.fill
                    }
                }
                contentItem: Item {
                    implicitWidth: content.implicitWidth
                    implicitHeight: content.implicitHeight
                    RowLayout {
                        id: content
                        anchors.centerIn: parent
                        spacing: 8
                        AssetIcon {
                            name: segment.modelData.icon
                            size: 18
                            color: segment.selected ? Theme.colors.onPrimaryContainer : Theme.colors.onSurface
                        }
                        Text {
                            text: segment.modelData.label
                            color: segment.selected ? Theme.colors.onPrimaryContainer : Theme.colors.onSurface
                            font.pixelSize: Theme.text.labelLarge
                            font.weight: 500
                        }
                    }
                }
                Rectangle {
                    // Keyboard focus.
                    visible: segment.visualFocus
                    anchors.fill: parent
                    anchors.margins: 3
                    radius: root.cornerRadius - 3
                    color: "transparent"
                    border.color: Theme.colors.primary
                    border.width: 2
                }
            }
        }
    }
    // One outline around both segments and a line between them.
    Rectangle {
        anchors.fill: row
        radius: root.cornerRadius
        color: "transparent"
        border.color: Theme.colors.outline
        border.width: 1
    }
    Rectangle {
        x: repeater.count > 0 && repeater.itemAt(0) ? repeater.itemAt(0).width : 0
        width: 1
        height: row.height
        color: Theme.colors.outline
    }
}
