import QtQuick
import QtQuick.Dialogs
import Savorlark

// The window's picture picker: a file dialog for pictures. While it exists, picking pictures
// in the editors opens it and imports what the user chose.
Item {
    id: host

    property alias picker: picker
    property alias dialog: dialog

    FileDialogImagePicker {
        id: picker
        onOpenRequested: (multiple) => {
            dialog.fileMode = multiple ? FileDialog.OpenFiles : FileDialog.OpenFile
            dialog.open()
        }
    }
    FileDialog {
        id: dialog
        title: qsTrId("选择图片")
        nameFilters: [qsTrId("图片") + " (*.jpg *.jpeg *.png *.webp *.gif *.bmp *.heic *.heif)"]
        onAccepted: picker.accept(selectedFiles)
        onRejected: picker.reject()
    }
}
