import QtQuick
import QtQuick.Controls
import Savorlark

// The app's multi-line text input, with the text inputs' context menu (cut, copy, paste,
// select all).
TextArea {
    TextContextMenu {}
}
