import QtQuick
import QtQuick.Controls.Material
import Savorlark

// The program's window: the bootstrap screen from the first frame, the app root with its
// page stack once the start-up stages have succeeded.
ApplicationWindow {
    id: window
    objectName: "mainWindow"
    width: 1100
    height: 760
    minimumWidth: 400
    minimumHeight: 500
    visible: true
    title: "Savorlark"
    // Set by the host: the development route ("/dev_pages": the pages with no way in from
    // the main window yet, and the component gallery) and the self-test, which draws the
    // gallery once as well.
    property string startRoute: ""
    property bool selfTest: false
    // The theme in force feeds the Material style.
    Material.theme: Theme.isDark ? Material.Dark : Material.Light
    Material.primary: Theme.colors.primary
    Material.accent: Theme.colors.primary
    Material.background: Theme.colors.surface
    Material.foreground: Theme.colors.onSurface
    color: Theme.colors.surface
    font.pixelSize: Theme.text.bodyMedium
    // Buttons and tabs read as written, as on the desktop: the Material style's capitals
    // ("FILTERN", "ABBRECHEN") are for phones.
    font.capitalization: Font.MixedCase

    Loader {
        id: appRoot
        objectName: "appRoot"
        anchors.fill: parent
        // The keyboard is the pages' unless a dialog of the layer is on top.
        focus: !dialogLayer.focus
        // Esc, Alt+Left (the platform's Back) and Backspace outside a text field go back; a
        // pop-up or text field that uses the key takes it before it gets here.
        Keys.onEscapePressed: Navigator.back()
        Keys.onPressed: function(event) {
            if (event.key === Qt.Key_Backspace && event.modifiers === Qt.NoModifier) {
                Navigator.back()
                event.accepted = true
            }
        }
        // Its pages may show a dialog at once, so it waits for the dialog layer.
        active: Bootstrap.isReady && dialogLayer.status === Loader.Ready
        // By its address, made when it is first needed: the page stack and its style's parts
        // then load after the first frame (a component written out here would load with this
        // file). Every page takes the user's text size when they chose one.
        onActiveChanged: {
            if (active && !item)
                setSource("qrc:/qt/qml/Savorlark/app/ui/AppNavigatorHost.qml",
                          { initialRoute: "/splash", font: rootLogic.scaledFont(window.font) })
        }
    }
    Binding {
        target: appRoot.item
        when: appRoot.item !== null
        property: "font"
        value: rootLogic.scaledFont(window.font)
    }

    AppRootLogic {
        id: rootLogic
    }

    BootstrapScreen {
        anchors.fill: parent
        visible: !Bootstrap.isReady
        failed: Bootstrap.isFailed
        onRetry: Bootstrap.start()
    }

    Shortcut {
        objectName: "backShortcut"
        sequences: DesktopKeys.of(StandardKey.Back, "Alt+Left")
        onActivated: Navigator.back()
    }
    Shortcut {
        objectName: "quitShortcut"
        sequences: DesktopKeys.of(StandardKey.Quit, "Ctrl+Q")
        onActivated: Qt.quit()
    }
    MouseArea {
        anchors.fill: parent
        acceptedButtons: Qt.BackButton
        onClicked: Navigator.back()
    }

    Loader {
        id: devRoute
        objectName: "devRoute"
        anchors.fill: parent
        // The self-test's drawing of it waits for the stages, as the app root does, so that its
        // first frame is the program's own. Once drawn it goes: the program has no gallery, so
        // the self-test and the page walk hold the program's memory, and the walk's pages are
        // drawn as the user sees them, not under the gallery.
        property int framesDrawn: 0
        active: window.startRoute === "/dev_pages" || (window.selfTest && Bootstrap.isReady && framesDrawn < 2)
        // The self-test's drawing lies over the app: it takes neither the pointer nor the keyboard.
        enabled: window.startRoute === "/dev_pages"
        source: window.startRoute === "/dev_pages" ? "qrc:/qt/qml/Savorlark/pager/dev/DevPagesPage.qml"
                                                   : "qrc:/qt/qml/Savorlark/pager/dev/KitGalleryPage.qml"
    }
    Connections {
        target: devRoute.item
        ignoreUnknownSignals: true
        function onCloseRequested() { window.startRoute = "" }
    }
    // Two frames, as the first may have been under way when the gallery was made.
    Connections {
        target: window
        enabled: devRoute.status === Loader.Ready && window.startRoute !== "/dev_pages"
        function onFrameSwapped() { devRoute.framesDrawn += 1 }
    }

    // The dialog layer (its snack bar's button, texts and the controls' style parts) is made in
    // the background once the stages have started, by its address, so the first frame waits for
    // none of it; nothing shows a dialog before the app root, which waits for it.
    Loader {
        id: dialogLayer
        objectName: "dialogLayer"
        z: 100
        anchors.fill: parent
        active: Bootstrap.isRunning || Bootstrap.isReady || Bootstrap.isFailed
        asynchronous: true
        source: "qrc:/qt/qml/Savorlark/view/kit/DialogOverlay.qml"
        focus: status === Loader.Ready && item.host.showing
    }
}
