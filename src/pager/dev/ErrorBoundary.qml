import QtQuick
import Savorlark

// Shows its child; when the child cannot be made, the error page in its place.
Item {
    id: boundary
    property Component child
    property string failureText
    implicitHeight: loader.status === Loader.Error ? 420 : loader.implicitHeight

    Loader {
        id: loader
        objectName: "boundaryChild"
        anchors.fill: parent
        sourceComponent: boundary.child
    }
    Loader {
        objectName: "boundaryError"
        anchors.fill: parent
        active: loader.status === Loader.Error
        sourceComponent: ErrorPage {
            errorText: boundary.failureText
        }
    }
}
