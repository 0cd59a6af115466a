import QtQuick
import QtQuick.Controls
import Savorlark

// "实验室": features not yet mature that users switch on or off; this build offers none.
Page {
    id: page
    objectName: "laboratoryPager"
    property string routeName
    property var routeArguments: ({})

    background: Rectangle { color: Theme.colors.surface }
    header: MyAppBar {
        title: qsTrId("实验室")
        onBack: Navigator.back()
    }

    Text {
        objectName: "laboratoryNote"
        width: Math.min(600, page.width - 32)
        x: (page.width - width) / 2
        y: 16
        text: qsTrId("实验室中是一些不太成熟的功能。大家可以按需开启/关闭。使用中遇到问题可以，在「反馈建议」中给我反馈。")
        textFormat: Text.PlainText
        wrapMode: Text.Wrap
        color: Theme.colors.onSurface
        font.pixelSize: Theme.text.bodyMedium
    }
}
