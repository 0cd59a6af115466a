import QtQuick
import QtQuick.Controls
import Savorlark

// Converts the shipped version-1 recipes into one recipe file and offers it.
Page {
    objectName: "v1TestPage"
    property string routeName
    property var routeArguments: ({})
    background: Rectangle { color: Theme.colors.surface }
    header: MyAppBar { title: ""; onBack: Navigator.back() }
    V1TestLogic { id: logic }
    Button {
        objectName: "v1Run"
        anchors.centerIn: parent
        flat: true
        text: qsTrId("读取本地迁移数据")
        onClicked: logic.run()
    }
}
