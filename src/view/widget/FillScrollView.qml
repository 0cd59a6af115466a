import QtQuick

// A column at least as tall as the view that scrolls when its children are taller.
Flickable {
    id: root
    default property alias children: column.data
    contentWidth: width
    contentHeight: Math.max(height, column.implicitHeight)
    clip: true
    onMovementStarted: forceActiveFocus()   // dragging dismisses the keyboard
    Column { id: column; width: root.width; height: Math.max(root.height, implicitHeight) }
}
