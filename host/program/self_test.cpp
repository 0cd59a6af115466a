#include "self_test.h"

#include "app/navigation/navigator.h"
#include "app/startup/bootstrap.h"
#include "app/ui/qml_messages.h"

#include <QElapsedTimer>
#include <QFile>
#include <QGuiApplication>
#include <QPointer>
#include <QQuickWindow>
#include <QTemporaryDir>
#include <QTimer>

#include <cstdio>

using namespace Qt::StringLiterals;

namespace {

int g_qmlProblems = 0;
// The shared objects mapped when the first frame was drawn.
QByteArray g_firstFrameMaps;
QtMessageHandler g_previousHandler = nullptr;

void countingMessageHandler(QtMsgType type, const QMessageLogContext& context, const QString& message) {
  if (isQmlProblem(type, context)) ++g_qmlProblems;
  if (g_previousHandler) g_previousHandler(type, context, message);
}

// The throw-away home: the program's folders in a temporary folder, so a checked run neither
// reads nor changes the user's own data.
QTemporaryDir& checkedHome() {
  static QTemporaryDir dir;
  return dir;
}

// The checks once the stages have ended and a frame after them is drawn. Qt WebEngine comes in
// with the first page that needs its scripts run, libheif with the first HEIF picture, the HTML
// parser with the first web page and the dialog module with the first file dialog, never with
// the start; QtWidgets never. The first frame shows no control (the style's control parts load
// with the dialog layer after it), and libcrypto and libzip (which links it) load at their first
// use, after it.
int smokeResult() {
  int rc = 0;
  const auto check = [&rc](const QString& what, bool good) {
    self_test::line(what + (good ? u" ok"_s : u" failed"_s));
    if (!good) rc = 5;
  };
  QFile maps(u"/proc/self/maps"_s);
  const QByteArray mapped = maps.open(QIODevice::ReadOnly) ? maps.readAll() : QByteArray();
  check(u"start-up libraries without Qt WebEngine, libheif, Modest, QtWidgets or the dialog module"_s,
        !mapped.contains("libQt6WebEngineCore") && !mapped.contains("libheif") && !mapped.contains("libmodest") &&
            !mapped.contains("libQt6Widgets") && !mapped.contains("libQt6QuickDialogs2"));
  check(u"first frame without the controls' style parts"_s,
        !g_firstFrameMaps.isEmpty() && !g_firstFrameMaps.contains("materialstyleimplplugin"));
  check(u"first frame without libcrypto or libzip"_s, !g_firstFrameMaps.isEmpty() &&
                                                          !g_firstFrameMaps.contains("libcrypto") &&
                                                          !g_firstFrameMaps.contains("libzip"));
  // The privacy dialog may already stand over it as a route of its own.
  check(u"route=/splash page=shown"_s, Navigator::instance()->routeNames().value(0) == u"/splash"_s);
  check(u"QML warnings="_s + QString::number(g_qmlProblems), g_qmlProblems == 0);
  return rc;
}

}  // namespace

void self_test::line(const QString& what) {
  std::fprintf(stderr, "[savorlark.self-test] %s\n", qPrintable(what));
  std::fflush(stderr);
}

void self_test::installMessageHandler() { g_previousHandler = qInstallMessageHandler(countingMessageHandler); }

void self_test::countQmlProblem() { ++g_qmlProblems; }

int self_test::qmlProblems() { return g_qmlProblems; }

QString self_test::homePath() { return checkedHome().path(); }

void self_test::recordFirstFrameMaps() {
  QFile maps(u"/proc/self/maps"_s);
  if (maps.open(QIODevice::ReadOnly)) g_firstFrameMaps = maps.readAll();
}

void self_test::startAfterStages(BootstrapController& bootstrap, QQuickWindow* window) {
  QObject::connect(&bootstrap, &BootstrapController::finished, qApp, [window = QPointer<QQuickWindow>(window)](bool ok) {
    if (!ok || !window) {
      QGuiApplication::exit(4);
      return;
    }
    // The app root and its page stack come in the frames after the stages; then the checks.
    auto* poll = new QTimer(qApp);
    QElapsedTimer waited;
    waited.start();
    QObject::connect(poll, &QTimer::timeout, qApp, [poll, waited] {
      if (Navigator::instance()->routeNames().isEmpty() && waited.elapsed() < 15000) return;
      poll->stop();
      poll->deleteLater();
      const int rc = smokeResult();
      QTimer::singleShot(0, [rc] { QGuiApplication::exit(rc); });
    });
    poll->start(20);
  });
  QTimer::singleShot(60000, qApp, [] {
    std::fprintf(stderr, "savorlark: the self-test did not end within 60 s\n");
    QGuiApplication::exit(3);
  });
}
