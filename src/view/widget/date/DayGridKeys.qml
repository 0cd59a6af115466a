import QtQuick
import Savorlark

// The keyboard's way through a month of day cells, laid over the month's grid: one Tab stop
// where the arrows move a ring over the month's days (a step past its first or last day turns
// the month), Home and End go to its first and last day, PageUp and PageDown turn the month,
// and Space or Enter choose the day with the ring. The calendar draws the ring on the cell
// whose key is `current` while `ringShown`, and turns its month when asked.
Item {
    id: keys

    // The cells of the month shown, in order: each with its day's key under `keyRole` and
    // whether it lies in the month (`inMonth`).
    property var cells: []
    property string keyRole: "dayKey"
    // How far apart the keys of two following days are.
    property real dayStep: 1
    // The day of a key, as a local date, for the name a screen reader gives the ringed day.
    property var dateOfKey: function(key) { return new Date(NaN) }
    // The day the ring starts on when it lies in the month shown (else today, else the 1st).
    property var preferredKey: undefined
    // The day with the ring.
    property var current: undefined
    readonly property bool ringShown: activeFocus && current !== undefined
    // The month shown is to turn by delta months; `cells` follows it.
    signal monthAsked(int delta)
    signal chosen(var key)

    activeFocusOnTab: true
    Accessible.role: Accessible.Table
    Accessible.name: current !== undefined
                     ? dateOfKey(current).toLocaleDateString(Qt.locale(Translation.locale), Locale.LongFormat) : ""

    // Where the ring goes once the month has turned: a key, or the nth day of the new month.
    property var pendingKey: undefined
    property int pendingNth: -1

    function monthKeys() {
        const out = []
        for (let i = 0; i < cells.length; ++i)
            if (cells[i].inMonth)
                out.push(cells[i][keyRole])
        return out
    }
    function placeAtStart() {
        const days = monthKeys()
        if (days.length === 0)
            return
        if (preferredKey !== undefined && days.indexOf(preferredKey) >= 0) {
            current = preferredKey
            return
        }
        for (let i = 0; i < cells.length; ++i) {
            if (cells[i].inMonth && cells[i].isToday) {
                current = cells[i][keyRole]
                return
            }
        }
        current = days[0]
    }
    function moveBy(days) {
        if (current === undefined || monthKeys().indexOf(current) < 0) {
            placeAtStart()
            return
        }
        const to = current + days * dayStep
        if (monthKeys().indexOf(to) >= 0) {
            current = to
            return
        }
        pendingKey = to
        monthAsked(days > 0 ? 1 : -1)
    }
    function turnMonth(delta) {
        pendingNth = Math.max(0, monthKeys().indexOf(current))
        monthAsked(delta)
    }
    function moveToEnd(last) {
        const days = monthKeys()
        if (days.length > 0)
            current = days[last ? days.length - 1 : 0]
    }

    onCellsChanged: {
        const days = monthKeys()
        if (pendingKey !== undefined && days.indexOf(pendingKey) >= 0)
            current = pendingKey
        else if (pendingNth >= 0 && days.length > 0)
            current = days[Math.min(pendingNth, days.length - 1)]
        else if (current !== undefined && days.indexOf(current) < 0)
            placeAtStart()
        pendingKey = undefined
        pendingNth = -1
    }
    onActiveFocusChanged: {
        if (activeFocus && (current === undefined || monthKeys().indexOf(current) < 0))
            placeAtStart()
    }

    Keys.onPressed: function(event) {
        if (event.modifiers & (Qt.ControlModifier | Qt.AltModifier | Qt.MetaModifier))
            return
        switch (event.key) {
        case Qt.Key_Left: moveBy(-1); break
        case Qt.Key_Right: moveBy(1); break
        case Qt.Key_Up: moveBy(-7); break
        case Qt.Key_Down: moveBy(7); break
        case Qt.Key_Home: moveToEnd(false); break
        case Qt.Key_End: moveToEnd(true); break
        case Qt.Key_PageUp: turnMonth(-1); break
        case Qt.Key_PageDown: turnMonth(1); break
        case Qt.Key_Space:
        case Qt.Key_Return:
        case Qt.Key_Enter:
            if (current === undefined)
                placeAtStart()
            else
                chosen(current)
            break
        default:
            return
        }
        event.accepted = true
    }
}
