import QtQuick
import QtQuick.Controls
import QtQuick.Layouts
import Savorlark

// Two joined segments choosing the rule source: the built-in rules or the cached remote rules.
// The chosen one is filled; no check mark.
Row {
    id: root
    property int current: 0
    signal chosen(int index)

    readonly property var segments: [
        { icon: "package", label: qsTrId("插件内置规则") },
        { icon: "cloud_download", label: qsTrId("远程缓存规则") }
    ]

    Repeater {
        model: root.segments
        delegate: AbstractButton {
            id: segment
            required property var modelData
            required property int index
            objectName: "ruleSource" + index
            readonly property bool selected: root.current === index
            implicitHeight: 40
            implicitWidth: content.implicitWidth + 32
            checkable: false
            hoverEnabled: true
            activeFocusOnTab: true
            Accessible.name: modelData.label
            onClicked: root.chosen(index)
            Keys.onSpacePressed: root.chosen(index)

            background: Rectangle {
                // Only the outer corners are round: a rounded rectangle clipped by a square one.
                radius: 20
                color: segment.selected ? Theme.colors.secondaryContainer
                                        : segment.hovered ? Qt.rgba(Theme.colors.onSurface.r, Theme.colors.onSurface.g,
                                                                    Theme.colors.onSurface.b, 0.08)
                                                          : "transparent"
                border.color: segment.activeFocus ? Theme.colors.primary : Theme.colors.outline
                border.width: 1
                Rectangle {
                    // Squares off the inner side.
                    width: parent.radius
                    height: parent.height
                    x: segment.index === 0 ? parent.width - width : 0
                    color: parent.color
                    border.width: 0
                }
                Rectangle { width: parent.radius; height: 1; y: 0; x: segment.index === 0 ? parent.width - width : 0; color: parent.border.color }
                Rectangle { width: parent.radius; height: 1; y: parent.height - 1; x: segment.index === 0 ? parent.width - width : 0; color: parent.border.color }
                Rectangle { visible: segment.index === 0; width: 1; height: parent.height; x: parent.width - 1; color: parent.border.color }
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
                        color: segment.selected ? Theme.colors.onSecondaryContainer : Theme.colors.onSurface
                    }
                    Text {
                        text: segment.modelData.label
                        color: segment.selected ? Theme.colors.onSecondaryContainer : Theme.colors.onSurface
                        font.pixelSize: Theme.text.labelLarge
                        font.weight: 500
                    }
                }
            }
        }
    }
}
