import QtQuick
import QtQuick.Controls
import QtQuick.Controls.Material
import Savorlark

// The recipes of an opened recipe file, each with a tick: look at one, choose, and save the
// chosen ones into the notebook. Layout and bindings only; the rows, ticks and the save are
// CBRecipeListPageState's.
Page {
    id: page
    objectName: "cbRecipeListPage"
    // Given by the opener.
    property var cookFileRecipes
    property string pictureFolder
    property alias logic: pageState
    background: Rectangle { color: Theme.colors.surface }

    CBRecipeListPageState {
        id: pageState
        recipes: Session.recipes
        cookFileRecipes: page.cookFileRecipes
        pictureFolder: page.pictureFolder
        saver: CookFileSaver
        stamps: RecordStamps
        onSavingChanged: {
            if (saving && !loading.handle)
                loading.handle = DialogKit.newLoadingHandle()
            if (saving)
                DialogKit.showLoadDialog(loading.handle, false)
        }
        // The page closes when the save ends; its bar outlives it.
        onSaved: function(skippedPictures, alreadyHeld) {
            page.close()
            if (alreadyHeld > 0)
                DialogKit.showSnackBar(qsTrId("已保存，我的菜谱中已有 %n 个相同的菜谱", alreadyHeld),
                                       { isGet: true, isDelay: true, snackBarColor: 1 })
            if (skippedPictures > 0)
                DialogKit.showSnackBar(qsTrId("已保存菜谱，跳过 %n 张无法读取的图片", skippedPictures),
                                       { isGet: true, isDelay: true })
        }
        onSaveFailed: function(reason) {
            page.close()
            DialogKit.showSnackBar(qsTrId("保存失败，没有保存任何菜谱：%s").replace("%s", reason),
                                   { isGet: true, isDelay: true, snackBarColor: 0 })
        }
        onSaveProgressChanged: {
            if (loading.handle)
                loading.handle.progressText = qsTrId("正在保存 %1/%2").replace("%1", savedCount).replace("%2", saveTotal)
        }
    }
    QtObject {
        id: loading
        property LoadingDialogHandle handle: null
    }

    function close() {
        if (loading.handle)
            loading.handle.close()
        Navigator.removeRoute(Navigator.routeIdOf(page))
    }
    function openRecipe(index) {
        Navigator.openPage(pageState.detailPage(), pageState.detailArguments(index))
    }

    ErrorsScaffoldWidget {
        objectName: "cbEmptyError"
        anchors.fill: parent
        visible: pageState.isEmpty
    }

    header: MyAppBar {
        visible: !pageState.isEmpty
        title: qsTrId("保存到我的菜谱")
        onBack: Navigator.back()
    }

    DesktopLimitSizePager {
        anchors.fill: parent
        visible: !pageState.isEmpty
        ListView {
            id: list
            objectName: "cbRecipeList"
            anchors.fill: parent
            clip: true
            model: pageState.model
            activeFocusOnTab: true
            keyNavigationEnabled: true
            currentIndex: -1
            ScrollBar.vertical: ScrollBar {
                policy: ScrollBar.AlwaysOn
                visible: size < 1
            }
            Keys.onPressed: (event) => listKeys.handle(event)
            highlightMoveDuration: 0
            highlight: FocusRing { target: list; radius: 4 }
            DesktopListKeys {
                id: listKeys
                view: list
                onActivated: (index) => pageState.toggle(index)
            }
            delegate: RecipeItem {
                id: row
                required property int index
                required property var recipeRow
                required property bool selected
                objectName: "cbRecipeRow"
                info: recipeRow
                width: ListView.view.width
                showType: RecipeRows.UpdateTime
                imageWidth: 120
                imageHeight: 80
                isRecipeFile: true
                noMaterial: false
                onClicked: pageState.toggle(row.index)
                leading: Component {
                    CheckBox {
                        objectName: "cbRecipeCheck"
                        checked: row.selected
                        onToggled: pageState.setSelected(row.index, checked)
                    }
                }
                trailing: Component {
                    ToolButton {
                        objectName: "cbRecipeOpen"
                        ToolTip.visible: hovered
                        ToolTip.delay: 600
                        ToolTip.text: qsTrId("打开")
                        implicitWidth: 48
                        implicitHeight: 48
                        Accessible.name: row.recipeRow.recipeNameShow
                        contentItem: AssetIcon {
                            name: "chevron_right"
                            size: 24 * Theme.textScale
                            color: Theme.colors.onSurfaceVariant
                        }
                        onClicked: page.openRecipe(row.index)
                    }
                }
            }
        }
    }

    footer: MyBottomAppBar {
        visible: !pageState.isEmpty
        // Under the list, as wide as it.
        Row {
            width: Math.min(parent.width, 600) - 32
            height: parent.height
            x: (parent.width - width) / 2
            spacing: 8
            AppButton {
                objectName: "cbToggleAll"
                width: (parent.width - parent.spacing) / 2
                anchors.verticalCenter: parent.verticalCenter
                text: pageState.allSelected ? qsTrId("取消全选") : qsTrId("全选")
                onClicked: pageState.toggleAll()
            }
            AppButton {
                objectName: "cbSave"
                width: (parent.width - parent.spacing) / 2
                anchors.verticalCenter: parent.verticalCenter
                buttonStyle: Theme.buttons.activityTextButtonStyle
                enabled: pageState.canSave
                text: qsTrId("保存") + "（" + pageState.selectedCount + "）"
                onClicked: pageState.save()
            }
        }
    }
}
