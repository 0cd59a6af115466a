import QtQuick
import QtQuick.Controls.Material
import QtQuick.Templates as T
import Savorlark

// The layer above the pages that shows the kit's dialog routes and snack bars; while it
// exists it is the dialog host of DialogKit.
Item {
    id: overlay
    property alias host: host
    anchors.fill: parent

    OverlayDialogHost {
        id: host
        width: overlay.width
        window: overlay.Window.window
        navigator: Navigator
        kit: DialogKit
    }
    Component.onCompleted: host.attach()
    Component.onDestruction: host.detach()

    Repeater {
        model: host.routeModel
        delegate: FocusScope {
            id: route
            required property int routeId
            required property url component
            required property var routeProperties
            // A page opened above the dialog hides it until that page goes.
            required property bool covered
            required property int index
            anchors.fill: parent
            visible: !covered
            focus: !covered && index === host.routes.length - 1
            // The kit's keys for every route: Esc cancels, Enter confirms (see enterPressed).
            Keys.onEscapePressed: host.escapePressed(routeId)
            Keys.onReturnPressed: function(event) { event.accepted = host.enterPressed(route) }
            Keys.onEnterPressed: function(event) { event.accepted = host.enterPressed(route) }
            // The pointer still rests on the button that opened the dialog: its tooltip would
            // stand over the dialog until the pointer moved.
            Component.onCompleted: ToolTip.toolTip.close()

            Rectangle {
                objectName: "dialogBarrier"
                anchors.fill: parent
                color: Qt.rgba(0, 0, 0, 0.4)
                MouseArea {
                    anchors.fill: parent
                    onClicked: host.barrierTapped(route.routeId)
                }
            }
            Loader {
                id: loader
                objectName: "dialogRoute"
                anchors.fill: parent
                focus: true
                Component.onCompleted: {
                    const props = Object.assign({ routeId: route.routeId, host: host }, route.routeProperties)
                    setSource(route.component, props)
                    // Once the route stands in the window.
                    if (route.focus)
                        Qt.callLater(host.placeFocus, route)
                }
            }
        }
    }

    // The keyboard's ring for a button, choice box or slider that draws none of its own (the
    // toolkit's controls show the keyboard only as a faint shade): it follows the control
    // wherever it moves.
    Rectangle {
        id: buttonRing
        objectName: "buttonFocusRing"
        readonly property Item target: overlay.Window.activeFocusItem
        // Only on a control in sight: a page hidden under a click on another tab keeps the
        // keyboard on its button.
        readonly property bool shown: target !== null && target.visualFocus === true && target.visible
                                      && (target instanceof T.AbstractButton || target instanceof T.ComboBox
                                          || target instanceof T.Slider) && !hasOwnRing(target)
        function hasOwnRing(item) {
            for (let i = 0; i < item.children.length; ++i)
                if (item.children[i].objectName === "focusRing")
                    return true
            return false
        }
        function place() {
            if (!shown)
                return
            const at = target.mapToItem(overlay, 0, 0)
            x = at.x - 2
            y = at.y - 2
            width = target.width + 4
            height = target.height + 4
        }
        visible: shown
        onShownChanged: place()
        onTargetChanged: place()
        z: 12
        color: "transparent"
        border.width: 2
        border.color: Theme.colors.primary
        radius: 8
        Connections {
            target: buttonRing.shown ? overlay.Window.window : null
            function onAfterAnimating() { buttonRing.place() }
        }
    }

    // The toast: a centred, non-interactive box, one at a time.
    Rectangle {
        objectName: "toast"
        visible: host.toast !== ""
        z: 11
        anchors.centerIn: parent
        width: Math.min(Math.max(80, toastText.implicitWidth + 32), overlay.width - 48)
        height: Math.max(38, toastText.implicitHeight + 32)
        radius: 6
        color: Qt.rgba(0, 0, 0, 0.54)
        Text {
            id: toastText
            x: 16
            width: parent.width - 32
            anchors.verticalCenter: parent.verticalCenter
            horizontalAlignment: Text.AlignHCenter
            text: host.toast
            textFormat: Text.PlainText
            wrapMode: Text.Wrap
            color: "white"
            font.pixelSize: 16
            lineHeight: 1
        }
    }

    // The overlay snack bar: top on wide windows, bottom otherwise. At the top it lies below
    // the pages' app bar band, so their back arrow and actions stay in sight and take clicks.
    Rectangle {
        id: snackBar
        objectName: "overlaySnackBar"
        readonly property var bar: host.snack
        readonly property bool wide: !!bar.wide
        readonly property real headerBand: 56 + DesktopWindowChrome.topInteractivePadding
        // At the top of a wide window it is as wide as its text and keeps to the right: spread
        // across, it lay over the navigation rail's labels and the first card's title.
        readonly property bool topRight: wide && bar.position === "top"
        readonly property real railClear: parent.width > 800 ? Theme.navigationRailWidthSum(0, parent.width) : 0
        readonly property real fitWidth: Math.min(480, parent.width - railClear - 48,
                                                  Math.ceil(snackMeasure.advanceWidth) + (snackAction.visible ? snackAction.implicitWidth + 8 : 0) + 32)
        TextMetrics {
            id: snackMeasure
            font: snackText.font
            text: snackText.text
        }
        visible: bar.message !== undefined && bar.style !== "failure"
        z: 10
        readonly property real sideMargin: wide ? 24 : 16
        x: topRight ? parent.width - sideMargin - fitWidth : sideMargin
        width: topRight ? fitWidth : parent.width - 2 * sideMargin
        height: snackRow.implicitHeight + 32
        y: bar.position === "top" ? topY : parent.height - height - 20
        // At the top right it also keeps clear of the page's buttons there (the detail page's
        // "+" beside its notes heading), which it would otherwise cover while it shows.
        property real topY: headerBand + 8
        function placeTop() {
            topY = topRight && visible ? host.snackTopClearOfControls(overlay, x, headerBand + 8, width, height)
                                       : headerBand + 8
        }
        onBarChanged: Qt.callLater(placeTop)
        onWidthChanged: Qt.callLater(placeTop)
        onHeightChanged: Qt.callLater(placeTop)
        onXChanged: Qt.callLater(placeTop)
        radius: 6
        color: bar.background !== undefined ? bar.background : "transparent"
        Row {
            id: snackRow
            x: 16
            anchors.verticalCenter: parent.verticalCenter
            width: parent.width - 32
            spacing: 8
            Text {
                id: snackText
                width: parent.width - (snackAction.visible ? snackAction.width + 8 : 0)
                anchors.verticalCenter: parent.verticalCenter
                text: snackBar.bar.message !== undefined ? snackBar.bar.message : ""
                textFormat: Text.PlainText
                wrapMode: Text.Wrap
                color: snackBar.bar.content !== undefined ? snackBar.bar.content : "white"
                font.pixelSize: Theme.text.bodyMedium
            }
            Button {
                id: snackAction
                flat: true
                visible: snackBar.bar.actionText !== undefined
                text: visible ? snackBar.bar.actionText : ""
                Material.foreground: snackBar.bar.button !== undefined ? snackBar.bar.button : "white"
                onClicked: {
                    if (snackBar.bar.onAction) snackBar.bar.onAction()
                    host.closeShowingSnack()
                }
            }
        }
        MouseArea {
            // Swiped or clicked away; it stays while the pointer rests on it.
            objectName: "overlaySnackHover"
            anchors.fill: parent
            z: -1
            hoverEnabled: true
            onContainsMouseChanged: host.holdSnack(containsMouse)
            onClicked: host.closeShowingSnack()
        }
    }

    // The failure bar: along the bottom edge, square and dark grey; it slides in and out over
    // a second and stays until it is swiped (or clicked) away.
    Rectangle {
        id: failureBar
        objectName: "failureBar"
        readonly property bool active: host.snack.style === "failure"
        // Kept while it slides out, after the host has let it go.
        property string message
        property real swipe: 0
        // How far it has risen: 0 hidden, 1 in its place (a resized window keeps it there).
        property real risen: active ? 1 : 0
        visible: risen > 0
        z: 10
        x: swipe
        width: parent.width
        height: failureText.implicitHeight + 32
        y: parent.height - height * risen
        radius: 0
        color: "#303030"
        onActiveChanged: if (active) { message = host.snack.message; swipe = 0 }
        Connections {
            target: host
            function onSnackChanged() { if (failureBar.active) failureBar.message = host.snack.message }
        }
        Behavior on risen { NumberAnimation { duration: 1000; easing.type: Easing.OutCubic } }
        Text {
            id: failureText
            objectName: "failureText"
            x: 16
            y: 16
            width: parent.width - 32
            text: failureBar.message
            textFormat: Text.PlainText
            wrapMode: Text.Wrap
            color: "white"
            font.pixelSize: Theme.text.bodyMedium
        }
        DragHandler {
            id: swipeHandler
            objectName: "failureSwipe"
            target: null
            yAxis.enabled: false
            onTranslationChanged: if (active) failureBar.swipe = translation.x
            onActiveChanged: {
                if (active)
                    return
                // Past a quarter of its width it goes; short of that it springs back.
                if (Math.abs(failureBar.swipe) > failureBar.width / 4)
                    host.closeShowingSnack()
                else
                    failureBar.swipe = 0
            }
        }
        TapHandler {
            onTapped: host.closeShowingSnack()
        }
    }

    // The narrow window's page snack bar.
    Rectangle {
        objectName: "pageSnackBar"
        readonly property var bar: host.pageSnack
        visible: bar.message !== undefined
        z: 10
        x: 16
        width: parent.width - 32
        height: pageText.implicitHeight + 28
        y: parent.height - height - 16
        radius: 4
        color: bar.background !== undefined ? bar.background : "transparent"
        HoverHandler {
            onHoveredChanged: host.holdPageSnack(hovered)
        }
        Text {
            id: pageText
            x: 16
            width: parent.width - 32
            anchors.verticalCenter: parent.verticalCenter
            text: parent.bar.message !== undefined ? parent.bar.message : ""
            textFormat: Text.PlainText
            wrapMode: Text.Wrap
            color: parent.bar.content !== undefined ? parent.bar.content : "white"
            font.pixelSize: Theme.text.bodyMedium
        }
    }
}
