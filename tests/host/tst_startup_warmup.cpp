// The start-up warm-up: what it was started on is done once it is gone, also when it goes at
// once (a second start hands its file over and ends).

#include "startup_warmup.h"

#include <QFontDatabase>
#include <QTest>

#include <dlfcn.h>

class TestStartupWarmup : public QObject {
  Q_OBJECT
private Q_SLOTS:
  void leavesItsWorkDone() {
    {
      StartupWarmup warmup;
      warmup.openLibraries();
      warmup.openLibraries();  // a second call starts nothing more
    }
    // The libraries the window's plug-ins need are loaded by name, without loading them here.
    for (const char* soname : {"libQt6QuickControls2Impl.so.6", "libQt6QmlWorkerScript.so.6"})
      QVERIFY2(dlopen(soname, RTLD_NOW | RTLD_NOLOAD) != nullptr, soname);
    QVERIFY(!QFontDatabase::families().isEmpty());
  }
};

QTEST_MAIN(TestStartupWarmup)
#include "tst_startup_warmup.moc"
