import QtQuick
import QtQuick.Controls
import Savorlark

// A blank page for trying out designs.
Page {
    objectName: "designTemplatePager"
    property string routeName
    property var routeArguments: ({})
    background: Rectangle { color: Theme.colors.surface }
    header: MyAppBar { title: ""; onBack: Navigator.back() }
}
