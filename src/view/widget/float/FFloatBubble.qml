import QtQuick
import QtQuick.Controls
import Savorlark

// A small bubble of any content over a full-window modal barrier, anchored at a window point in
// one of twelve alignments. It grows in over 100 ms and shrinks out when dismissed; a tap
// outside closes it and reaches nothing below.
Popup {
    id: bubble

    property point location: Qt.point(0, 0)
    // FFloatAlignment as its number: topLeft 0 … rightBottom 11.
    property int alignment: 10
    property alias controller: state.controller
    property alias floatState: state
    property real cornerRadius: 10
    property real scaleValue: 0
    property bool interrupting: false
    readonly property point offset: FloatGeometry.areaOffset(alignment, contentItem.implicitWidth, contentItem.implicitHeight)

    parent: Overlay.overlay
    modal: true
    dim: false
    padding: 0
    // The overlay keeps presses outside from the barrier's handlers: the popup closes itself
    // on one (and on Esc, with the keyboard it takes).
    closePolicy: Popup.CloseOnPressOutside | Popup.CloseOnEscape
    focus: true
    x: location.x + offset.x
    y: location.y + offset.y
    width: contentItem.implicitWidth
    height: contentItem.implicitHeight

    FFloatState {
        id: state
        onShrinkFromFull: {
            bubble.interrupting = true
            grow.stop()
            bubble.interrupting = false
            bubble.scaleValue = 1
            shrink.start()
        }
        onEntryShownChanged: if (!entryShown) bubble.close()
    }

    // The barrier: a tap on it dismisses; everything else stops here.
    Overlay.modal: Rectangle {
        color: "transparent"
        TapHandler {
            onTapped: state.dismiss()
        }
    }

    background: Rectangle {
        radius: bubble.cornerRadius
        color: "#7f000000"
        scale: bubble.scaleValue
    }

    onOpened: {
        state.viewCreated()
        grow.start()
    }
    // The keyboard goes back where it was when the bubble closes (the toolkit hands it to the
    // window instead), so a menu asked for with the keyboard leaves the user in their place.
    property Item focusBefore: null
    property bool ringBefore: false
    onAboutToShow: {
        // The pointer still rests on the button that opened the bubble: its tooltip (shown, or
        // waiting out its delay) would stand over the first entry.
        contentItem.ToolTip.toolTip.close()
        keyRow = -1
        focusBefore = parent ? parent.Window.activeFocusItem : null
        ringBefore = DesktopKeys.showsRing(focusBefore)
        state.renew()
        state.show()
    }
    onClosed: {
        state.viewGone()
        const back = focusBefore
        focusBefore = null
        DesktopKeys.giveFocusBack(back, contentItem, ringBefore)
    }

    NumberAnimation {
        id: grow
        target: bubble
        property: "scaleValue"
        from: 0
        to: 1
        duration: 100
        // A grow-in cut short by a dismiss is not the end of a closing.
        onStopped: if (!bubble.interrupting) state.animationStopped()
    }
    NumberAnimation {
        id: shrink
        target: bubble
        property: "scaleValue"
        to: 0
        duration: 100
        onStopped: state.animationStopped()
    }

    Binding {
        target: bubble.contentItem
        property: "scale"
        value: bubble.scaleValue
    }

    function dismiss() { state.dismiss() }

    // A menu's keyboard: Up and Down mark a row (going round), Enter or Space chooses the
    // marked one and Esc closes. A menu says how many rows it has, marks keyRow's row, passes
    // its content's keys to menuKey() and answers rowChosen; none is marked as it opens.
    property int keyRowCount: 0
    property int keyRow: -1
    signal rowChosen(int row)
    function menuKey(event) {
        const rows = keyRowCount
        if (rows <= 0) return
        if (event.key === Qt.Key_Down || event.key === Qt.Key_Up) {
            const step = event.key === Qt.Key_Down ? 1 : -1
            keyRow = keyRow < 0 ? (step > 0 ? 0 : rows - 1) : (keyRow + step + rows) % rows
        } else if (DesktopKeys.activates(event.key, event.modifiers) && keyRow >= 0 && keyRow < rows) {
            const row = keyRow
            dismiss()
            rowChosen(row)
        } else {
            return
        }
        event.accepted = true
    }
}
