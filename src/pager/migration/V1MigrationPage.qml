import QtQuick
import QtQuick.Controls
import QtQuick.Layouts
import Savorlark

// The version-1 migration page: one view per page state and the contact button under
// every view. Layout and bindings only; the state is V1MigrationLogic's.
Page {
    id: page

    // The contact button: a tap opens the feedback page, a long press the recovery page.
    signal openFeedback()
    signal openRecovery()
    // The move is complete, skipped or was done before: whoever opened the page closes it.
    signal closed()

    property alias logic: logic

    V1MigrationLogic {
        id: logic
        ports: ShellPorts
        onCloseRequested: page.closed()
    }

    // The initialisation starts after the first frame.
    Timer {
        interval: 0
        running: true
        onTriggered: logic.begin()
    }

    ColumnLayout {
        anchors.fill: parent

        Item {
            Layout.fillWidth: true
            Layout.fillHeight: true

            BusyIndicator {
                objectName: "initView"
                anchors.centerIn: parent
                visible: logic.state === "init"
                running: visible
            }

            ColumnLayout {
                objectName: "errorView"
                anchors.fill: parent
                anchors.leftMargin: 24
                anchors.rightMargin: 24
                visible: logic.state === "error"

                Label {
                    objectName: "errorLabel"
                    Layout.fillWidth: true
                    text: logic.errorText
                    textFormat: Text.PlainText
                    wrapMode: Text.Wrap
                    font.pixelSize: 24
                    color: "#b3261e"
                }
                RowLayout {
                    Button {
                        objectName: "copyErrorButton"
                        flat: true
                        text: "复制错误信息"
                        onClicked: logic.copyErrorText()
                    }
                    Button {
                        objectName: "retryButton"
                        flat: true
                        visible: !logic.canSkip
                        text: qsTrId("重试")
                        onClicked: logic.retry()
                    }
                    Button {
                        objectName: "skipButton"
                        flat: true
                        visible: logic.canSkip
                        text: qsTrId("跳过")
                        onClicked: logic.skip()
                    }
                }
            }

            ColumnLayout {
                objectName: "prepareView"
                anchors.fill: parent
                anchors.margins: 16
                visible: logic.state === "prepare"

                Label {
                    objectName: "prepareText"
                    Layout.fillWidth: true
                    wrapMode: Text.Wrap
                    horizontalAlignment: Text.AlignLeft
                    font.pixelSize: 16
                    text: logic.isNet
                          ? "尊敬的用户，为了后续带来更好的体验，我们对新版本做了大量底层的调整，为此数据需要迁移到新版本。这个过程可能会花几分钟的时间，点击「开始迁移」即开始迁移"
                          : "尊敬的用户，为了后续带来更好的体验，我们对新版本做了大量底层的调整，为此数据需要迁移到新版本,请选择拥有最新数据的设备进行迁移。这个过程可能会花几分钟的时间，点击「开始迁移」即开始迁移"
                }
                Button {
                    objectName: "startButton"
                    Layout.alignment: Qt.AlignHCenter
                    text: "开始迁移"
                    onClicked: logic.start()
                }
            }

            ColumnLayout {
                objectName: "migratingView"
                anchors.centerIn: parent
                width: parent.width - 32
                visible: logic.state === "migrating"

                BusyIndicator {
                    Layout.alignment: Qt.AlignHCenter
                    running: parent.visible
                }
                Label {
                    objectName: "progressLabel"
                    Layout.alignment: Qt.AlignHCenter
                    text: logic.progressText
                    textFormat: Text.PlainText
                }
                Label {
                    Layout.fillWidth: true
                    wrapMode: Text.Wrap
                    text: "升级数据中，请稍等，请确保网络畅通，App在前台，整个过程可能要花费几分钟。"
                }
            }
        }

        Button {
            objectName: "contactButton"
            Layout.alignment: Qt.AlignHCenter
            Layout.margins: 8
            flat: true
            text: "有问题，联系客服"
            onClicked: page.openFeedback()
            onPressAndHold: page.openRecovery()
        }
    }

    Dialog {
        id: confirmDialog
        objectName: "confirmDialog"
        anchors.centerIn: parent
        modal: true
        title: qsTrId("提示")
        visible: logic.confirmVisible
        closePolicy: Popup.NoAutoClose

        Label {
            text: "是否已经同步了最新的数据"
        }
        footer: DialogButtonBox {
            Button {
                objectName: "confirmYes"
                text: "是，开始迁移"
                onClicked: logic.confirm()
            }
            Button {
                objectName: "confirmNo"
                text: "否"
                onClicked: logic.cancelConfirm()
            }
        }
    }
}
