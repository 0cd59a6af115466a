import QtQuick
import QtQuick.Controls
import QtQuick.Layouts
import Savorlark

// The search tab: the box, then the recent searches and the tag tree, the result tabs, or
// the not-found view. Layout and bindings only; SearchLogic searches and keeps the state.
Page {
    id: page
    objectName: "searchPage"

    property alias logic: logic
    // The main window shows the tab: typing goes straight into the box (there is no
    // on-screen keyboard to raise on the desktop).
    function tabShown() { box.forceActiveFocus() }
    // A hidden tab keeps no keyboard: typing on another tab must not land in the box.
    onVisibleChanged: if (!visible && box.activeFocus) box.focus = false
    readonly property SearchState searchState: logic.state

    // The main window hands its logic over when it makes this tab: its search entry runs here,
    // with the text in the box so the results say what they were found for.
    property MainPagerLogic mainLogic: null
    onMainLogicChanged: if (mainLogic && mainLogic.searchText !== "") logic.onSearch(mainLogic.searchText, false, true)
    Connections {
        target: page.mainLogic
        function onSearchRequested(text) { logic.onSearch(text, false, true) }
    }

    // Opened as a page of its own (a pantry item's "搜索菜谱" away from the main window): the
    // text searched at once, and a bar with the way back.
    property string initialText: ""
    readonly property bool standalone: initialText !== ""
    property bool initialSearched: false
    function searchInitial() {
        if (!standalone || initialSearched)
            return
        initialSearched = true
        logic.onSearch(initialText, false, true)
    }
    Component.onCompleted: searchInitial()
    onInitialTextChanged: searchInitial()
    header: MyAppBar {
        objectName: "searchPageBar"
        visible: page.standalone
        title: qsTrId("搜索")
        onBack: Navigator.back()
    }

    SearchLogic {
        id: logic
        recipes: Session.recipes
        tags: Session.tags
        user: Session.user
        navigator: Navigator
        devPorts: DevPorts
        devCodes: Session.searchDevCodes
        onBoxTextChanged: if (box.text !== boxText) box.text = boxText
        onSnackBar: function(text) { DialogKit.showSnackBar(text) }
        onDropFocus: page.forceActiveFocus()
        onConfirmResetRequested: {
            DialogKit.showMyDialog(qsTrId("重置迁移"), qsTrId("将清除迁移记录、退出登录并删除本机数据，确定继续吗？"), [
                { text: qsTrId("取消"), onTap: function() { DialogKit.closeDialog() } },
                { text: qsTrId("确定"), isDelete: true, onTap: function() {
                    DialogKit.closeDialog()
                    logic.resetMigrationConfirmed()
                } }
            ])
        }
    }

    background: Rectangle { color: Theme.colors.surface }

    TagMenu {
        id: tagMenu
        tags: Session.tags
        dialogs: Session.tagDialogs
        recipes: Session.recipes
    }
    RecipeContextMenu {
        id: recipeMenu
    }

    TapHandler {
        onTapped: page.forceActiveFocus()
    }

    ColumnLayout {
        anchors.top: parent.top
        anchors.bottom: parent.bottom
        anchors.horizontalCenter: parent.horizontalCenter
        width: Math.min(parent.width, 600)
        spacing: 0

        RowLayout {
            Layout.fillWidth: true
            Layout.leftMargin: 16
            Layout.rightMargin: 16
            Layout.topMargin: 8
            Layout.bottomMargin: 4
            spacing: 8
            AppTextField {
                id: box
                objectName: "searchBox"
                Layout.fillWidth: true
                Layout.preferredHeight: 44
                leftPadding: 12
                placeholderText: qsTrId("🔍点击输入搜索内容")
                inputMethodHints: Qt.ImhNoPredictiveText
                background: Rectangle {
                    radius: 10
                    color: Theme.styles.foodGroupColor
                }
                onTextChanged: logic.boxText = text
                onAccepted: logic.onEditingComplete()
            }
            ToolButton {
                objectName: "searchClear"
                ToolTip.visible: hovered
                ToolTip.delay: 600
                ToolTip.text: qsTrId("清除")
                Layout.preferredWidth: 43
                Layout.preferredHeight: 43
                onClicked: logic.topBarCancelOnClick()
                background: Rectangle {
                    radius: 8
                    color: Theme.styles.foodGroupColor
                }
                contentItem: AppSymbolIcon {
                    symbol: 0xE5CD
                    size: 20
                    color: Theme.styles.baseOnClickBackground
                }
            }
        }

        // Recent searches and the tag tree.
        Flickable {
            id: historyView
            objectName: "historyView"
            Layout.fillWidth: true
            Layout.fillHeight: true
            visible: page.searchState.pagerType === SearchState.Normal
            clip: true
            contentHeight: historyColumn.implicitHeight
            onMovementStarted: page.forceActiveFocus()
            ScrollBar.vertical: ScrollBar {
                objectName: "historyScrollBar"
                policy: ScrollBar.AlwaysOn
                visible: size < 1
            }
            Column {
                id: historyColumn
                width: parent.width
                readonly property bool hasHistory: page.searchState.history.length > 0
                RowLayout {
                    visible: historyColumn.hasHistory
                    width: parent.width
                    Text {
                        Layout.leftMargin: 16
                        Layout.topMargin: 8
                        Layout.bottomMargin: 8
                        Layout.fillWidth: true
                        // Shown as written.
                        text: "最近搜索"
                        textFormat: Text.PlainText
                        color: Theme.colors.onSurface
                        opacity: 0.54
                        font.pixelSize: Theme.text.bodySmall
                    }
                    ToolButton {
                        objectName: "clearHistory"
                        ToolTip.visible: hovered
                        ToolTip.delay: 600
                        ToolTip.text: qsTrId("清除")
                        Layout.preferredWidth: 50
                        Layout.preferredHeight: 30
                        Layout.rightMargin: 16
                        onClicked: logic.clearHistory()
                        contentItem: AppSymbolIcon {
                            symbol: 0xE872
                            size: 16
                            color: Theme.colors.onSurfaceVariant
                        }
                    }
                }
                Flow {
                    objectName: "historyWords"
                    visible: historyColumn.hasHistory
                    x: 8
                    width: parent.width - 16
                    spacing: 8
                    bottomPadding: 16
                    Repeater {
                        model: page.searchState.history
                        delegate: ItemDelegate {
                            required property string modelData
                            padding: 8
                            text: modelData
                            font.pixelSize: Theme.text.titleSmall
                            onClicked: logic.historySearch(modelData)
                        }
                    }
                }
                Text {
                    visible: tagTree.count > 0
                    leftPadding: 16
                    topPadding: historyColumn.hasHistory ? 4 : 16
                    text: qsTrId("分类")
                    textFormat: Text.PlainText
                    color: Theme.colors.onSurface
                    opacity: 0.54
                    font.pixelSize: Theme.text.bodySmall
                }
                TagGroupsView {
                    id: tagTree
                    objectName: "searchTags"
                    width: parent.width
                    height: contentHeight + 8
                    interactive: false
                    model: tagGroups
                    onTagClicked: function(uid) { logic.tagSearch(uid) }
                    onTagLongClicked: function(uid, pos) { tagMenu.showTag(uid, pos) }
                }
            }
        }
        TagTreeGroups {
            id: tagGroups
            tags: Session.tags
        }

        // The result tabs.
        ColumnLayout {
            objectName: "resultView"
            Layout.fillWidth: true
            Layout.fillHeight: true
            visible: page.searchState.pagerType === SearchState.SearchResult
            spacing: 0
            TabBar {
                id: tabs
                objectName: "resultTabs"
                Layout.fillWidth: true
                Layout.topMargin: 8
                currentIndex: page.searchState.currentTab
                onCurrentIndexChanged: page.searchState.currentTab = currentIndex
                Repeater {
                    model: page.searchState.groups
                    delegate: TabButton {
                        required property string title
                        text: title
                        width: implicitWidth
                    }
                }
            }
            StackLayout {
                Layout.fillWidth: true
                Layout.fillHeight: true
                currentIndex: page.searchState.currentTab
                Repeater {
                    model: page.searchState.groups
                    delegate: Item {
                        id: tabPage
                        required property int index
                        required property int count
                        readonly property RecipeListModel rows: page.searchState.rowsOf(index)
                        Column {
                            objectName: "resultNotFound"
                            anchors.centerIn: parent
                            visible: tabPage.count === 0
                            spacing: 16
                            ErrorImage { anchors.horizontalCenter: parent.horizontalCenter; kind: 0 }
                            Text {
                                text: qsTrId("没有匹配搜索结果")
                                textFormat: Text.PlainText
                                color: Theme.colors.onSurface
                                font.pixelSize: Theme.text.bodySmall
                            }
                        }
                        ListView {
                            id: resultList
                            objectName: "resultList"
                            anchors.fill: parent
                            visible: tabPage.count > 0
                            clip: true
                            model: tabPage.rows
                            reuseItems: true
                            onMovementStarted: logic.onResultScrolled()
                            // One Tab stop: the arrows move the current row, Enter opens it and
                            // the Menu key asks for its menu (the rows' menu buttons take no Tab).
                            activeFocusOnTab: true
                            keyNavigationEnabled: true
                            currentIndex: -1
                            highlightMoveDuration: 0
                            Keys.onPressed: (event) => {
                                const row = resultList.currentItem
                                if (row && DesktopKeys.asksMenu(event.key, event.modifiers)) {
                                    recipeMenu.showRow(row.info, row.mapToItem(null, row.width - 24, row.height / 2))
                                    event.accepted = true
                                    return
                                }
                                resultKeys.handle(event)
                            }
                            highlight: FocusRing { target: resultList; radius: 4 }
                            DesktopListKeys {
                                id: resultKeys
                                view: resultList
                                onActivated: (index) => logic.recipeOnClick(tabPage.rows.uidAt(index))
                            }
                            ScrollBar.vertical: ScrollBar {
                                objectName: "resultScrollBar"
                                policy: ScrollBar.AlwaysOn
                                visible: size < 1
                            }
                            delegate: Item {
                                id: resultRow
                                required property var info
                                required property string uid
                                width: ListView.view.width
                                height: 96
                                RecipeItem {
                                    anchors.fill: parent
                                    info: resultRow.info
                                    showType: RecipeRows.UpdateTime
                                    imageWidth: 120
                                    imageHeight: 80
                                    noMaterial: true
                                    onClicked: logic.recipeOnClick(resultRow.uid)
                                    onLongClicked: (pos) => recipeMenu.showRow(resultRow.info, pos)
                                    trailing: Component {
                                        ToolButton {
                                            objectName: "resultMore"
                                            width: 48
                                            height: 48
                                            focusPolicy: Qt.NoFocus
                                            onPressed: recipeMenu.showRow(resultRow.info, mapToItem(null, width / 2, height / 2))
                                            ToolTip.visible: hovered
                                            ToolTip.delay: 600
                                            ToolTip.text: qsTrId("更多")
                                            contentItem: AppSymbolIcon {
                                                symbol: 0xE5D4
                                                size: 24 * Theme.textScale
                                                color: Theme.colors.onSurfaceVariant
                                            }
                                        }
                                    }
                                }
                            }
                        }
                    }
                }
            }
        }

        MyErrorWidget {
            objectName: "searchEmpty"
            Layout.fillWidth: true
            Layout.fillHeight: true
            visible: page.searchState.pagerType === SearchState.Empty
            message: qsTrId("没有匹配搜索结果")
            buttons: [{ text: qsTrId("返回"), onTap: function() { logic.topBarCancelOnClick() } }]
        }
    }
}
