// The privacy dialog's two links as the program wires them: the addresses come from the
// release settings that start-up registers (the built-in web-page host, or "staticPageHost"
// of the config folder's "net.json"), open in the system browser and leave the dialog open.

#include "app/app.h"
#include "base/file/app_file_manager.h"
#include "fake_url_launcher.h"
#include "no_auth_fixture.h"
#include "qml_page_harness.h"
#include "run_task.h"
#include "view/kit/dialog_kit.h"
#include "view/kit/overlay_dialog_host.h"

#include <QDir>
#include <QFile>
#include <QQuickItem>
#include <QTest>

using namespace Qt::StringLiterals;

namespace {

// The kit's dialog layer, as in the program's window.
const QByteArray kOverlay = R"(
import QtQuick
import Savorlark
Item {
    width: 800; height: 600
    property alias overlay: overlay
    DialogOverlay { id: overlay }
}
)";

const QByteArray kOwnHost = R"({"staticPageHost": "https://pages.example.org/"})";
const QByteArray kPlainHttpHost = R"({"staticPageHost": "http://pages.example.org"})";

}  // namespace

class TestPrivacyLinks : public QObject {
  Q_OBJECT
private Q_SLOTS:
  void linksOpenTheReleasePages_data() {
    QTest::addColumn<QByteArray>("netJson");  // empty: no file
    QTest::addColumn<QString>("host");
    QTest::newRow("built-in") << QByteArray() << u"https://static.savorlark.app"_s;
    QTest::newRow("net.json") << kOwnHost
                              << u"https://pages.example.org"_s;
    QTest::newRow("refused host") << kPlainHttpHost
                                  << u"https://static.savorlark.app"_s;
  }
  void linksOpenTheReleasePages() {
    QFETCH(QByteArray, netJson);
    QFETCH(QString, host);
    QmlPageHarness harness;
    auto launcher = harness.provide<IUrlLauncher>(std::make_shared<FakeUrlLauncher>());
    auto* fake = static_cast<FakeUrlLauncher*>(launcher.get());
    useKeyFile(harness.env());
    AppFileManager::instance().initPath();
    if (!netJson.isEmpty()) {
      QDir().mkpath(AppFileManager::instance().configPath());
      QFile file(AppFileManager::instance().configPath() + u"/net.json"_s);
      QVERIFY(file.open(QIODevice::WriteOnly));
      file.write(netJson);
    }
    runTask(App::instance()->noAuthInitWithVersion({u"1.0"_s, 1}));

    auto root = harness.loadText(kOverlay);
    QVERIFY(root);
    auto* dialogs = qvariant_cast<QObject*>(root->property("overlay"))->findChild<OverlayDialogHost*>();
    QVERIFY(dialogs);
    harness.settle();
    const int route = harness.dialogs().showAllowPrivacy();
    harness.settle();
    auto* item = qobject_cast<QQuickItem*>(root.get());
    QList<QUrl> expected;
    for (const auto& [button, page] : {std::pair{"privacyTerms", "/tiaokuan.html"}, {"privacyPolicy", "/yinsi.html"}}) {
      QQuickItem* link = harness.findItem(item, QString::fromLatin1(button));
      QVERIFY2(link, button);
      QVERIFY(QMetaObject::invokeMethod(link, "clicked"));
      expected << QUrl(host + QString::fromLatin1(page));
      QCOMPARE(fake->launched, expected);
    }
    QVERIFY(dialogs->isActive(route));  // reading the pages leaves the dialog open
    SL_VERIFY_NO_QML_PROBLEMS(harness);
  }
};

QTEST_MAIN(TestPrivacyLinks)
#include "tst_privacy_links.moc"
