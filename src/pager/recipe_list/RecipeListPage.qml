import QtQuick
import QtQuick.Controls
import QtQuick.Layouts
import Savorlark

// The recipe list: a filter field over the display rows. Layout and bindings only; the
// state is RecipeListLogic's.
Page {
    id: page

    signal openRecipe(string uid)

    property alias logic: logic

    function jumpToTop() { list.positionViewAtBeginning() }

    RecipeListLogic {
        id: logic
    }

    Connections {
        target: RefreshHub
        function onRefreshed(id) { logic.refreshedWith(id) }
    }

    Component.onCompleted: logic.reload()

    header: TextField {
        objectName: "filterField"
        placeholderText: qsTrId("搜索菜谱")
        onTextChanged: logic.filterText = text
    }

    ListView {
        id: list
        objectName: "recipeList"
        anchors.fill: parent
        clip: true
        model: logic.model
        delegate: ItemDelegate {
            id: row
            required property int index
            required property string uid
            required property string name
            required property bool starred
            width: ListView.view.width
            onClicked: page.openRecipe(row.uid)
            contentItem: RowLayout {
                Label {
                    Layout.fillWidth: true
                    text: row.name
                    textFormat: Text.PlainText
                    elide: Text.ElideRight
                }
                Label {
                    visible: row.starred
                    text: "★"
                }
            }
        }
    }

    Label {
        objectName: "emptyHint"
        anchors.centerIn: parent
        visible: logic.isEmpty || logic.isFilteredEmpty
        text: logic.isEmpty ? qsTrId("还没有菜谱") : qsTrId("没有匹配的菜谱")
    }
}
