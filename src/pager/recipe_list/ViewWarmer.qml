import QtQuick

// Once the window has drawn the view's first frame, in the idle time before a scroll: the
// delegates of the next screens are made and handed back to the view's pool (the view reuses
// its items), so the first scroll steps take made delegates instead of making them mid-step.
QtObject {
    id: warmer

    required property ListView view
    // Whether the view is shown; warmed once it is.
    property bool active: true
    // How many screens below the view's own buffer are made.
    property int screens: 5
    property bool warmed: false

    function warm() {
        if (warmed || !active || !view.model || view.height <= 0 || view.width <= 0)
            return
        warmed = true
        const buffer = view.cacheBuffer
        view.cacheBuffer = buffer + screens * (view.orientation === ListView.Horizontal ? view.width : view.height)
        view.forceLayout()
        view.cacheBuffer = buffer
        view.forceLayout()
    }

    readonly property Connections frames: Connections {
        target: warmer.view.Window.window
        enabled: !warmer.warmed && warmer.active
        function onAfterAnimating() { Qt.callLater(warmer.warm) }
    }
}
