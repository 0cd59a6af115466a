import QtQuick
import QtWebEngine
import Savorlark

// The page inside WebViewPager: Qt WebEngine's view, made only when a page is first shown (the
// pager loads this file on demand), so the program starts without Qt WebEngine. Its logic
// decides what loads here and what goes to the system browser.
WebEngineView {
    id: view
    objectName: "webEngineView"
    required property WebViewLogic logic
    // The last load of the main frame failed: the pager shows its message instead of the view.
    property bool failed: false
    property string errorText
    property url failedUrl
    // Before its <title> comes, the view's title is the address itself.
    readonly property string pageTitle: title !== url.toString() ? title : ""

    function retry() {
        const address = view.failedUrl;
        view.failed = false;
        if (view.url.toString() === address.toString())
            view.reload();
        else
            view.url = address;
    }

    // Nothing of the page stays on disk: no cookies, no cache.
    profile: WebEngineProfile {
        offTheRecord: true
        httpCacheType: WebEngineProfile.MemoryHttpCache
        persistentCookiesPolicy: WebEngineProfile.NoPersistentCookies
    }

    // The page's console speaks for the page (Chromium's own error page included), not for the
    // program: handled here, it stays out of the program's log, where QML problems are counted.
    onJavaScriptConsoleMessage: (level, message, lineNumber, sourceId) => {}
    onNavigationRequested: (request) => {
        if (!view.logic.allowsNavigation(request.url, request.isMainFrame, request.navigationType))
            request.reject();
    }
    onNewWindowRequested: (request) => {
        if (view.logic.allowsNewWindow(request.requestedUrl))
            view.url = request.requestedUrl;
    }
    onLoadingChanged: (info) => {
        if (info.status === WebEngineView.LoadStartedStatus) {
            view.failed = false;
        } else if (info.status === WebEngineView.LoadSucceededStatus) {
            view.logic.pageLoaded(info.url);
        } else if (info.status === WebEngineView.LoadFailedStatus && info.errorCode !== -3) {
            // -3 is Chromium's "aborted": a navigation refused above or stopped, not a failure.
            view.errorText = info.errorString;
            view.failedUrl = info.url;
            view.failed = true;
        }
    }
}
