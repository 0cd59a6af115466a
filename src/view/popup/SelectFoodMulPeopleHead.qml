import QtQuick
import Savorlark

// The head of the pick sheet.
Item {
    objectName: "selectFoodMulPeopleHead"
    width: parent ? parent.width : 420
    implicitHeight: 40
    height: implicitHeight
    Text {
        anchors.verticalCenter: parent.verticalCenter
        text: qsTrId("选择一个食材")
        color: Theme.colors.onSurface
        font.pixelSize: Theme.text.titleLarge
    }
}
