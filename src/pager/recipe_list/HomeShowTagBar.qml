import QtQuick
import QtQuick.Controls
import QtQuick.Layouts
import Savorlark

// The home list's tag bar: "全部", one chip per tag in tree order (a top tag's group set off
// by 24), and the button that opens the tag picker.
Item {
    id: bar

    required property RecipeListPageLogic logic

    signal tagLongClicked(string uid, point windowPos)
    signal expand()

    // Animates the chips so that this one starts the bar (150 ms). The list following its
    // sections asks at every scroll step while another tag's section is at the top: asked again
    // for the chip the bar already starts with, or glides to, nothing moves (placing the list
    // at the chip made and laid out chips on every step).
    property int shownChip: -1
    property real shownChipX: 0
    // A glide on its way ends where it was going before the next one starts: restarted from its
    // slow start at each section, the bar fell further behind the faster the sections passed,
    // until the chip it went for was no longer made and every chip of the bar was made again.
    // A chip already made is glided to by its place; only one further away is placed by the
    // list, which makes the chips there.
    function showChip(index) {
        const at = chipScroll.running ? chipScroll.to : chips.contentX
        if (index === shownChip && at === shownChipX)
            return
        if (chipScroll.running)
            chipScroll.complete()
        const from = chips.contentX
        const cell = chips.itemAtIndex(index)
        let to
        if (cell) {
            // Whole pixels, as the list places a chip.
            to = Math.round(Math.max(chips.originX, Math.min(cell.x, chips.originX + chips.contentWidth - chips.width)))
        } else {
            chips.positionViewAtIndex(index, ListView.Beginning)
            to = chips.contentX
            chips.contentX = from
        }
        chipScroll.to = to
        chipScroll.restart()
        shownChip = index
        shownChipX = to
    }
    // New chips or another width: the place of a chip is worked out again.
    Connections {
        target: bar.logic
        function onBarChanged() { bar.shownChip = -1 }
    }

    NumberAnimation {
        id: chipScroll
        target: chips
        property: "contentX"
        duration: 150
        easing.type: Easing.InOutQuad
    }

    RowLayout {
        anchors.fill: parent
        spacing: 0
        Item { Layout.preferredWidth: 6 }
        HomeNoSonTagWidget {
            objectName: "allChip"
            Layout.alignment: Qt.AlignVCenter
            name: qsTrId("全部")
            countText: String(bar.logic.totalCount)
            isSelect: bar.logic.contentType === RecipeListPageLogic.All
            onClicked: bar.logic.onAllClick()
        }
        // The chips of the next bar's width made after the first frame: the bar glides one
        // chip further at each section the list passes, and made a chip mid-step at each of
        // the first sections before any had left for its pool.
        ViewWarmer {
            view: chips
            active: bar.visible
            screens: 2
        }
        ListView {
            id: chips
            objectName: "tagChips"
            // Takes what the two ends leave, however many chips it holds.
            Layout.preferredWidth: 0
            Layout.fillWidth: true
            Layout.fillHeight: true
            Layout.leftMargin: 8
            orientation: ListView.Horizontal
            clip: true
            spacing: 0
            boundsBehavior: Flickable.StopAtBounds
            model: bar.logic.bar
            // Chips that scroll in take the places of those that left.
            reuseItems: true
            onWidthChanged: bar.shownChip = -1
            // One Tab stop however many tags there are: the arrows move the ring over the chips,
            // Enter or Space chooses the ringed tag, the menu key or Shift+F10 opens its menu.
            activeFocusOnTab: true
            keyNavigationEnabled: true
            currentIndex: -1
            highlightMoveDuration: 0
            Keys.onPressed: (event) => chipKeys.handle(event)
            DesktopListKeys {
                id: chipKeys
                view: chips
                onActivated: (index) => {
                    const cell = chips.itemAtIndex(index)
                    if (cell)
                        bar.logic.onTagClick(cell.uid)
                }
                onMenuRequested: (index) => {
                    const cell = chips.itemAtIndex(index)
                    if (cell)
                        bar.tagLongClicked(cell.uid, cell.mapToItem(null, cell.width / 2, cell.height / 2))
                }
            }
            delegate: Item {
                id: chipCell
                required property int index
                required property string uid
                required property string name
                required property string countText
                required property bool isSon
                required property bool gapBefore
                width: chip.implicitWidth + (gapBefore ? 24 : 0)
                height: ListView.view.height
                HomeNoSonTagWidget {
                    id: chip
                    objectName: "barChip"
                    x: chipCell.gapBefore ? 24 : 0
                    anchors.verticalCenter: parent.verticalCenter
                    name: chipCell.name
                    countText: chipCell.countText
                    isSelect: bar.logic.contentType === RecipeListPageLogic.Tag
                              && bar.logic.selectedTagUid === chipCell.uid
                    isSon: chipCell.isSon
                    focusPolicy: Qt.NoFocus
                    onClicked: bar.logic.onTagClick(chipCell.uid)
                    onLongClicked: (pos) => bar.tagLongClicked(chipCell.uid, pos)
                    FocusRing {
                        target: chips
                        visible: shown && chipCell.ListView.isCurrentItem
                        anchors.fill: parent
                        radius: 6
                    }
                }
            }
        }
        ToolButton {
            objectName: "tagBarExpand"
            ToolTip.visible: hovered
            ToolTip.delay: 600
            ToolTip.text: qsTrId("分类")
            Layout.preferredWidth: 44
            Layout.preferredHeight: 44
            onClicked: bar.expand()
            contentItem: AppSymbolIcon {
                symbol: 0xE5CF
                size: 24 * Theme.textScale
                color: Theme.colors.onSurface
            }
        }
    }
}
