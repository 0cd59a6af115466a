#pragma once

#include <QString>

class BootstrapController;
class DialogKit;
class QQuickWindow;

// The program's --self-test, driven over the program that main() wires as for a user: the
// start-up stages, the libraries the first frame maps, then every route, page, sheet and
// language. It runs in a throw-away home; each step reports a "[savorlark.self-test]" line on
// stderr, and a failed step or any QML warning ends the program with a non-zero code.
namespace self_test {

// From here on every QML or JavaScript warning counts as a failure. Before the application.
void installMessageHandler();
// A warning the QML engine reports (the engine's own list, not the message handler).
void countQmlProblem();
// One line of the report.
void line(const QString& what);
// The throw-away home the program's folders go into.
QString homePath();
// A start-up stage ended well; after the one that opens the preferences the sample user is
// saved (SAVORLARK_SELF_TEST_DB), so the start page restores it.
void stageDone(const QString& stage);
// At the first frame: which shared objects it took to draw it.
void recordFirstFrameMaps();
// The walk starts once the stages end, and the program exits with its result; a walk that
// has not ended within a minute ends the program too.
void startAfterStages(BootstrapController& bootstrap, QQuickWindow* window, DialogKit* dialogs);

}  // namespace self_test
