import QtQuick
import Savorlark

// A pantry item's text block: the name, the amount ("0" reads "用完"), the expiry line in
// the state's colour and the remark. A used-up item is greyed except in the pop-up list.
Column {
    id: root
    property string name
    property string remark
    property string amount
    // Index in the named styles' pantry order: 0 normal, 1 used up, 2 expired, 3 expiring.
    property int itemState: 0
    // Where the item is listed; "pop" is the pop-up list, which never greys.
    property string listType: "page"
    property bool showExpiration: false
    property string expirationText
    property real windowWidth: 400
    // What the theme gives every block alike, read once by a list of many blocks (a theme
    // table read here is made into a script object at every read): nameSize, amountSize,
    // textColors (plain, greyed) and stateColors by itemState. Null: read here.
    property var look: null
    readonly property bool greyed: listType !== "pop" && itemState === 1
    readonly property color c: look ? look.textColors[greyed ? 1 : 0] : Theme.styleColor("buyTodoButtonIcon", greyed, Theme.revision)
    readonly property color faded: Qt.rgba(c.r, c.g, c.b, 0.38)
    readonly property color stateColor: look ? look.stateColors[itemState] : Theme.styleColor("inventoryBackground", itemState, Theme.revision)

    Text {
        objectName: "inventoryName"
        width: Math.max(100, root.windowWidth - 80)
        text: root.name
        textFormat: Text.PlainText
        elide: Text.ElideRight
        color: root.c
        font.pixelSize: root.look ? root.look.nameSize : Theme.text.titleSmall
        font.weight: 500
    }
    Text {
        objectName: "inventoryAmount"
        visible: root.amount !== ""
        text: root.amount === "0" ? qsTrId("用完") : root.amount
        textFormat: Text.PlainText
        color: root.c
        font.pixelSize: root.look ? root.look.amountSize : Theme.text.labelMedium
    }
    // The expiry and remark lines, with their icons, are made only for items that have them.
    Loader {
        active: root.showExpiration
        visible: active
        sourceComponent: Row {
            objectName: "inventoryExpiry"
            spacing: 2
            MyImageWidget {
                anchors.verticalCenter: parent.verticalCenter
                info: ImageInfos.icon(root.itemState === 2 ? 59973 : 59974, Theme.text.labelSmall > 0 ? Theme.text.labelSmall : 14,
                                      root.stateColor)
            }
            Text {
                anchors.verticalCenter: parent.verticalCenter
                width: Math.min(implicitWidth, Math.max(100, root.windowWidth - 80) - 16)
                text: root.expirationText
                textFormat: Text.PlainText
                elide: Text.ElideRight
                maximumLineCount: 1
                color: root.stateColor
                font.pixelSize: Theme.text.labelSmall
            }
        }
    }
    Loader {
        active: root.remark !== ""
        visible: active
        sourceComponent: Row {
            objectName: "inventoryRemark"
            spacing: 2
            MyImageWidget {
                anchors.verticalCenter: parent.verticalCenter
                info: ImageInfos.icon(60110, Theme.icon.size14, root.faded)
            }
            Text {
                anchors.verticalCenter: parent.verticalCenter
                width: Math.min(implicitWidth, Math.max(100, root.windowWidth - 80) - 16)
                text: root.remark
                textFormat: Text.PlainText
                elide: Text.ElideRight
                maximumLineCount: 1
                color: root.faded
                font.pixelSize: Theme.text.labelMedium
            }
        }
    }
}
