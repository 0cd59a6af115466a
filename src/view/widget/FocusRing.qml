import QtQuick
import Savorlark

// The keyboard's ring: around `target` while it has the keyboard, in the theme's primary
// colour (light and dark alike). As a view's `highlight` it marks the current row; inside an
// item it lies just outside its edges, and the scrolling view around it brings it into sight.
Rectangle {
    id: ring
    objectName: "focusRing"
    required property Item target
    // A control's own keyboard focus (`visualFocus`) where it has one, else its active focus.
    readonly property bool shown: target !== null
                                  && (target.visualFocus !== undefined ? target.visualFocus : target.activeFocus)
    visible: shown
    z: 10
    color: "transparent"
    border.width: 2
    border.color: Theme.colors.primary
    radius: 8

    // The nearest view that scrolls around the target, or null.
    function scroller() {
        for (let p = target.parent; p; p = p.parent)
            if (p instanceof Flickable)
                return p
        return null
    }
    // What takes the keyboard comes into sight, also when the ring is made as it takes it.
    onShownChanged: bringIntoSight()
    Component.onCompleted: bringIntoSight()
    function bringIntoSight() {
        if (!shown)
            return
        const view = scroller()
        if (!view || view.contentHeight <= view.height)
            return
        const top = target.mapToItem(view.contentItem, 0, 0).y
        const bottom = top + target.height
        const first = view.originY - view.topMargin
        const last = Math.max(first, view.originY + view.contentHeight + view.bottomMargin - view.height)
        let y = view.contentY
        if (top < y)
            y = top - 8
        else if (bottom > y + view.height)
            y = bottom - view.height + 8
        view.contentY = Math.max(first, Math.min(last, y))
    }
}
