import QtQuick
import QtQuick.Controls
import Savorlark

// The development route ("/dev_pages", development builds): the pages that have no way in
// from the main window yet, and the component gallery. It lies over the window; an entry
// closes it and opens its page.
Rectangle {
    id: page
    objectName: "devPagesPage"
    signal closeRequested()
    color: Theme.colors.surface

    MyAppBar {
        id: bar
        width: parent.width
        title: "/dev_pages"
        onBack: gallery.active ? gallery.active = false : page.closeRequested()
    }

    Column {
        anchors.top: bar.bottom
        anchors.left: parent.left
        anchors.right: parent.right
        anchors.margins: 16
        spacing: 8
        visible: !gallery.active
        Repeater {
            model: [{ label: qsTrId("用餐时间"), route: "/meal_time" },
                    { label: qsTrId("加入采购"), route: "/recipe_add_to_todo" }]
            delegate: Button {
                required property var modelData
                objectName: "devRoute" + modelData.route
                width: Math.min(320, parent.width)
                text: modelData.label
                onClicked: {
                    Navigator.open(modelData.route)
                    page.closeRequested()
                }
            }
        }
        Button {
            objectName: "devRouteGallery"
            width: Math.min(320, parent.width)
            text: qsTrId("组件库")
            onClicked: gallery.active = true
        }
    }
    Loader {
        id: gallery
        objectName: "devPagesGallery"
        anchors.top: bar.bottom
        anchors.left: parent.left
        anchors.right: parent.right
        anchors.bottom: parent.bottom
        active: false
        source: "qrc:/qt/qml/Savorlark/pager/dev/KitGalleryPage.qml"
    }
}
