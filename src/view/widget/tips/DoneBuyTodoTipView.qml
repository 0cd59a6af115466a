import QtQuick
import Savorlark

// The shopping list's bubble on ticking food as bought; its screen decides when it shows.
BubbleTip {
    text: qsTrId("点击标记食物已购买")
}
