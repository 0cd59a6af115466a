import QtQuick
import QtQuick.Controls
import Savorlark

// "使用指南": the guide of the UI language, one page per level-1 heading, with its contents
// docked at the left on a wide window and as a drawer at the trailing side otherwise.
Page {
    id: page
    objectName: "appDocPager"
    property string routeName
    property var routeArguments: ({})
    // Where the guide was opened from; it starts at that entry point.
    property string docType: "normal"
    property alias logic: logic
    readonly property bool wide: width > 720

    AppDocLogic {
        id: logic
        info: InfoPorts
        links: Links
        telemetry: Telemetry
        navigator: Navigator
        docType: page.docType
    }
    Component.onCompleted: logic.load()

    background: Rectangle { color: Theme.colors.surface }

    header: MyAppBar {
        title: qsTrId("使用指南")
        onBack: Navigator.back()
        trailing: ToolButton {
            objectName: "docContentsButton"
            visible: !page.wide && logic.loaded
            Accessible.name: qsTrId("目录")
            ToolTip.visible: hovered
            ToolTip.text: qsTrId("目录")
            contentItem: Item {
                implicitWidth: 24
                implicitHeight: 24
                AssetIcon { anchors.centerIn: parent; name: "menu"; color: Theme.colors.onSurface }
            }
            onClicked: drawer.open()
        }
    }

    PagerLoading {
        objectName: "docLoading"
        anchors.fill: parent
        visible: !logic.loaded && logic.loadError === ""
    }
    Text {
        objectName: "docError"
        anchors.centerIn: parent
        width: Math.min(parent.width - 32, 480)
        visible: logic.loadError !== ""
        text: logic.loadError
        textFormat: Text.PlainText
        wrapMode: Text.Wrap
        horizontalAlignment: Text.AlignHCenter
        color: Theme.colors.error
        font.pixelSize: Theme.text.bodyMedium
    }

    Item {
        anchors.fill: parent
        visible: logic.loaded

        AppDocContents {
            id: docked
            objectName: "docDockedContents"
            visible: page.wide
            width: 280
            height: parent.height
            logic: page.logic
        }
        CommonVerticalDivider {
            visible: page.wide
            anchors.left: docked.right
            height: parent.height
        }

        Item {
            id: area
            anchors.left: page.wide ? docked.right : parent.left
            anchors.right: parent.right
            anchors.top: parent.top
            anchors.bottom: parent.bottom

            // A guide page holds a few dozen blocks: all are built, so a block's place is known.
            Flickable {
                id: docView
                objectName: "docView"
                anchors.fill: parent
                clip: true
                focus: true
                contentWidth: width
                contentHeight: docColumn.implicitHeight + 8
                boundsBehavior: Flickable.StopAtBounds
                ScrollBar.vertical: ScrollBar {}
                Keys.onPressed: event => {
                    const step = Math.max(40, docView.height - 60)
                    if (event.key === Qt.Key_PageDown || event.key === Qt.Key_Space) page.scrollBy(step)
                    else if (event.key === Qt.Key_PageUp) page.scrollBy(-step)
                    else if (event.key === Qt.Key_Down) page.scrollBy(40)
                    else if (event.key === Qt.Key_Up) page.scrollBy(-40)
                    else if (event.key === Qt.Key_Home) docView.contentY = 0
                    else return
                    event.accepted = true
                }

                // The blocks settle their heights after they are built: the position is kept
                // until the user scrolls.
                onMovementStarted: page.positionPending = false
                Column {
                    id: docColumn
                    onImplicitHeightChanged: if (page.positionPending) positionTimer.restart()
                    width: Math.max(0, Math.min(740, docView.width - 32))
                    x: (docView.width - width) / 2
                    topPadding: 8
                    Repeater {
                        id: blocks
                        model: logic.blocks
                        delegate: AppDocBlockView {
                            width: docColumn.width
                            logic: page.logic
                        }
                    }
                }
            }
        }
    }

    // The position moves after the page's blocks are built.
    Connections {
        target: logic
        function onPositionChanged() { positionTimer.restart() }
        function onLoadedChanged() {
            if (logic.loaded && logic.opensContentsByItself()) openTimer.start()
        }
    }
    property bool positionPending: false
    function showPosition() {
        positionPending = true
        let top = 0
        if (logic.block > 0 && logic.block < blocks.count) {
            const block = blocks.itemAt(logic.block)
            if (block !== null) top = block.y
        }
        docView.contentY = Math.max(0, Math.min(top, docView.contentHeight - docView.height))
    }
    function scrollBy(delta) {
        positionPending = false
        docView.contentY = Math.max(0, Math.min(docView.contentY + delta, docView.contentHeight - docView.height))
    }

    // A timer of the page, not a queued call: it goes with the page.
    Timer {
        id: positionTimer
        interval: 0
        onTriggered: page.showPosition()
    }
    Timer {
        id: openTimer
        interval: 300
        onTriggered: if (!page.wide && page.visible) drawer.open()
    }

    Drawer {
        id: drawer
        objectName: "docDrawer"
        edge: Qt.RightEdge
        interactive: !page.wide
        width: Math.min(320, page.width * 0.8)
        height: page.height
        // Widening the window moves the contents into the docked panel.
        Connections {
            target: page
            function onWideChanged() { if (page.wide) drawer.close() }
        }
        AppDocContents {
            objectName: "docDrawerContents"
            anchors.fill: parent
            logic: page.logic
            onEntryChosen: drawer.close()
        }
    }
}
