import QtQuick
import QtQuick.Controls
import Savorlark

// The root page stack. Only the Navigator pushes and pops here, so every page is a route
// with a result, back handling and clean-up.
StackView {
    id: stack
    // The named route shown first.
    property string initialRoute

    function pushPage(url, properties) {
        return stack.push(url, properties)
    }
    function replaceAllPages(url, properties) {
        return stack.replace(null, url, properties, StackView.ReplaceTransition)
    }
    function popPage() {
        stack.pop()
    }
    function collectGarbage() {
        gc()
    }

    // Replacing every page fades the new one in over 200 ms; the old ones go at once.
    replaceEnter: Transition {
        NumberAnimation { property: "opacity"; from: 0; to: 1; duration: 200 }
    }
    replaceExit: Transition {
        PropertyAction { property: "opacity"; value: 0 }
    }

    Component.onCompleted: {
        Navigator.attach(stack)
        if (initialRoute !== "")
            Navigator.replaceAllNamed(initialRoute)
    }
}
