import QtQuick

// An element that can never be made: its one required property is never given, so every
// creation fails and the engine reports it like any failing element.
Item {
    required property var neverGiven
}
