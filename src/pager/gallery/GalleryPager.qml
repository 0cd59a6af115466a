import QtQuick
import QtQuick.Controls
import Savorlark

// Pictures full screen on black: swipe between them, zoom and pan, double-tap to zoom, slide
// a picture up or down to close, share the one shown. The mouse, the wheel and the touchpad
// do what touch does; ←/→ turn, Esc closes. The rules are GalleryPagerState's.
Page {
    id: page
    objectName: "galleryPager"
    // Given by the opener: the picture references and the one shown first; the page's title
    // (optional) goes with a share.
    property var images: []
    property int index: 0
    property alias logic: galleryState
    readonly property Item currentPicture: pager.currentItem
    background: Rectangle { color: "black" }
    focus: true

    GalleryPagerState {
        id: galleryState
        images: page.images
        title: page.title
        Component.onCompleted: index = page.index
    }

    function close() {
        Navigator.removeRoute(Navigator.routeIdOf(page))
    }

    // The arrows and Esc need the keyboard, also once the page stack has finished its move.
    Component.onCompleted: forceActiveFocus()
    StackView.onActivated: forceActiveFocus()
    Keys.onLeftPressed: pager.decrementCurrentIndex()
    Keys.onRightPressed: pager.incrementCurrentIndex()
    Keys.onEscapePressed: page.close()

    ListView {
        id: pager
        objectName: "galleryList"
        anchors.fill: parent
        orientation: ListView.Horizontal
        snapMode: ListView.SnapOneItem
        highlightRangeMode: ListView.StrictlyEnforceRange
        highlightMoveDuration: 250
        boundsBehavior: Flickable.StopAtBounds
        // A zoomed picture pans instead; at its edge the page turns by the arrows or the wheel.
        interactive: !currentItem || currentItem.zoom <= 1.0
        model: galleryState.pictures
        currentIndex: galleryState.index
        onCurrentIndexChanged: galleryState.index = currentIndex
        Component.onCompleted: positionViewAtIndex(galleryState.index, ListView.Beginning)
        delegate: Item {
            id: cell
            required property int index
            required property var modelData
            readonly property bool broken: modelData.broken
            property real zoom: 1.0
            // Where a slide has moved the picture.
            property real slideX: 0
            property real slideY: 0
            // The point a zoom animation keeps in place.
            property point zoomCentre: Qt.point(width / 2, height / 2)
            property real zoomDriver: 1.0
            objectName: "galleryPicture"
            width: pager.width
            height: pager.height
            clip: true

            // Zooms so that the picture point under (px, py) stays there.
            function zoomAround(newZoom, px, py) {
                const cx = (flick.contentX + px) / Math.max(cell.zoom, 0.01)
                const cy = (flick.contentY + py) / Math.max(cell.zoom, 0.01)
                cell.zoom = newZoom
                flick.contentX = Math.max(0, Math.min(cx * newZoom - px, flick.contentWidth - flick.width))
                flick.contentY = Math.max(0, Math.min(cy * newZoom - py, flick.contentHeight - flick.height))
            }
            function animateZoom(target, point) {
                zoomAnimation.stop()
                cell.zoomCentre = point
                cell.zoomDriver = cell.zoom
                zoomAnimation.to = target
                zoomAnimation.start()
            }
            onZoomDriverChanged: if (zoomAnimation.running) zoomAround(zoomDriver, zoomCentre.x, zoomCentre.y)
            NumberAnimation {
                id: zoomAnimation
                target: cell
                property: "zoomDriver"
                duration: galleryState.doubleTapMs
                easing.type: Easing.OutCubic
            }

            Flickable {
                id: flick
                x: cell.slideX
                y: cell.slideY
                width: cell.width
                height: cell.height
                // The picture shrinks as it is slid and keeps that scale while the page closes.
                scale: galleryState.slideScale(cell.slideX, cell.slideY, cell.width, cell.height)
                objectName: "gallerySlide"
                contentWidth: Math.max(width, width * cell.zoom)
                contentHeight: Math.max(height, height * cell.zoom)
                interactive: cell.zoom > 1.0
                boundsBehavior: Flickable.StopAtBounds
                Image {
                    id: picture
                    objectName: "galleryImage"
                    // Fitted with 5 on every side, then zoomed about the middle of the content.
                    width: (flick.width - 10) * cell.zoom
                    height: (flick.height - 10) * cell.zoom
                    x: (flick.contentWidth - width) / 2
                    y: (flick.contentHeight - height) / 2
                    visible: !cell.broken && status !== Image.Error
                    fillMode: Image.PreserveAspectFit
                    asynchronous: true
                    smooth: true
                    mipmap: true
                    source: cell.modelData.source
                }
            }
            AssetIcon {
                objectName: "galleryBroken"
                anchors.centerIn: parent
                visible: cell.broken || picture.status === Image.Error
                name: "broken_image"
                size: 48
                color: Qt.rgba(1, 1, 1, 0.5)
            }
            BusyIndicator {
                anchors.centerIn: parent
                running: picture.status === Image.Loading
                visible: running
            }

            // The gestures sit above the picture so that a zoomed picture, which pans, still
            // gets its double taps, pinches and wheel turns.
            Item {
                id: gestures
                anchors.fill: parent
                TapHandler {
                    onDoubleTapped: (eventPoint) => cell.animateZoom(galleryState.doubleTapTarget(cell.zoom),
                                                                      eventPoint.position)
                }
                PinchHandler {
                    id: pinch
                    target: null
                    property real startZoom: 1.0
                    onActiveChanged: {
                        if (active) {
                            zoomAnimation.stop()
                            startZoom = cell.zoom
                        } else {
                            const settled = galleryState.settled(cell.zoom)
                            if (settled !== cell.zoom)
                                cell.animateZoom(settled, Qt.point(cell.width / 2, cell.height / 2))
                        }
                    }
                    onActiveScaleChanged: if (active) cell.zoomAround(galleryState.duringGesture(startZoom * activeScale),
                                                                      centroid.position.x, centroid.position.y)
                }
                // The mouse wheel zooms about the pointer; a touchpad's two-finger scroll pans a
                // zoomed picture and otherwise turns the page sideways.
                WheelHandler {
                    id: wheel
                    target: null
                    property real sideways: 0
                    onWheel: (event) => {
                        const touchpad = event.pixelDelta.x !== 0 || event.pixelDelta.y !== 0
                        if (!touchpad || (event.modifiers & Qt.ControlModifier)) {
                            zoomAnimation.stop()
                            cell.zoomAround(galleryState.wheelZoom(cell.zoom, event.angleDelta.y), event.x, event.y)
                        } else if (cell.zoom > 1.0) {
                            flick.contentX = Math.max(0, Math.min(flick.contentX - event.pixelDelta.x, flick.contentWidth - flick.width))
                            flick.contentY = Math.max(0, Math.min(flick.contentY - event.pixelDelta.y, flick.contentHeight - flick.height))
                        } else {
                            sideways += event.pixelDelta.x
                            if (Math.abs(sideways) > cell.width / 4) {
                                if (sideways < 0) pager.incrementCurrentIndex()
                                else pager.decrementCurrentIndex()
                                sideways = 0
                            }
                        }
                    }
                }
                // Sliding the picture (touch or mouse) closes the page past the distance up or down.
                DragHandler {
                    id: slide
                    target: null
                    enabled: cell.zoom <= 1.0
                    xAxis.enabled: false
                    onActiveChanged: {
                        if (active) {
                            springBack.stop()
                        } else if (galleryState.closesOnRelease(cell.slideX, cell.slideY)) {
                            page.close()
                        } else {
                            springBack.start()
                        }
                    }
                    onTranslationChanged: if (active) {
                        cell.slideX = translation.x
                        cell.slideY = translation.y
                    }
                }
            }
            ParallelAnimation {
                id: springBack
                NumberAnimation { target: cell; property: "slideX"; to: 0; duration: galleryState.springBackMs; easing.type: Easing.OutCubic }
                NumberAnimation { target: cell; property: "slideY"; to: 0; duration: galleryState.springBackMs; easing.type: Easing.OutCubic }
            }
        }
    }

    ToolButton {
        objectName: "galleryBack"
        ToolTip.visible: hovered
        ToolTip.delay: 600
        ToolTip.text: qsTrId("返回") + "  " + DesktopKeys.text(StandardKey.Back, "Alt+Left")
        x: 16
        y: 16
        implicitWidth: 48
        implicitHeight: 48
        Accessible.name: qsTrId("返回")
        contentItem: AssetIcon { name: "arrow_back"; size: 24 * Theme.textScale; color: "white" }
        onClicked: page.close()
    }

    RoundButton {
        objectName: "galleryShare"
        ToolTip.visible: hovered
        ToolTip.delay: 600
        ToolTip.text: qsTrId("分享")
        anchors.right: parent.right
        anchors.bottom: parent.bottom
        anchors.margins: 16
        implicitWidth: 40 + 8 * Theme.textScale
        implicitHeight: implicitWidth
        radius: 16
        Accessible.name: qsTrId("分享")
        background: Rectangle { radius: 16; color: Qt.rgba(0, 0, 0, 0.26) }
        contentItem: AssetIcon { name: "share"; size: 24 * Theme.textScale; color: Qt.rgba(1, 1, 1, 0.6) }
        onClicked: galleryState.share(page)
    }
}
