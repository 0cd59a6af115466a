import QtQuick

// A vertical line in black at alpha 0x10.
Rectangle {
    implicitWidth: 1
    color: "#10000000"
}
