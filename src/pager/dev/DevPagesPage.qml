import QtQuick
import QtQuick.Controls
import Savorlark

// The developer route: the pages that have no way in from the main window yet.
Page {
    id: page
    objectName: "devPagesPage"
    property string routeName
    property var routeArguments: ({})
    background: Rectangle { color: Theme.colors.surface }

    header: MyAppBar {
        title: "/dev"
        onBack: Navigator.back()
    }

    Column {
        anchors.fill: parent
        anchors.margins: 16
        spacing: 8
        Repeater {
            model: [{ label: qsTrId("用餐时间"), route: "/meal_time" },
                    { label: qsTrId("加入采购"), route: "/recipe_add_to_todo" }]
            delegate: Button {
                required property var modelData
                objectName: "devRoute" + modelData.route
                width: Math.min(320, parent.width)
                text: modelData.label
                onClicked: Navigator.open(modelData.route)
            }
        }
    }
}
