import QtQuick
import QtQuick.Controls
import QtQuick.Layouts
import Savorlark

// The tag picker sheet: the tree to choose from and, for a recipe, its chosen tags with the
// "完成" button. State and writes are TagSelectPagerLogic's.
Item {
    id: root
    objectName: "tagSelectSheet"

    required property TagSelectPagerLogic logic
    readonly property bool recipeForm: logic.selectType === TagSelectPagerLogic.Recipe

    implicitHeight: logic.loadState !== 1 || logic.treeEmpty ? 360 : content.implicitHeight

    Connections {
        target: root.logic
        function onCloseRequested() { DialogKit.back() }
    }

    TagMenu {
        id: tagMenu
        tags: Session.tags
        dialogs: Session.tagDialogs
        recipes: Session.recipes
    }

    ErrorsScaffoldWidget {
        objectName: "pickerError"
        anchors.fill: parent
        visible: root.logic.loadState === 2
        buttons: [{ text: qsTrId("返回"), onTap: function() { DialogKit.back() } }]
    }
    PagerScaffoldLoading {
        anchors.fill: parent
        visible: root.logic.loadState === 0
        onCancelled: DialogKit.back()
    }
    TagNullTipWidget {
        objectName: "pickerEmpty"
        anchors.fill: parent
        visible: root.logic.loadState === 1 && root.logic.treeEmpty
        onAddRecommend: tagMenu.addRecommended()
        onAddTag: tagMenu.onAddTagClick()
    }

    ColumnLayout {
        id: content
        width: parent.width
        spacing: 8
        visible: root.logic.loadState === 1 && !root.logic.treeEmpty

        RowLayout {
            visible: root.recipeForm
            Layout.fillWidth: true
            Text {
                objectName: "pickerTitle"
                Layout.fillWidth: true
                text: qsTrId("「%s」的分类").replace("%s", root.logic.recipeName)
                textFormat: Text.PlainText
                elide: Text.ElideRight
                color: Theme.colors.onSurface
                font.pixelSize: Theme.text.titleMedium
            }
            AppButton {
                objectName: "pickerDone"
                buttonStyle: Theme.buttons.activityButtonStyle
                symbol: 0xE5CA
                text: qsTrId("完成")
                onClicked: DialogKit.back()
            }
        }
        Flow {
            objectName: "pickerChosen"
            visible: root.recipeForm
            Layout.fillWidth: true
            spacing: 8
            Repeater {
                model: root.logic.selection
                delegate: TagChip {
                    required property var modelData
                    name: modelData.name
                    isSelect: true
                    onClicked: root.logic.removeSelectTag(modelData.uid)
                }
            }
        }
        CommonDivider {
            visible: root.recipeForm
            Layout.fillWidth: true
        }
        RowLayout {
            Layout.fillWidth: true
            Text {
                Layout.fillWidth: true
                text: qsTrId("所有分类")
                textFormat: Text.PlainText
                color: Theme.colors.onSurface
                font.pixelSize: Theme.text.titleSmall
            }
            AppButton {
                objectName: "pickerAddTag"
                visible: root.recipeForm
                text: qsTrId("添加") + "🏷"
                onClicked: tagMenu.onAddTagClick()
            }
        }
        TagGroupsView {
            objectName: "pickerTree"
            Layout.fillWidth: true
            Layout.preferredHeight: contentHeight + 8
            interactive: false
            isLeftPadding: false
            model: root.logic.tree
            onTagClicked: function(uid) { root.logic.onTagClick(uid) }
            onTagLongClicked: function(uid, pos) { tagMenu.showTag(uid, pos) }
        }
        Item { Layout.preferredHeight: 24 }
    }
}
