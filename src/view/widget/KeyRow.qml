import QtQuick
import QtQuick.Controls
import Savorlark

// A row that opens something: a Tab stop (a delegate takes none by default) with the
// keyboard's ring, opened by Enter as by Space and a click.
ItemDelegate {
    id: row
    focusPolicy: Qt.StrongFocus
    Keys.onPressed: function(event) {
        if (event.key !== Qt.Key_Return && event.key !== Qt.Key_Enter)
            return
        row.clicked()
        event.accepted = true
    }
    FocusRing {
        target: row
        anchors.fill: parent
        anchors.margins: 2
        radius: 4
    }
}
