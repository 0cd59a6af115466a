import QtQuick
import QtQuick.Controls
import QtQuick.Layouts
import Savorlark

// The developer hub (root mode): test pages, two stored switches, the API base override for
// the next start, test errors and logs, read-outs, and the theme's text and icon samples.
Page {
    id: page
    objectName: "devPage"
    property string routeName
    property var routeArguments: ({})
    property alias logic: logic
    background: Rectangle { color: Theme.colors.surface }

    DevPageLogic {
        id: logic
        ports: DevPorts
        navigator: Navigator
    }
    // The build text arrives after the first frame.
    Component.onCompleted: Qt.callLater(logic.firstFrame)

    header: MyAppBar {
        title: qsTrId("测试页面")
        onBack: Navigator.back()
    }

    component Heading: Text {
        Layout.fillWidth: true
        Layout.topMargin: 12
        color: Theme.colors.onSurfaceVariant
        font.pixelSize: Theme.text.bodySmall
    }
    component Outlined: Button {
        id: outlined
        flat: true
        font.capitalization: Font.MixedCase
        Layout.alignment: Qt.AlignLeft
        leftPadding: 16
        rightPadding: 16
        // An outline, not the style's raised grey.
        background: Rectangle {
            implicitWidth: 64
            implicitHeight: 40
            radius: height / 2
            color: outlined.down ? Qt.rgba(Theme.colors.primary.r, Theme.colors.primary.g, Theme.colors.primary.b, 0.16)
                 : outlined.hovered ? Qt.rgba(Theme.colors.primary.r, Theme.colors.primary.g, Theme.colors.primary.b, 0.08)
                 : "transparent"
            border.width: outlined.visualFocus ? 2 : 1
            border.color: outlined.visualFocus ? Theme.colors.primary : Theme.colors.outline
        }
    }
    component Plain: Button {
        flat: true
        font.capitalization: Font.MixedCase
        Layout.alignment: Qt.AlignLeft
    }
    component ReadOut: Text {
        Layout.fillWidth: true
        wrapMode: Text.WrapAnywhere
        textFormat: Text.PlainText
        color: Theme.colors.onSurface
        font.pixelSize: Theme.text.bodyMedium
    }
    component Sample: Text {
        Layout.fillWidth: true
        textFormat: Text.PlainText
        color: Theme.colors.onSurface
    }

    Flickable {
        id: scroll
        objectName: "devScroll"
        anchors.fill: parent
        contentHeight: column.implicitHeight + 32
        boundsBehavior: Flickable.StopAtBounds
        ScrollBar.vertical: ScrollBar {}

        ColumnLayout {
            id: column
            x: 16
            y: 8
            width: Math.min(720, scroll.width - 32)
            spacing: 4

            Heading { text: qsTrId("临时测试用") }
            Flow {
                Layout.fillWidth: true
                spacing: 8
                Outlined { objectName: "devLogs"; text: qsTrId("打开外部网页"); onClicked: logic.writeTestLogs() }
                Outlined { objectName: "devInternalPage"; text: qsTrId("打开内部网页"); onClicked: logic.openInternalPage() }
                Outlined { objectName: "devRuleTest"; text: qsTrId("测试HTML解析"); onClicked: logic.openPage("ruleTest") }
                Plain { objectName: "devTextField"; text: qsTrId("输入测试页"); onClicked: logic.openPage("textField") }
                Plain { objectName: "devV1"; text: qsTrId("V1迁移"); onClicked: logic.openPage("v1") }
                Plain { objectName: "devSnackBar"; text: qsTrId("SnackBar测试"); onClicked: logic.openPage("snackBar") }
            }

            Heading { text: qsTrId("错误测试") }
            Flow {
                Layout.fillWidth: true
                spacing: 8
                Plain { objectName: "devFailingPage"; text: qsTrId("测试全局错误页面"); onClicked: logic.openPage("failing") }
                Plain { objectName: "devShowError"; text: qsTrId("显示错误组件"); onClicked: logic.setShowError() }
            }
            Loader {
                objectName: "devErrorBoundary"
                Layout.fillWidth: true
                Layout.preferredHeight: active ? 420 : 0
                active: logic.showError
                sourceComponent: ErrorBoundary {
                    child: Component { FailingWidget {} }
                    failureText: "这是一个小部件错误"
                }
            }

            Heading { text: qsTrId("崩溃上报验证") }
            Outlined { objectName: "devCrashReport"; text: qsTrId("打开崩溃上报测试页"); onClicked: logic.openPage("crashReport") }

            Heading { text: qsTrId("常用开关") }
            Flow {
                Layout.fillWidth: true
                spacing: 8
                Outlined { objectName: "devSupDebug"; text: logic.supDebugLabel; onClicked: logic.toggleSupDebug() }
                Outlined { objectName: "devCompression"; text: logic.compressionLabel; onClicked: logic.toggleCompression() }
            }

            Heading { text: qsTrId("功能页") }
            Flow {
                Layout.fillWidth: true
                spacing: 8
                Outlined { objectName: "devDesign"; text: qsTrId("设计测试"); onClicked: logic.openPage("design") }
                Outlined { objectName: "devDatabase"; text: qsTrId("数据库查看"); onClicked: logic.openPage("database") }
                Outlined { objectName: "devSignIn"; text: qsTrId("登入改版"); onClicked: logic.openPage("signIn") }
                Outlined { objectName: "devTiming"; text: qsTrId("耗时测试"); onClicked: logic.openPage("timing") }
                Outlined { objectName: "devSymbols"; text: qsTrId("Symbols尺寸测试"); onClicked: logic.openPage("symbols") }
                Outlined { objectName: "devCompressionQueue"; text: qsTrId("图片压缩队列"); onClicked: logic.openPage("compressionQueue") }
            }

            Heading { text: qsTrId("网址") }
            AppTextField {
                id: proxyField
                objectName: "devProxyField"
                Layout.fillWidth: true
                placeholderText: qsTrId("代理网址")
                // Made anew from the stored value at each redraw, as the override is read.
                text: logic.debugUrl
                onTextEdited: logic.proxyEdited(text)
            }
            RowLayout {
                spacing: 8
                Plain { objectName: "devProxyPreset"; text: qsTrId("内置地址"); onClicked: logic.presetProxy() }
                Plain { objectName: "devProxyClear"; text: "clear"; onClicked: logic.clearProxy() }
            }

            Heading { text: qsTrId("测试功能") }
            Flow {
                Layout.fillWidth: true
                spacing: 8
                Plain { objectName: "devGlobalError"; text: qsTrId("上报全局错误"); onClicked: logic.raiseTestError("上报全局错误") }
                Plain { objectName: "devManualError"; text: qsTrId("上报手动错误"); onClicked: logic.reportManualError() }
                Plain { objectName: "devErrorPageError"; text: qsTrId("测试错误页面"); onClicked: logic.raiseTestError("测试错误页面") }
            }

            Heading { text: qsTrId("基本信息") }
            Repeater {
                model: logic.configurationLines
                delegate: ReadOut { required property string modelData; text: modelData }
            }
            ReadOut { objectName: "devBuildText"; text: logic.buildText }
            ReadOut { objectName: "devDebugUrlLine"; text: logic.debugUrlLine }
            ReadOut {
                objectName: "devScreenLine"
                text: logic.screenLine(page.Window.width, page.Window.height, Theme.textScale)
            }
            ReadOut { text: logic.insetsText(0, 0, 0, 0) }
            Repeater {
                model: logic.placeLines
                delegate: ReadOut { required property string modelData; text: modelData }
            }

            Heading { text: qsTrId("字重") }
            Repeater {
                model: 9
                delegate: Sample {
                    required property int index
                    text: "中文w" + (index + 1) * 100
                    font.pixelSize: Theme.text.headlineMedium
                    font.weight: (index + 1) * 100
                }
            }
            CommonDivider { Layout.fillWidth: true; height: 0.5 }
            Heading { text: "m2" }
            Repeater {
                model: [["headl1", Theme.text.displayLarge], ["headline2", Theme.text.displayMedium],
                        ["headline3", Theme.text.displaySmall], ["headline4", Theme.text.headlineMedium],
                        ["headline5", Theme.text.headlineSmall], ["headline6", Theme.text.titleLarge],
                        ["subtitle1", Theme.text.titleMedium], ["subtitle2", Theme.text.titleSmall],
                        ["bodyText1", Theme.text.bodyLarge], ["bodyText2", Theme.text.bodyMedium],
                        ["caption", Theme.text.bodySmall], ["button", Theme.text.labelLarge],
                        ["overline", Theme.text.labelSmall]]
                delegate: Sample { required property var modelData; text: modelData[0]; font.pixelSize: modelData[1] }
            }
            CommonDivider { Layout.fillWidth: true; height: 0.5 }
            Heading { text: "m3" }
            Repeater {
                model: [["displM", Theme.text.displayLarge], ["displayM", Theme.text.displayMedium],
                        ["displaySmall", Theme.text.displaySmall], ["headlineLarge", Theme.text.headlineLarge],
                        ["headlineMedium", Theme.text.headlineMedium], ["headlineSmall", Theme.text.headlineSmall],
                        ["labelLarge", Theme.text.labelLarge], ["labelMedium", Theme.text.labelMedium],
                        ["labelSmall", Theme.text.labelSmall], ["titleLarge", Theme.text.titleLarge],
                        ["titleMedium", Theme.text.titleMedium], ["titleSmall", Theme.text.titleSmall],
                        ["labelLarge", Theme.text.labelLarge], ["labelMedium", Theme.text.labelMedium],
                        ["labelSmall", Theme.text.labelSmall], ["bodyLarge", Theme.text.bodyLarge],
                        ["bodyMedium", Theme.text.bodyMedium], ["bodySmall", Theme.text.bodySmall]]
                delegate: Sample { required property var modelData; text: modelData[0]; font.pixelSize: modelData[1] }
            }
            CommonDivider { Layout.fillWidth: true; height: 0.5 }
            Heading { text: "icon" }
            Repeater {
                model: [8, 10, 11, 12, 13, 14, 15, 16, 17, 18, 20, 22, 24, 28]
                delegate: ColumnLayout {
                    required property int modelData
                    Layout.fillWidth: true
                    spacing: 4
                    RowLayout {
                        Layout.fillWidth: true
                        Sample {
                            text: "name:iconSize" + modelData + " size:" + logic.decimal(Theme.icon["size" + modelData])
                            font.pixelSize: Theme.text.bodyMedium
                        }
                        AssetIcon { name: "error"; size: Theme.icon["size" + modelData]; color: Theme.colors.error }
                    }
                    CommonDivider { Layout.fillWidth: true; height: 0.5 }
                }
            }
            CommonDivider { Layout.fillWidth: true; height: 0.5 }
        }
    }
}
