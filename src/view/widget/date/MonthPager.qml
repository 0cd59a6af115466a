import QtQuick

// Month pages side by side, the calendars' pager. Pages are made only once the view has a
// width: without one every page is empty and the view would make all of them (a thousand grids,
// seconds of work) and rest on the first. It opens on restPage, placed rather than scrolled to,
// and keeps no current page: a current page far off stays alive with a highlight travelling
// towards it, drawing a frame each time until it arrives.
ListView {
    id: view
    // How many pages, and the page it rests on when it opens or changes width.
    property int pageCount: 0
    property int restPage: 0
    // The caller's own move is running: a width change then leaves the page to it.
    property bool moveRunning: false
    orientation: ListView.Horizontal
    snapMode: ListView.SnapOneItem
    boundsBehavior: Flickable.StopAtBounds
    clip: true
    model: width > 0 ? pageCount : 0
    onCountChanged: {
        if (count === 0)
            return
        // A filled view makes its first page current by itself.
        currentIndex = -1
        positionViewAtIndex(restPage, ListView.Beginning)
    }
    onWidthChanged: if (count > 0 && !moving && !moveRunning) positionViewAtIndex(restPage, ListView.Beginning)
}
