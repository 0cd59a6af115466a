import QtQuick
import QtQuick.Controls
import Qt.labs.qmlmodels
import Savorlark

// A column of the detail page as one list that makes only the rows it shows: the parts named
// in `parts` (see DetailsPageRows), each row laid out inside the paddings given here. A long
// recipe (many steps with pictures, many records) opens without making every row first.
ListView {
    id: list
    required property DetailsLogic logic
    property LinkTermSet termSet
    property alias parts: rows.parts
    // Insets of the header's title block and description, of the ingredient and step rows,
    // and of the record rows.
    property var titlePadding: m.mobilePadding
    property var descriptionPadding: m.mobilePadding
    // The wide layout's right column: the cover lines up with the step pictures under it, clear
    // of the column's scroll bar. None: full width, or the narrow margin.
    property var coverPadding: null
    property var sectionPadding: m.mobilePadding
    property var recordPadding: m.mobilePaddingExp
    // The record rows reach further right than the others, but stay a little clear of the scroll bar
    // (the room is kept while the bar is hidden too, so its showing moves no row).
    readonly property real recordRight: Math.max(recordPadding.right, rowBar.width + 4)
    // The web addresses' place, and the gaps around them; the gap of the "end" row.
    property real originLeft: 24
    property real originRight: 24
    property real originTop: m.basePaddingV * 2
    property real originBottom: m.basePaddingH
    property real endGap: m.basePaddingV

    readonly property var m: logic.metrics
    // Read once for all rows: a read of the theme's table makes a script object of it.
    readonly property real bodySize: m.bodySize * Theme.textScale
    readonly property real fontSize: m.foodSize * Theme.textScale
    readonly property color textColor: Theme.colors.onSurface
    readonly property color amountColor: Qt.rgba(textColor.r, textColor.g, textColor.b, 0.54)
    readonly property color timeColor: Qt.rgba(textColor.r, textColor.g, textColor.b, 0.3)
    readonly property real timeSize: Theme.text.bodySmall
    readonly property color dashColor: Theme.colors.outlineVariant
    readonly property color pictureGround: Theme.styles.surface2
    readonly property color dividerColor: Theme.styles.cardSlideColor

    function showRecordMenu(uid, windowPos) {
        recordMenu.recordUid = uid
        recordMenu.popupAt(windowPos)
    }

    // A new width lays the rows out again at new heights, and the view keeps its first made row
    // in place while the rows above it grow out of sight: a column shown from its top stays there.
    onWidthChanged: if (atYBeginning) Qt.callLater(list.positionViewAtBeginning)

    clip: true
    cacheBuffer: 0
    currentIndex: -1
    keyNavigationEnabled: false
    highlightFollowsCurrentItem: false
    ScrollBar.vertical: ScrollBar { id: rowBar; objectName: "rowScrollBar"; policy: ScrollBar.AlwaysOn; visible: size < 0.99 }

    // Tab passes the rows in list order, also those not made yet: where the focus chain would
    // leave the list (its next stop is outside, or back before this row), the next row with a
    // stop is brought into view, which makes it, and takes the focus.
    function rowOf(item) {
        let row = item
        while (row && row.parent !== contentItem) row = row.parent
        return row && row.index !== undefined ? row : null
    }
    function stopIn(item, forward) {
        if (!item.visible || !item.enabled) return null
        const kids = item.children
        if (!forward)
            for (let i = kids.length - 1; i >= 0; --i) {
                const found = stopIn(kids[i], forward)
                if (found) return found
            }
        if (item.activeFocusOnTab && item !== contentItem) return item
        if (forward)
            for (let i = 0; i < kids.length; ++i) {
                const found = stopIn(kids[i], forward)
                if (found) return found
            }
        return null
    }
    function tabPast(from: Item, forward: bool): bool {
        const row = rowOf(from)
        if (!row) return false
        const next = from.nextItemInFocusChain(forward)
        const nextRow = next ? rowOf(next) : null
        if (nextRow && (forward ? nextRow.index >= row.index : nextRow.index <= row.index)) return false
        for (let i = row.index + (forward ? 1 : -1); i >= 0 && i < count; i += forward ? 1 : -1) {
            positionViewAtIndex(i, ListView.Contain)
            const item = itemAtIndex(i)
            const stop = item ? stopIn(item, forward) : null
            if (stop) {
                stop.forceActiveFocus(forward ? Qt.TabFocusReason : Qt.BacktabFocusReason)
                return true
            }
        }
        return false
    }
    ListTabOrder { view: list }

    model: DetailsPageRows {
        id: rows
        logic: list.logic
    }

    delegate: DelegateChooser {
        role: "part"
        DelegateChoice {
            roleValue: "cover"
            delegate: Item {
                objectName: "coverBar"
                required property int index
                width: list.width
                // Sizes follow what is shown, never the item's visibility: a page under
                // another one is invisible, and collapsing it would lose its scroll positions.
                height: list.logic.cover === "" ? list.m.coverEmptyHeight : cover.height + (cover.margin * 2)
                Component.onCompleted: DesktopKeys.keepViewOrder(this)
                DetailsPicture {
                    id: cover
                    objectName: "coverPicture"
                    readonly property real margin: list.m.coverFullBleed || !list.m.narrow ? 0 : list.m.basePaddingH
                    visible: list.logic.cover !== ""
                    x: list.coverPadding ? list.coverPadding.left : margin
                    y: margin
                    width: list.coverPadding ? parent.width - list.coverPadding.left - list.coverPadding.right : parent.width - 2 * margin
                    height: list.logic.cover !== "" ? width * (list.m.coverFullBleed ? 0.96 : 0.618) : 0
                    radius: list.m.coverFullBleed ? 0 : 14
                    source: list.logic.cover
                    opens: !list.logic.isCookFile
                    onTapped: list.logic.imageOnclick()
                }
            }
        }
        DelegateChoice {
            roleValue: "title"
            delegate: DetailsTitleBlock {
                required property int index
                width: list.width
                logic: list.logic
                insets: list.titlePadding
                Component.onCompleted: DesktopKeys.keepViewOrder(this)
            }
        }
        DelegateChoice {
            roleValue: "description"
            delegate: Item {
                required property int index
                readonly property bool shows: list.logic.description !== ""
                visible: shows
                width: list.width
                height: shows ? description.implicitHeight + list.descriptionPadding.top : 0
                Component.onCompleted: DesktopKeys.keepViewOrder(this)
                LinkedRecipeText {
                    id: description
                    objectName: "description"
                    x: list.descriptionPadding.left
                    y: list.descriptionPadding.top
                    width: parent.width - list.descriptionPadding.left - list.descriptionPadding.right
                    sourceText: list.logic.description
                    termSet: list.termSet
                    font.pixelSize: list.bodySize
                }
            }
        }
        DelegateChoice {
            roleValue: "food"
            delegate: DetailsFoodItem { view: list }
        }
        DelegateChoice {
            roleValue: "stepHeading"
            // The heading, then while the pictures are being placed a wheel; a failed
            // placement offers "重试".
            delegate: Column {
                required property int index
                readonly property bool placing: list.logic.stepPagerState === 0 && list.logic.stepModel.count === 0
                x: list.sectionPadding.left
                width: Math.max(0, list.width - list.sectionPadding.left - list.sectionPadding.right)
                topPadding: list.sectionPadding.top
                Component.onCompleted: DesktopKeys.keepViewOrder(this)
                DetailsSectionHeading {
                    text: qsTrId("步骤")
                    textSize: list.m.subHeadSize
                }
                Item {
                    visible: parent.placing
                    width: 200
                    // Sizes follow what is shown, never visibility, which a page under another loses.
                    height: parent.placing ? 200 : 0
                    BusyIndicator { anchors.centerIn: parent; running: parent.visible; width: 32; height: 32 }
                }
                MyErrorWidget {
                    visible: list.logic.stepPagerState === 2
                    width: parent.width
                    height: list.logic.stepPagerState === 2 ? implicitHeight : 0
                    message: qsTrId("加载错误")
                    buttons: [{ text: qsTrId("重试"), onTap: function() { list.logic.loadStepImageTypeData() } }]
                }
            }
        }
        DelegateChoice {
            roleValue: "steps"
            delegate: DetailsStepItem { view: list }
        }
        DelegateChoice {
            roleValue: "recordHeading"
            // The records' heading with the add button.
            delegate: Item {
                required property int index
                x: list.recordPadding.left
                width: Math.max(0, list.width - list.recordPadding.left - list.recordRight)
                height: list.recordPadding.top + Math.max(heading.height, addButton.height)
                Component.onCompleted: DesktopKeys.keepViewOrder(this)
                DetailsSectionHeading {
                    id: heading
                    y: list.recordPadding.top + (parent.height - list.recordPadding.top - height) / 2
                    text: qsTrId("记录")
                    textSize: list.m.subHeadSize
                }
                ToolButton {
                    id: addButton
                    objectName: "addRecordButton"
                    ToolTip.visible: hovered
                    ToolTip.delay: 600
                    ToolTip.text: qsTrId("添加记录")
                    anchors.right: parent.right
                    y: list.recordPadding.top + (parent.height - list.recordPadding.top - height) / 2
                    contentItem: AppSymbolIcon { symbol: 0xE145; color: Theme.colors.onSurface }
                    onClicked: list.logic.addNoteOnClick()
                }
            }
        }
        DelegateChoice {
            roleValue: "records"
            delegate: DetailsRecordItem { view: list }
        }
        DelegateChoice {
            roleValue: "origin"
            delegate: Item {
                required property int index
                width: list.width
                height: list.originTop + origins.height + list.originBottom
                Component.onCompleted: DesktopKeys.keepViewOrder(this)
                DetailsOriginButtons {
                    id: origins
                    x: list.originLeft
                    y: list.originTop
                    width: parent.width - list.originLeft - list.originRight
                    logic: list.logic
                }
            }
        }
        DelegateChoice {
            roleValue: "end"
            delegate: Item {
                required property int index
                width: list.width
                height: list.endGap
            }
        }
    }

    FloatMenu {
        id: recordMenu
        objectName: "recordMenu"
        property string recordUid
        labels: [qsTrId("删除")]
        onTriggered: list.logic.deleteRecord(recordUid)
    }
}
