import QtQuick
import QtQuick.Controls
import QtQuick.Layouts
import Savorlark

// The one page on which a recipe is created and edited: cover, name, description, source
// address, tags, ingredients, steps and records on one scrolling page at most 600 wide. Every
// change is stored shortly after it is made; the check-mark button finishes. Opened on
// "/edit_recipe" with {PagerTyp, analytics_action_id, analytics_method, recipeInfo}.
Page {
    id: page
    objectName: "editRecipePage"

    property string routeName
    property var routeArguments: ({})
    property alias logic: logic
    property alias flick: flick
    property alias foodSection: foodSection
    property alias stepSection: stepSection
    property alias insertBar: insertBar
    // Line and step entries by key, for focus requests.
    property var rows: ({})
    readonly property Item focusedInput: {
        const item = page.Window.activeFocusItem
        return item && item.editorInputKind !== undefined ? item : null
    }

    function registerRow(key, item) { rows[key] = item }
    function unregisterRow(key, item) { if (rows[key] === item) delete rows[key] }
    function close(result) {
        const route = Navigator.routeIdOf(page)
        if (route > 0)
            Navigator.removeRoute(route, result)
    }
    function dropFocus() { focusSink.forceActiveFocus() }
    // The input asked for may be made only now (the line Enter adds): the focus moves once
    // the next frame is drawn, and keys typed meanwhile wait for it.
    function requestFocus(key, amount) {
        focusMove.key = key
        focusMove.amount = amount
        focusMove.frames = 0
        keyHold.hold(page.Window.window)
        if (!page.Window.window)
            focusMove.move()
    }
    // The next or previous input in page order (the focus chain holds buttons too).
    function moveFocus(forward) {
        let item = page.focusedInput
        for (let i = 0; item && i < 400; ++i) {
            item = item.nextItemInFocusChain(forward)
            if (item && item.editorInputKind !== undefined && item.visible) {
                item.forceActiveFocus()
                return
            }
        }
    }

    background: Rectangle { color: Theme.colors.surface }

    EditRecipeLogic {
        id: logic
        recipes: Session.recipes
        tags: Session.tags
        user: Session.user
        navigator: Navigator
        dialogs: DialogKit
        pagePorts: PagePorts
        telemetry: Telemetry
        syncs: SyncRequests
        links: Links
        clipboard: Clipboard
        picker: ImagePicker
        stamps: RecordStamps
        routeArguments: page.routeArguments
        stepEditor: stepSection.document.editor
        // Later: a page that closes while it is being made is not a route yet.
        onCloseRequested: (result) => Qt.callLater(page.close, result)
        onOpenDetailsRequested: (uid) => {
            const navigator = Navigator
            page.close(null)
            navigator.openPage(DetailsRoutes.page, DetailsRoutes.recipeArguments(uid))
        }
        onFocusRequested: (key, amount) => page.requestFocus(key, amount)
        onFocusDropped: page.dropFocus()
        onDocumentPicturePicked: (name) => stepSection.insertPicture(name)
        onStepDocumentShown: scrollTimer.restart()
    }

    Component.onCompleted: logic.start()
    Component.onDestruction: logic.pageClosing()
    Timer { interval: 0; running: true; onTriggered: logic.firstFrameShown() }

    EditKeyHold {
        id: keyHold
        onFrameShown: focusMove.move()
    }
    QtObject {
        id: focusMove
        property string key
        property bool amount
        property int frames: 0
        function move() {
            const row = page.rows[key]
            // A row still being made is waited for a few frames; the keys go on regardless.
            if (!row && ++frames < 5 && page.Window.window) {
                keyHold.waitFrame()
                return
            }
            if (row) {
                if (amount) row.focusAmount()
                else row.focusName()
            }
            keyHold.release()
        }
    }
    // The step document comes into view at its start once it is laid out.
    Timer {
        id: scrollTimer
        interval: 200
        onTriggered: {
            const y = stepSection.mapToItem(content, 0, 0).y
            flick.contentY = Math.max(0, Math.min(y, flick.contentHeight - flick.height))
        }
    }
    Item { id: focusSink; focus: false; activeFocusOnTab: false }

    // Back: leaves the page, which stores what is pending as it goes (as Esc and Alt+Left do).
    // Declared before the page's content, so Tab reaches it first as the eye does.
    ToolButton {
        objectName: "editorBackButton"
        z: 2
        anchors.left: parent.left
        anchors.top: parent.top
        anchors.leftMargin: 8 + Math.max(0, (page.width - 600) / 2 - 56)
        anchors.topMargin: 20
        enabled: !logic.completing
        contentItem: AppSymbolIcon { symbol: 0xE5C4; color: Theme.colors.onSurface }
        ToolTip.visible: hovered
        ToolTip.delay: 600
        ToolTip.text: qsTrId("返回") + "  " + DesktopKeys.text(StandardKey.Back, "Alt+Left")
        onClicked: page.close()
    }
    Flickable {
        id: flick
        objectName: "editScroll"
        anchors.top: parent.top
        anchors.left: parent.left
        anchors.right: parent.right
        anchors.bottom: insertBar.visible ? insertBar.top : parent.bottom
        contentHeight: content.height
        clip: true
        boundsBehavior: Flickable.StopAtBounds
        ScrollBar.vertical: ScrollBar {}

        DesktopLimitSizePager {
            width: flick.width
            height: content.height
            Column {
                id: content
                objectName: "editContent"
                width: Math.min(flick.width, 600)

                DetailsImage {
                    objectName: "coverSlot"
                    width: content.width
                    isStep: false
                    reference: logic.cover
                    onReferenceEdited: (value) => logic.coverEdited(value)
                }

                component FieldLabel: Text {
                    textFormat: Text.PlainText
                    font.pixelSize: Theme.text.titleLarge
                    color: Theme.colors.onSurface
                    topPadding: 12
                }

                Column {
                    x: 24
                    width: content.width - 48
                    FieldLabel { text: qsTrId("%1：").arg(qsTrId("名称")) }
                    AppTextField {
                        id: nameField
                        objectName: "nameField"
                        property string editorInputKind: "plain"
                        width: parent.width
                        font.pixelSize: Theme.text.headlineSmall
                        background: null
                        leftPadding: 0
                        text: logic.ready ? logic.name : ""
                        onTextEdited: logic.setName(text)
                        onAccepted: descriptionField.forceActiveFocus()
                    }
                    FieldLabel { text: qsTrId("%1：").arg(qsTrId("描述")) }
                    AppTextArea {
                        id: descriptionField
                        objectName: "descriptionField"
                        property string editorInputKind: "plain"
                        property bool loaded: false
                        width: parent.width
                        wrapMode: TextEdit.Wrap
                        textFormat: TextEdit.PlainText
                        font.pixelSize: Theme.text.bodyLarge + 2
                        color: Theme.colors.onSurface
                        background: null
                        leftPadding: 0
                        Connections {
                            target: logic
                            function onReadyChanged() {
                                descriptionField.text = logic.description
                                descriptionField.loaded = true
                            }
                            function onTextRefused() {
                                if (descriptionField.text !== logic.description)
                                    descriptionField.text = logic.description
                            }
                        }
                        onTextChanged: if (loaded) logic.setDescription(text)
                    }
                    FieldLabel { text: qsTrId("%1：").arg(qsTrId("网址")) }
                    RowLayout {
                        width: parent.width
                        AppTextField {
                            id: originField
                            objectName: "originField"
                            property string editorInputKind: "plain"
                            Layout.fillWidth: true
                            placeholderText: qsTrId("菜谱原始链接")
                            font.pixelSize: Theme.text.bodyLarge + 2
                            background: null
                            leftPadding: 0
                            text: logic.ready ? logic.originUri : ""
                            onTextEdited: logic.setOriginUri(text)
                            onAccepted: page.moveFocus(true)
                        }
                        ToolButton {
                            objectName: "openOriginButton"
                            ToolTip.visible: hovered
                            ToolTip.delay: 600
                            ToolTip.text: qsTrId("打开")
                            contentItem: AppSymbolIcon { symbol: 0xE89E; color: Theme.colors.onSurfaceVariant }
                            onClicked: logic.openOrigin()
                        }
                    }
                    FieldLabel { text: qsTrId("%1：").arg(qsTrId("分类")) }
                    Item {
                        width: parent.width
                        height: chips.height + 12
                        TapHandler { onTapped: logic.jumpToSelectTagPager() }
                        Flow {
                            id: chips
                            objectName: "tagChips"
                            y: 6
                            width: parent.width
                            spacing: 8
                            Repeater {
                                model: logic.tagNames
                                delegate: TagChip {
                                    required property string modelData
                                    name: modelData
                                    onClicked: logic.jumpToSelectTagPager()
                                    onLongClicked: logic.jumpToSelectTagPager()
                                }
                            }
                            Button {
                                objectName: "addTagChip"
                                flat: true
                                leftPadding: 8
                                rightPadding: 12
                                contentItem: Row {
                                    spacing: 4
                                    AppSymbolIcon { symbol: 0xE145; size: 16; color: Theme.colors.onSurface; anchors.verticalCenter: parent.verticalCenter }
                                    Text { text: qsTrId("添加"); textFormat: Text.PlainText; color: Theme.colors.onSurface; font.pixelSize: Theme.text.labelLarge; anchors.verticalCenter: parent.verticalCenter }
                                }
                                background: Rectangle {
                                    radius: 8
                                    color: "transparent"
                                    border.width: 1
                                    border.color: Theme.colors.outlineVariant
                                }
                                onClicked: logic.jumpToSelectTagPager()
                            }
                        }
                    }
                }

                EditFoodSection {
                    id: foodSection
                    width: content.width
                    logic: logic
                    page: page
                }
                EditStepSection {
                    id: stepSection
                    width: content.width
                    logic: logic
                    page: page
                }
                Item {
                    objectName: "stepDocumentStrip"
                    width: content.width
                    height: 32
                    TapHandler {
                        onTapped: if (logic.stepTextMode) stepSection.document.forceActiveFocus()
                    }
                }
                EditRecordSection {
                    width: content.width
                    logic: logic
                }
                Item { width: 1; height: 32 }
            }
        }
    }

    // Done, also by the window's save key while this page is on top.
    Shortcut {
        objectName: "doneShortcut"
        sequences: DesktopKeys.of(StandardKey.Save, "Ctrl+S")
        enabled: Navigator.depth > 0 && Navigator.currentItem() === page && !logic.completing
        onActivated: logic.completeEditing()
    }
    RoundButton {
        objectName: "doneButton"
        anchors.right: parent.right
        anchors.top: parent.top
        anchors.rightMargin: 8 + Math.max(0, (page.width - 600) / 2 - 56)
        anchors.topMargin: 24
        radius: 16
        enabled: !logic.completing
        background: Rectangle { radius: 16; color: Theme.colors.primary }
        contentItem: AppSymbolIcon { symbol: 0xE5CA; color: Theme.colors.onPrimary }
        ToolTip.visible: hovered
        ToolTip.delay: 600
        ToolTip.text: qsTrId("完成") + "  " + DesktopKeys.text(StandardKey.Save, "Ctrl+S")
        onClicked: logic.completeEditing()
    }

    EditInsertBar {
        id: insertBar
        objectName: "insertBar"
        anchors.left: parent.left
        anchors.right: parent.right
        anchors.bottom: parent.bottom
        input: page.focusedInput
        onInsertText: (text) => foodSection.insertAtCaret(text)
        onPictureRequested: logic.pickDocumentPicture()
        onSeparatorRequested: stepSection.document.insertSeparator()
    }
}
