#pragma once

#include <QByteArray>
#include <QString>

class BootstrapController;
class QQuickWindow;

// The program's --self-test, a smoke check over the program that main() wires as for a user:
// the start-up stages end well, the first frame and the start map none of the libraries that
// come later, the start page shows, and no QML warning came. It runs in a throw-away home;
// each step reports a "[savorlark.self-test]" line on stderr, and a failed step or any QML
// warning ends the program with a non-zero code. The walk through every page and language is
// a test of its own (tests/app/tst_program_walk.cpp) over the same wiring.
namespace self_test {

// From here on every QML or JavaScript warning is counted. Before the application, or in a
// test once QtTest has installed its own handler (which this one hands the message on to).
void installMessageHandler();
// A warning the QML engine reports (the engine's own list, not the message handler).
void countQmlProblem();
// The QML and JavaScript warnings counted so far.
int qmlProblems();
// One line of the report.
void line(const QString& what);
// The throw-away home the program's folders go into.
QString homePath();
// At the first frame: which shared objects it took to draw it.
void recordFirstFrameMaps();
// The smoke check starts once the stages end, and the program exits with its result; a check
// that has not ended within a minute ends the program too.
void startAfterStages(BootstrapController& bootstrap, QQuickWindow* window);

}  // namespace self_test
