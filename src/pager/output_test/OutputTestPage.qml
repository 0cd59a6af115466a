import QtQuick
import QtQuick.Controls
import QtQuick.Layouts
import Savorlark

// The web-import rule test page: the rules the importer uses, a check of the remote rules,
// and one import of a pasted address or share text against the chosen rules.
Page {
    id: page
    objectName: "outputTestPage"
    property string routeName
    property var routeArguments: ({})
    property alias logic: logic
    background: Rectangle { color: Theme.colors.surface }
    font.capitalization: Font.MixedCase

    OutputTestLogic {
        id: logic
        ports: RuleTestPorts
        info: InfoPorts
        clipboard: Clipboard
        onMessage: function(text) { DialogKit.showSnackBar(text) }
    }
    Component.onCompleted: logic.init()

    header: MyAppBar { title: "html test"; onBack: Navigator.back() }

    component Heading: Text {
        color: Theme.colors.onSurface
        font.pixelSize: Theme.text.titleSmall
        font.weight: 600
        Layout.fillWidth: true
        elide: Text.ElideRight
    }
    component Shown: TextEdit {
        Layout.fillWidth: true
        readOnly: true
        selectByMouse: true
        wrapMode: TextEdit.WrapAnywhere
        textFormat: TextEdit.PlainText
        color: Theme.colors.onSurfaceVariant
        selectionColor: Theme.colors.primaryContainer
        selectedTextColor: Theme.colors.onPrimaryContainer
        font.pixelSize: Theme.text.bodyMedium
    }

    Flickable {
        id: scroll
        objectName: "outputTestScroll"
        anchors.fill: parent
        contentHeight: column.implicitHeight + 32
        boundsBehavior: Flickable.StopAtBounds
        ScrollBar.vertical: ScrollBar {}

        ColumnLayout {
            id: column
            x: 16
            y: 8
            width: Math.min(720, scroll.width - 32)
            spacing: 8

            RowLayout {
                Layout.fillWidth: true
                spacing: 4
                Heading { text: qsTrId("规则缓存") }
                ToolButton {
                    objectName: "ruleCacheRefresh"
                    Accessible.name: qsTrId("刷新")
                    ToolTip.visible: hovered
                    ToolTip.text: qsTrId("刷新")
                    contentItem: Item {
                        implicitWidth: 24
                        implicitHeight: 24
                        AssetIcon { anchors.centerIn: parent; name: "refresh"; size: 20; color: Theme.colors.onSurfaceVariant }
                    }
                    onClicked: logic.refresh()
                }
                Button {
                    objectName: "ruleCheckRemote"
                    highlighted: true
                    enabled: !logic.checking
                    text: qsTrId("检查远程规则")
                    leftPadding: 16
                    rightPadding: 20
                    contentItem: RowLayout {
                        spacing: 8
                        Item {
                            implicitWidth: 18
                            implicitHeight: 18
                            BusyIndicator {
                                anchors.fill: parent
                                padding: 0
                                running: logic.checking
                                visible: logic.checking
                            }
                            AssetIcon {
                                anchors.fill: parent
                                visible: !logic.checking
                                name: "cloud_sync"
                                size: 18
                                color: Theme.colors.onPrimary
                            }
                        }
                        Text {
                            text: qsTrId("检查远程规则")
                            color: logic.checking ? Theme.colors.onSurfaceVariant : Theme.colors.onPrimary
                            font.pixelSize: Theme.text.labelLarge
                            font.weight: 500
                        }
                    }
                    onClicked: logic.checkRemote()
                }
            }
            Shown { objectName: "ruleCacheInfo"; text: logic.cacheInfoText }

            Heading { text: qsTrId("解析规则来源"); Layout.topMargin: 8 }
            RecipeRuleSourceSelector {
                objectName: "ruleSourceSelector"
                Layout.alignment: Qt.AlignLeft
                current: logic.selectedSource
                onChosen: function(index) { logic.selectedSource = index }
            }

            RowLayout {
                Layout.fillWidth: true
                Layout.topMargin: 8
                Heading { text: qsTrId("输入网址") }
                Button {
                    objectName: "ruleParse"
                    flat: true
                    enabled: !logic.parsing
                    text: qsTrId("解析内容")
                    onClicked: logic.parse()
                }
            }
            AppTextField {
                objectName: "ruleInput"
                Layout.fillWidth: true
                onTextChanged: logic.inputText = text
                onAccepted: if (!logic.parsing) logic.parse()
            }

            RowLayout {
                Layout.fillWidth: true
                Layout.topMargin: 8
                Heading { text: qsTrId("解析结果") }
                Button { objectName: "ruleCopy"; flat: true; text: qsTrId("复制"); onClicked: logic.copyResult() }
                Button { objectName: "ruleSend"; flat: true; text: qsTrId("发送"); onClicked: logic.send() }
            }
            Shown { objectName: "ruleResult"; text: logic.resultText }
        }
    }
}
