import QtQuick
import QtQuick.Controls
import QtQuick.Layouts
import Savorlark

// The update card: an offer of a newer build, or the what's-new entry of this build, or
// nothing.
Item {
    id: root
    property var logic: null
    readonly property int showType: logic ? logic.showType : 0
    width: parent ? parent.width : 0
    implicitHeight: showType === 0 || !boxLoader.item ? 0 : boxLoader.item.height + 12
    visible: showType !== 0

    // Made only while there is something to show: most starts show no card.
    Loader {
        id: boxLoader
        active: root.showType !== 0
        sourceComponent: box
    }
    Component {
        id: box
        Rectangle {
            id: boxRect
            objectName: "updateCardBox"
            x: 12
            width: root.width - 24
            height: column.implicitHeight + 24
            radius: root.showType === 2 ? 14 : 8
            color: "transparent"
            border.width: 1
            border.color: Theme.styles.cardSlideColor

            ColumnLayout {
                id: column
                x: 12
                y: 12
                width: boxRect.width - 24
                spacing: 6

                // The offer of a newer build.
                Label {
                    visible: root.showType === 1
                    Layout.fillWidth: true
                    text: root.logic ? root.logic.title : ""
                    textFormat: Text.PlainText
                    wrapMode: Text.Wrap
                    font.pixelSize: Theme.text.titleLarge
                    color: Theme.colors.onSurface
                }
                Label {
                    visible: root.showType === 1
                    Layout.fillWidth: true
                    text: root.logic ? root.logic.subTitle : ""
                    textFormat: Text.PlainText
                    wrapMode: Text.Wrap
                    font.pixelSize: Theme.text.bodyMedium
                    color: Theme.colors.onSurfaceVariant
                }
                RowLayout {
                    visible: root.showType === 1
                    Layout.fillWidth: true
                    Item { Layout.fillWidth: true }
                    AppButton {
                        objectName: "updateClose"
                        text: qsTrId("关闭")
                        buttonStyle: Theme.buttons.outlineButtonStyle
                        onClicked: root.logic.closeUpdateClick()
                    }
                    AppButton {
                        objectName: "updateGo"
                        visible: root.logic ? root.logic.hasLink : false
                        text: root.logic ? root.logic.buttonText : ""
                        buttonStyle: Theme.buttons.outlineButtonStyle
                        onClicked: root.logic.toUpdateClick()
                    }
                }

                // The what's-new entry of this build.
                RowLayout {
                    visible: root.showType === 2
                    Layout.fillWidth: true
                    Label {
                        objectName: "updateOkTitle"
                        Layout.fillWidth: true
                        text: root.logic ? root.logic.updateOkTitle : ""
                        textFormat: Text.PlainText
                        elide: Text.ElideRight
                        maximumLineCount: 1
                        font.pixelSize: Theme.text.titleLarge
                        color: Theme.colors.onSurface
                    }
                    AppButton {
                        objectName: "updateOkClose"
                        text: qsTrId("关闭")
                        buttonStyle: Theme.buttons.outlineButtonStyle
                        onClicked: root.logic.showUpdateOkCardCloseClick()
                    }
                }
                Label {
                    visible: root.showType === 2
                    Layout.fillWidth: true
                    text: root.logic ? root.logic.updateOkContent : ""
                    textFormat: Text.PlainText
                    wrapMode: Text.Wrap
                    font.pixelSize: Theme.text.bodyMedium
                    color: Theme.colors.onSurfaceVariant
                }
            }
        }
    }
}
