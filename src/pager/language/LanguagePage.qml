import QtQuick
import QtQuick.Controls
import QtQuick.Layouts
import Savorlark

// The language picker: one radio row per language; a choice shows every text again in it.
Page {
    id: page
    objectName: "languagePage"
    property alias logic: logic

    LanguageLogic {
        id: logic
        app: AppState
        translation: Translation
    }

    background: Rectangle { color: Theme.colors.surface }
    header: MyAppBar {
        title: qsTrId("语言")
        onBack: Navigator.back()
    }

    ListView {
        id: list
        objectName: "languageList"
        anchors.fill: parent
        clip: true
        boundsBehavior: Flickable.StopAtBounds
        ScrollBar.vertical: ScrollBar {}
        model: logic.languages
        delegate: ColumnLayout {
            id: row
            required property var modelData
            // The same centred column as the settings page on a wide window.
            width: Math.min(600, ListView.view.width)
            x: (ListView.view.width - width) / 2
            spacing: 0
            RadioDelegate {
                objectName: "language_" + row.modelData.type
                Layout.fillWidth: true
                text: row.modelData.translated ? qsTrId(row.modelData.titleKey) : row.modelData.titleKey
                checked: logic.selectedType === row.modelData.type
                onClicked: logic.choose(row.modelData.type)
            }
            MenuSeparator {
                Layout.fillWidth: true
            }
        }
    }
}
