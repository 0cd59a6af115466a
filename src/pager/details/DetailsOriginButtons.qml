import QtQuick
import QtQuick.Controls
import Savorlark

// The recipe's web addresses: a press opens one in the browser, a long press copies it.
Column {
    id: root
    required property DetailsLogic logic
    Repeater {
        model: root.logic.originButtons
        delegate: Item {
            id: origin
            required property string modelData
            width: root.width
            height: button.height + 16
            AppButton {
                id: button
                objectName: "originButton"
                y: 8
                width: parent.width
                height: Math.max(52, contentItem.implicitHeight + 24)
                buttonStyle: Theme.buttons.cardButtonStyle
                padding: 12
                topInset: 0
                bottomInset: 0
                contentItem: Row {
                    spacing: 8
                    AppSymbolIcon { anchors.verticalCenter: parent.verticalCenter; symbol: 0xE157; size: 20; color: Theme.colors.onSurface }
                    Text {
                        anchors.verticalCenter: parent.verticalCenter
                        width: button.width - 24 - 2 * 20 - 16
                        // A zero-width space between characters lets the address break anywhere.
                        text: origin.modelData.split("").join("\u200B")
                        textFormat: Text.PlainText
                        elide: Text.ElideRight
                        maximumLineCount: 1
                        font.pixelSize: Theme.text.titleMedium
                        color: Theme.colors.onSurface
                    }
                    AppSymbolIcon { anchors.verticalCenter: parent.verticalCenter; symbol: 0xE5E1; size: 20; color: Theme.colors.onSurface }
                }
                onClicked: root.logic.openWebOnClick(origin.modelData)
                onPressAndHold: root.logic.copyOrigin(origin.modelData)
            }
        }
    }
}
