import QtQuick

// Holds its content to a maximum width, placed by the alignment. The wheel turned over the
// margins beside it scrolls the content's view, as over the view itself.
Item {
    id: root
    default property alias content: box.data
    property real maxWidth: 600
    property int alignment: Qt.AlignHCenter

    // The first shown view below the content that can scroll down or up.
    function scrollView(item) {
        for (let i = 0; i < item.children.length; ++i) {
            const child = item.children[i]
            if (!child.visible)
                continue
            if (child instanceof Flickable && child.interactive && child.contentHeight > child.height)
                return child
            const found = scrollView(child)
            if (found)
                return found
        }
        return null
    }
    // Or, for a page that lies in its view itself (the editor), the view around it: the handler
    // takes the wheel over the whole page, and no item behind it would see it.
    function enclosingView() {
        for (let p = root.parent; p; p = p.parent)
            if (p instanceof Flickable && p.interactive && p.contentHeight > p.height)
                return p
        return null
    }
    // Only where no item of the content takes the wheel first: over the margins.
    WheelHandler {
        objectName: "marginWheel"
        target: null
        acceptedDevices: PointerDevice.Mouse | PointerDevice.TouchPad
        onWheel: function(event) {
            const view = root.scrollView(box) || root.enclosingView()
            if (!view) {
                event.accepted = false
                return
            }
            wheelKeys.view = view
            // A touchpad's pixels as they come; a wheel's notch as the arrow keys' step.
            const delta = event.pixelDelta.y !== 0 ? event.pixelDelta.y : event.angleDelta.y / 120 * wheelKeys.lineStep
            wheelKeys.scrollBy(-delta)
            event.accepted = true
        }
    }
    DesktopListKeys {
        id: wheelKeys
        view: null
        scrollOnly: true
    }
    Item {
        id: box
        height: root.height
        width: Math.min(root.width, root.maxWidth)
        x: root.alignment & Qt.AlignLeft ? 0 : root.alignment & Qt.AlignRight ? root.width - width : (root.width - width) / 2
    }
}
