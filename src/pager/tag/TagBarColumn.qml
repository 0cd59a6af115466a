import QtQuick
import QtQuick.Controls
import Savorlark

// The vertical tag bar of the tag recipe lists: "全部", "无分类", then every tag in tree order;
// a top tag after a child stands `groupGap` below it, else `topGap`.
ListView {
    id: bar

    required property TagRecipeListLogic logic
    required property TagMenu tagMenu
    property real groupGap: 32
    property real topGap: 4
    property real childNameWidth: 110

    // Puts the tag's chip in the middle (200 ms).
    function scrollToTag(uid) {
        const index = logic.barIndexOf(uid)
        if (index < 0)
            return
        const from = contentY
        positionViewAtIndex(index, ListView.Center)
        const to = contentY
        contentY = from
        toMiddle.to = to
        toMiddle.restart()
    }
    NumberAnimation { id: toMiddle; target: bar; property: "contentY"; duration: 200; easing.type: Easing.InOutQuad }

    clip: true
    topMargin: 8
    model: logic.bar
    ScrollBar.vertical: ScrollBar { policy: ScrollBar.AlwaysOn; visible: size < 1 }
    header: Column {
        width: ListView.view.width
        spacing: bar.topGap
        bottomPadding: bar.topGap
        TagChip {
            objectName: "allEntry"
            x: 8
            name: qsTrId("全部")
            countText: String(bar.logic.allCount)
            isSelect: bar.logic.contentType === TagRecipeListLogic.All
            onClicked: bar.logic.onAllClick()
        }
        TagChip {
            objectName: "noTagEntry"
            x: 8
            name: qsTrId("无分类")
            countText: String(bar.logic.noTagCount)
            isSelect: bar.logic.contentType === TagRecipeListLogic.NoTag
            onClicked: bar.logic.onNoTagClick()
        }
    }
    delegate: Item {
        id: entry
        required property string uid
        required property string name
        required property string countText
        required property bool isSon
        required property bool afterChild
        width: ListView.view.width
        height: chip.implicitHeight + (isSon ? 4 : (afterChild ? bar.groupGap : bar.topGap))
        TagChip {
            id: chip
            objectName: "barEntry"
            anchors.bottom: parent.bottom
            x: entry.isSon ? 20 : 8
            maxWidth: entry.isSon ? bar.childNameWidth : 0
            name: entry.name
            countText: entry.countText
            isSelect: bar.logic.contentType === TagRecipeListLogic.Tag && bar.logic.chosenTagUid === entry.uid
            onClicked: bar.logic.onTagClick(entry.uid)
            onLongClicked: (pos) => bar.tagMenu.showTag(entry.uid, pos)
        }
    }
}
