import QtQuick

// The desktop's keys for a long list or grid: the arrows move the current row (the view's
// own key navigation), PageUp/PageDown move a page, Home/End go to the ends, Enter or Space
// opens the current row, the menu key or Shift+F10 asks for its menu. The view shows its
// current row only while it has the keyboard.
// A view of mixed rows (cards) scrolls instead: the arrows by a line, the pages by a page.
QtObject {
    id: keys

    required property Item view
    property bool scrollOnly: false
    // Where some entries are not rows (a section's header): a function of the index, true for
    // those. The arrows, the pages and the ends pass over them, across the sections, and the
    // keyboard arriving lands on a row.
    property var passOver: null
    readonly property real lineStep: 48
    signal activated(int index)
    signal menuRequested(int index)

    // The keyboard arriving (Tab) shows where it is: the first row in sight becomes current,
    // so Enter opens what the ring shows. A view that only scrolls marks no row (the next Tab
    // goes on to the items in its rows).
    property Connections arrival: Connections {
        target: keys.view
        function onActiveFocusChanged() {
            if (!keys.view.activeFocus)
                return
            if (keys.scrollOnly)
                keys.view.currentIndex = -1
            else if (keys.view.count > 0 && (keys.view.currentIndex < 0
                                             || (keys.passOver && keys.passOver(keys.view.currentIndex))))
                keys.view.currentIndex = keys.rowFrom(keys.firstShown(), 1, -1)
        }
    }

    function scrollBy(delta) {
        const top = view.originY - view.topMargin
        const bottom = Math.max(top, view.originY + view.contentHeight + view.bottomMargin - view.height)
        view.contentY = Math.max(top, Math.min(bottom, view.contentY + delta))
    }
    function scroll(event) {
        switch (event.key) {
        case Qt.Key_Down: scrollBy(lineStep); break
        case Qt.Key_Up: scrollBy(-lineStep); break
        case Qt.Key_PageDown: scrollBy(view.height - lineStep); break
        case Qt.Key_PageUp: scrollBy(-(view.height - lineStep)); break
        case Qt.Key_Home: view.positionViewAtBeginning(); break
        case Qt.Key_End: view.positionViewAtEnd(); break
        default: return
        }
        event.accepted = true
    }

    function pageStep() {
        const count = view.count
        if (count === 0)
            return 1
        const first = view.indexAt(leftEdge(), view.contentY + 1)
        const last = view.indexAt(leftEdge(), view.contentY + view.height - 2)
        return Math.max(1, (first >= 0 && last >= first) ? last - first : 1)
    }
    // The first row from index on towards dir (1 or -1), else the first the other way.
    function rowFrom(index, dir, otherwise) {
        const count = view.count
        const start = Math.max(0, Math.min(count - 1, index))
        for (const d of [dir, -dir])
            for (let i = start; i >= 0 && i < count; i += d)
                if (!passOver || !passOver(i))
                    return i
        return otherwise
    }
    function moveTo(index, dir) {
        if (view.count === 0)
            return
        view.currentIndex = rowFrom(index, dir || 1, view.currentIndex)
        view.positionViewAtIndex(view.currentIndex, ListView.Contain)
    }
    // Just inside the first column: a view's left margin shows room left of its rows.
    function leftEdge() { return view.contentX + view.leftMargin + 1 }
    function firstShown() {
        const found = view.indexAt(leftEdge(), view.contentY + 1)
        return found >= 0 ? found : 0
    }
    // Keys.onPressed of the view.
    function handle(event) {
        if (scrollOnly) {
            scroll(event)
            return
        }
        const current = view.currentIndex >= 0 ? view.currentIndex : firstShown()
        switch (event.key) {
        case Qt.Key_Down:
        case Qt.Key_Up:
            // The view's own key navigation would stop on the entries passed over.
            if (!passOver)
                return
            moveTo(current + (event.key === Qt.Key_Down ? 1 : -1), event.key === Qt.Key_Down ? 1 : -1)
            break
        case Qt.Key_PageDown: moveTo(current + pageStep(), 1); break
        case Qt.Key_PageUp: moveTo(current - pageStep(), -1); break
        case Qt.Key_Home: moveTo(0, 1); view.positionViewAtBeginning(); break
        case Qt.Key_End: moveTo(view.count - 1, -1); view.positionViewAtEnd(); break
        case Qt.Key_Return:
        case Qt.Key_Enter:
        case Qt.Key_Space:
            if (view.currentIndex < 0)
                return
            keys.activated(view.currentIndex)
            break
        case Qt.Key_Menu:
        case Qt.Key_F10:
            if (view.currentIndex < 0 || (event.key === Qt.Key_F10 && !(event.modifiers & Qt.ShiftModifier)))
                return
            keys.menuRequested(view.currentIndex)
            break
        default:
            return
        }
        event.accepted = true
    }
}
