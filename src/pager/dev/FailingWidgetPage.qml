import QtQuick
import QtQuick.Controls
import Savorlark

// A page whose only content is the element that always fails.
Page {
    objectName: "failingWidgetPage"
    property string routeName
    property var routeArguments: ({})
    background: Rectangle { color: Theme.colors.surface }
    header: MyAppBar { title: ""; onBack: Navigator.back() }
    Loader {
        objectName: "failingWidgetLoader"
        anchors.fill: parent
        sourceComponent: Component { FailingWidget {} }
    }
}
