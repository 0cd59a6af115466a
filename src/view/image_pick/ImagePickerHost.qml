import QtQuick
import Savorlark

// The window's picture picker. While it exists, picking pictures in the editors opens the
// program's file dialog and imports what the user chose.
Item {
    id: host

    property alias picker: picker

    FileDialogImagePicker {
        id: picker
    }
}
