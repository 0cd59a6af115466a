import QtQuick
import QtQuick.Controls.Material
import Savorlark

// A pop-up of the gallery: a text field in the keyboard-aware sheet body, closing itself.
IPopActivity {
    id: root
    implicitHeight: body.implicitHeight

    AutoInputBottomSheet {
        id: body
        width: root.width
        Column {
            width: parent.width
            spacing: 12
            Text {
                text: "备注"
                color: Theme.colors.onSurface
                font.pixelSize: Theme.text.titleMedium
            }
            AppTextField {
                objectName: "galleryInputField"
                width: parent.width
                placeholderText: "名称"
                focus: true
            }
            AppButton {
                objectName: "galleryInputDone"
                text: "完成"
                buttonStyle: Theme.buttons.schemeActivityButtonStyle
                onClicked: root.close(true)
            }
        }
    }
}
