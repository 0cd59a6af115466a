import QtQuick
import QtQuick.Controls.Material
import QtQuick.Layouts
import Savorlark

// The developer gallery of the UI kit: every shared component with fake state, in light
// and dark, at the window widths where the kit switches layout.
Rectangle {
    id: page
    color: Theme.colors.surface

    component Section: Column {
        property string title
        default property alias body: content.data
        width: parent ? parent.width : 0
        spacing: 8
        Text {
            text: parent.title
            color: Theme.colors.onSurface
            font.pixelSize: Theme.text.titleLarge
            font.weight: 700
        }
        Flow {
            id: content
            width: parent.width
            spacing: 12
        }
    }
    component Swatch: Rectangle {
        property string name
        property color swatch
        width: 132
        height: 44
        radius: 6
        color: swatch
        border.width: 1
        border.color: Theme.styles.cardSlideColor
        Text {
            anchors.centerIn: parent
            width: parent.width - 8
            text: parent.name
            elide: Text.ElideRight
            horizontalAlignment: Text.AlignHCenter
            font.pixelSize: 10
            color: parent.swatch.hslLightness > 0.55 ? "black" : "white"
        }
    }

    Flickable {
        id: flick
        anchors.fill: parent
        contentHeight: body.implicitHeight + 48
        clip: true
        ScrollBar.vertical: ScrollBar {}

        Column {
            id: body
            x: 24
            y: 24
            width: flick.width - 48
            spacing: 24

            RowLayout {
                width: parent.width
                Text {
                    Layout.fillWidth: true
                    text: "Kit gallery"
                    color: Theme.colors.onSurface
                    font.pixelSize: Theme.text.headlineMedium
                    font.weight: 300
                }
                AppButton {
                    objectName: "galleryLight"
                    text: "Light"
                    buttonStyle: Theme.buttons.outlineButtonStyle
                    onClicked: Theme.appearanceOverride = 1
                }
                AppButton {
                    objectName: "galleryDark"
                    text: "Dark"
                    buttonStyle: Theme.buttons.outlineButtonStyle
                    onClicked: Theme.appearanceOverride = 2
                }
                AppButton {
                    // The plan conditions have no entry of their own yet (the My tab will
                    // hold it): opened here over the signed-in session, the gallery set aside.
                    objectName: "galleryPlanConditions"
                    text: "Plan conditions"
                    buttonStyle: Theme.buttons.outlineButtonStyle
                    enabled: Session.planConditions !== null
                    onClicked: {
                        Navigator.openPage(Qt.resolvedUrl("../plan_condition/PlanConditionPage.qml"), {})
                        page.visible = false
                    }
                }
                AppButton {
                    text: "719 wide"
                    buttonStyle: Theme.buttons.outlineButtonStyle
                    onClicked: page.Window.window.width = 719
                }
                AppButton {
                    text: "721 wide"
                    buttonStyle: Theme.buttons.outlineButtonStyle
                    onClicked: page.Window.window.width = 721
                }
                Text {
                    text: Math.round(page.width) + " wide · " + (Theme.isBigScreenModel(page.width) ? "wide" : "narrow")
                    color: Theme.colors.onSurfaceVariant
                    font.pixelSize: Theme.text.bodySmall
                }
            }

            Section {
                title: "Colour roles"
                Repeater {
                    model: Object.keys(Theme.colors)
                    delegate: Swatch {
                        required property string modelData
                        name: modelData
                        swatch: Theme.colors[modelData]
                    }
                }
            }

            Section {
                title: "Named colours"
                Repeater {
                    model: Object.keys(Theme.styles)
                    delegate: Swatch {
                        required property string modelData
                        name: modelData
                        swatch: Theme.styles[modelData]
                    }
                }
                Swatch { name: "inventory expiring"; swatch: Theme.styleColor("inventoryBackground", 3, Theme.revision) }
                Swatch { name: "son tag selected"; swatch: Theme.styleColor("sonTagBackground", true, Theme.revision) }
            }

            Section {
                title: "Buttons"
                AppButton { text: "activity"; buttonStyle: Theme.buttons.schemeActivityButtonStyle }
                AppButton { text: "activity big"; buttonStyle: Theme.buttons.activityBigButtonStyle }
                AppButton { text: "cancel big"; buttonStyle: Theme.buttons.activityCancelBigButtonStyle }
                AppButton { text: "outline"; buttonStyle: Theme.buttons.outlineButtonStyle }
                AppButton { text: "normal"; buttonStyle: Theme.buttons.normalButtonStyle }
                AppButton { text: "disabled"; enabled: false; buttonStyle: Theme.buttons.outlineButtonStyle }
                AppButton { text: "delete"; buttonStyle: Theme.buttons.delTextButtonStyle }
                AppButton { text: "delete filled"; buttonStyle: Theme.buttons.delTextButtonStyleAndBackground }
                AppButton { text: "card"; symbol: 0xE145; buttonStyle: Theme.buttons.cardButtonStyle }
                AppButton { text: "card disabled"; enabled: false; buttonStyle: Theme.buttons.cardButtonStyle }
                AppButton { text: "tag"; buttonStyle: Theme.button("customTagOutlinedButtonStyle", false, true, Theme.revision) }
                AppButton { text: "tag selected"; buttonStyle: Theme.button("customTagOutlinedButtonStyle", true, true, Theme.revision) }
                AppButton { text: "meal time"; buttonStyle: Theme.button("customTagButtonStyleMax", true, true, Theme.revision) }
                AppButton { text: "pantry"; buttonStyle: Theme.button("inventoryButtonStyle", 1, true, Theme.revision) }
            }

            Section {
                title: "Icons and tab indicator"
                Repeater {
                    model: [0xE145, 0xE876, 0xF097, 60327, 59973, 59974, 60110, 0xE5C4, 0xE873]
                    delegate: AppSymbolIcon {
                        required property int modelData
                        symbol: modelData
                    }
                }
                AppSymbolIcon { symbol: 0xE145; size: 8; color: Theme.colors.primary }
                AppSymbolIcon { symbol: 0xE145; size: 60; color: Theme.colors.primary }
                Item {
                    width: 120
                    height: 48
                    Text {
                        anchors.centerIn: parent
                        text: "菜谱"
                        color: Theme.colors.onSurface
                        font.pixelSize: Theme.text.titleLarge
                        font.weight: 700
                    }
                    RoundTabIndicator {
                        anchors.fill: parent
                        color: Theme.colors.primary
                    }
                }
            }

            Section {
                title: "Pictures"
                ErrorImage { kind: 0 }
                ErrorImage { kind: 1 }
                ErrorImage { kind: 2; size: 180 }
                ErrorImage { kind: 3 }
                MyImageWidget {
                    objectName: "galleryBrokenPicture"
                    width: 80
                    height: 80
                    info: ImageInfos.userImage("local_../x", 80, 80)
                }
                MyImageWidget { info: ImageInfos.svg("assets/food_img.svg", 80, 60, Theme.colors.primary) }
                MyImageWidget { info: ImageInfos.icon(0xE876, 32, Theme.colors.error) }
            }

            Section {
                title: "Loading and errors"
                Rectangle {
                    width: 220; height: 180; color: Theme.styles.surface1; radius: 14
                    PagerLoading { anchors.fill: parent; text: "加载中" }
                }
                Rectangle {
                    width: 220; height: 180; color: Theme.styles.surface1; radius: 14
                    PagerLoading {
                        anchors.fill: parent
                        button: ({ text: "取消", onTap: function() {} })
                    }
                }
                Rectangle {
                    width: 260; height: 180; color: Theme.styles.surface1; radius: 14; clip: true
                    PagerStateWidget {
                        id: stateWidget
                        anchors.fill: parent
                        state: stateTimer.phase
                        content: Component { Text { text: "content"; color: Theme.colors.onSurface } }
                        errorWidget: Component { Text { text: "error"; color: Theme.colors.error } }
                    }
                    Timer {
                        id: stateTimer
                        property int phase: 0
                        interval: 1500; repeat: true; running: true
                        onTriggered: phase = (phase + 1) % 3
                    }
                }
                Rectangle {
                    width: 300; height: 360; color: Theme.styles.surface1; radius: 14
                    MyErrorWidget {
                        anchors.fill: parent
                        message: "没有分类，可以在「我的 - 分类」 中创建分类"
                        buttons: [{ text: "重试", onTap: function() {} }, { text: "返回", onTap: function() {} }]
                    }
                }
            }

            Section {
                title: "Text field, lines and dividers"
                AppTextField { width: 260; placeholderText: "名称"; maxLength: 6 }
                AppTextField { width: 260; text: "secret"; echoMode: TextInput.Password }
                Column {
                    width: 260
                    spacing: 8
                    DashLine { width: parent.width; color: Theme.colors.outline }
                    CommonDivider { width: parent.width; height: 8; indent: 16 }
                    FoodTextWidget { name: "鸡蛋"; amount: "2 个"; stock: "3 个 + 1 个"; windowWidth: 340 }
                    FoodTextWidget { name: "牛奶"; amount: "200 ml"; done: true; windowWidth: 340 }
                }
                Column {
                    objectName: "galleryPantryItems"
                    width: 260
                    spacing: 8
                    InventoryFoodTextWidget {
                        name: "酸奶"; amount: "2 盒"; itemState: 3; showExpiration: true
                        expirationText: "2天后过期"; remark: "冷藏第二层"; windowWidth: 340
                    }
                    InventoryFoodTextWidget {
                        name: "面包"; amount: "1 袋"; itemState: 2; showExpiration: true
                        expirationText: "已过期3天"; windowWidth: 340
                    }
                    InventoryFoodTextWidget { name: "大米"; amount: "0"; itemState: 1; windowWidth: 340 }
                    InventoryFoodTextWidget {
                        name: "大米"; amount: "0"; itemState: 1; listType: "pop"; remark: "弹出列表"; windowWidth: 340
                    }
                }
            }

            Section {
                title: "App bars"
                Rectangle {
                    width: 322; height: plainBar.height + 2
                    color: "transparent"; border.width: 1; border.color: Theme.styles.cardSlideColor
                    MyAppBar { id: plainBar; x: 1; y: 1; width: 320; title: "菜谱详情" }
                }
                Rectangle {
                    width: 322; height: paddedBar.height + 2
                    color: "transparent"; border.width: 1; border.color: Theme.styles.cardSlideColor
                    MyAppBar {
                        // The title-area room a macOS window would add.
                        id: paddedBar
                        x: 1; y: 1; width: 320; title: "留出窗口标题区"; chromeInset: 12
                        trailing: AppSymbolIcon { symbol: 0xF097; size: 24 }
                    }
                }
            }

            Section {
                title: "Dialogs and snack bars"
                AppButton {
                    objectName: "galleryMessage"
                    text: "message dialog"
                    buttonStyle: Theme.buttons.outlineButtonStyle
                    onClicked: DialogKit.showMyDialog("删除菜谱", "删除后无法恢复", [
                        { text: "取消", onTap: function() { DialogKit.closeDialog() } },
                        { text: "删除", isDelete: true, onTap: function() { DialogKit.closeDialog(true) } }])
                }
                AppButton {
                    text: "option list"
                    buttonStyle: Theme.buttons.outlineButtonStyle
                    onClicked: DialogKit.showMyDialog("选择", "", [
                        { text: "A", onTap: function() { DialogKit.closeDialog("A") } },
                        { text: "B", onTap: function() { DialogKit.closeDialog("B") } },
                        { text: "C", onTap: function() { DialogKit.closeDialog("C") } }])
                }
                AppButton {
                    text: "loading dialog"
                    buttonStyle: Theme.buttons.outlineButtonStyle
                    onClicked: {
                        const handle = DialogKit.newLoadingHandle()
                        DialogKit.showLoadDialog(handle, true)
                        closeLater.handle = handle
                        closeLater.start()
                    }
                    Timer { id: closeLater; property var handle; interval: 2500; onTriggered: if (handle) handle.close() }
                }
                AppButton {
                    text: "text dialog"
                    buttonStyle: Theme.buttons.outlineButtonStyle
                    onClicked: DialogKit.showTextFieldCheckboxDialog("修改名称", function(text, checked) {
                        return text.trim() === "x" ? "名称已存在" : null
                    }, { checkText: "同时修改子分类", hintText: "名称" })
                }
                AppButton {
                    text: "checkbox dialog"
                    buttonStyle: Theme.buttons.outlineButtonStyle
                    onClicked: DialogKit.showTextCheckboxDialog("同时删除分组中的物品", function(checked) {
                        DialogKit.showSnackBar(checked ? "with items" : "group only")
                    }, "删除分组")
                }
                AppButton {
                    text: "privacy dialog"
                    buttonStyle: Theme.buttons.outlineButtonStyle
                    onClicked: DialogKit.showAllowPrivacy()
                }
                AppButton {
                    text: "action list"
                    buttonStyle: Theme.buttons.outlineButtonStyle
                    onClicked: DialogKit.showMyBottomSheetList([
                        { text: "编辑", onTap: function() {} },
                        { text: "删除", isDestructive: true, onTap: function() {} }], "菜谱操作", "红烧肉")
                }
                AppButton {
                    text: "tag chooser"
                    buttonStyle: Theme.buttons.outlineButtonStyle
                    onClicked: DialogKit.showSelectTagBottomSheet([{ name: "家常菜" }, { name: "汤" }, { name: "甜点" }])
                }
                AppButton {
                    text: "no tags"
                    buttonStyle: Theme.buttons.outlineButtonStyle
                    onClicked: DialogKit.showSelectTagBottomSheet([])
                }
                AppButton {
                    objectName: "galleryToast"
                    text: "three toasts"
                    buttonStyle: Theme.buttons.outlineButtonStyle
                    onClicked: {
                        DialogKit.showToast("已复制")
                        DialogKit.showToast("第二条提示")
                        DialogKit.showToast("第三条提示，稍长一些的文字")
                    }
                }
                AppButton {
                    objectName: "galleryListSheet"
                    text: "list sheet"
                    buttonStyle: Theme.buttons.outlineButtonStyle
                    onClicked: DialogKit.showCupBottomSheetListView(listRow, 30)
                    Component {
                        id: listRow
                        ItemDelegate {
                            required property int index
                            width: ListView.view ? ListView.view.width : 0
                            text: "红烧肉" + " " + (index + 1)
                            onClicked: DialogKit.back(index)
                        }
                    }
                }
                AppButton {
                    objectName: "galleryInputSheet"
                    text: "input pop-up"
                    buttonStyle: Theme.buttons.outlineButtonStyle
                    onClicked: DialogKit.showCupBottomSheet(Qt.resolvedUrl("GalleryInputSheet.qml"))
                }
                Repeater {
                    model: ["error", "warn", "ok", "info"]
                    delegate: AppButton {
                        required property int index
                        required property string modelData
                        text: "snack " + modelData
                        buttonStyle: Theme.buttons.outlineButtonStyle
                        onClicked: DialogKit.showSnackBar("添加成功" + " · " + modelData,
                                                          { snackBarColor: index, duration: 3 })
                    }
                }
            }
            SharedComponentsGallery { objectName: "sharedComponents"; width: parent.width; height: implicitHeight }
        }
    }
}
