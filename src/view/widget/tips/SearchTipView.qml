import QtQuick
import QtQuick.Controls
import Savorlark

// The search drawer's tip on its filters; closing it hides it for good.
TipCard {
    id: view
    property TipsLogic tips: TipsLogic {
        settings: NoSqlData
        shopping: Session.shopping
    }

    visible: tips.showSearchTip
    height: visible ? implicitHeight : 0
    contentRight: 28
    onCloseClicked: tips.closeSearchTip()

    Column {
        width: parent.width
        Label {
            width: parent.width
            rightPadding: 16
            bottomPadding: 4
            text: qsTrId("如何拥有更多筛选条件？")
            wrapMode: Text.Wrap
            font.pixelSize: 13 * Theme.textScale
            font.weight: 500
            font.letterSpacing: 0.6
            color: Theme.colors.onSecondaryContainer
        }
        Label {
            width: parent.width
            topPadding: 4
            bottomPadding: 4
            text: qsTrId("当使用了分类，库存，星标等功能后，都可以在这里快速筛选哦～")
            wrapMode: Text.Wrap
            font.pixelSize: 13 * Theme.textScale
            font.letterSpacing: 0.7
            color: Theme.colors.onSecondaryContainer
        }
    }
}
