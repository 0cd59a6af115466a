import QtQuick
import QtQuick.Controls
import QtQuick.Layouts
import Savorlark

// "/help_word": how the word keyboard is used, in four numbered steps with pictures.
Page {
    id: page
    objectName: "helpWordSegmentPager"
    property string routeName
    property var routeArguments: ({})
    readonly property var animations: InfoPorts ? InfoPorts.wordKeyboardAnimations : []

    background: Rectangle { color: Theme.colors.surface }
    header: MyAppBar {
        title: qsTrId("分词键盘使用")
        onBack: Navigator.back()
    }

    Flickable {
        id: scroll
        anchors.fill: parent
        contentHeight: column.implicitHeight + 48
        boundsBehavior: Flickable.StopAtBounds
        ScrollBar.vertical: ScrollBar {}

        ColumnLayout {
            id: column
            width: Math.min(600, scroll.width - 32)
            x: (scroll.width - width) / 2
            y: 16
            spacing: 24

            HelpWordStep {
                Layout.fillWidth: true
                number: "1. "
                text: qsTrId("在「其他-实验室 」中打开「分词键盘」功能")
                Image {
                    objectName: "helpOpenKey"
                    width: parent.width
                    height: 350
                    fillMode: Image.PreserveAspectFit
                    source: "qrc:/qt/qml/Savorlark/assets/open_key.png"
                }
            }
            HelpWordStep {
                Layout.fillWidth: true
                number: "2. "
                body: Text {
                    textFormat: Text.RichText
                    wrapMode: Text.Wrap
                    color: Theme.colors.onSurface
                    font.pixelSize: Theme.text.bodyMedium
                    // Our own texts, escaped, in the four styles of this step.
                    text: page.span(qsTrId("把菜谱复制到粘贴板") + "\n", Theme.text.bodyMedium, 400, Theme.colors.onSurface)
                          + page.span(qsTrId("一些复制到贴板的小技巧") + "\n", Theme.text.bodySmall, 500, Theme.colors.onSurface)
                          + page.span(qsTrId("第三方菜谱app："), Theme.text.bodySmall, 600, Theme.colors.onSurfaceVariant)
                          + page.span(qsTrId("大部分第三方菜谱app不可以直接复制，一般可以点击分享，然后拷贝地址。之后在浏览器中打开就可以复制了。") + "\n",
                                      Theme.text.bodySmall, 400, Theme.colors.onSurfaceVariant)
                          + page.span(qsTrId("实体菜谱书，以及不能直接复制的："), Theme.text.bodySmall, 600, Theme.colors.onSurfaceVariant)
                          + page.span(qsTrId("可以截图或者拍照，之后使用OCR文字识别软件识别，之后再复制到剪贴板。"),
                                      Theme.text.bodySmall, 400, Theme.colors.onSurfaceVariant)
                }
                CustomCachedNetworkImage {
                    objectName: "helpCopyAnimation"
                    width: parent.width
                    height: 300
                    address: page.animations.length > 0 ? page.animations[0] : ""
                }
            }
            HelpWordStep {
                Layout.fillWidth: true
                number: "3. "
                text: qsTrId("菜谱进入编辑模式，点击右上角打开分词模式，选择文字，之后点击对应的文字就可以进行快速输入了")
                CustomCachedNetworkImage {
                    width: parent.width
                    height: 350
                    address: page.animations.length > 1 ? page.animations[1] : ""
                }
            }
            HelpWordStep {
                Layout.fillWidth: true
                number: "4. "
                text: qsTrId("选择句子，之后点击对应的句子就可以进行快速输入了")
                CustomCachedNetworkImage {
                    width: parent.width
                    height: 350
                    address: page.animations.length > 2 ? page.animations[2] : ""
                }
            }
        }
    }

    function htmlEscape(text) {
        return text.replace(/&/g, "&amp;").replace(/</g, "&lt;").replace(/>/g, "&gt;").replace(/\n/g, "<br>")
    }
    function span(text, size, weight, color) {
        return "<span style=\"font-size:" + size + "px;font-weight:" + weight + ";color:" + color + "\">"
               + htmlEscape(text) + "</span>"
    }
}
