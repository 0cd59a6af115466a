// The desktop's dark mode as the program follows it: the settings portal's "color-scheme"
// changes, sent on a private session bus, switch the theme of the window (the QML theme
// singleton over the composition root's model) and the title-bar colours sent to the host.

#include "app/theme/theme_model.h"
#include "app/window/desktop_window_manager.h"
#include "recording_messenger.h"
#include "app_test_env.h"
#include "view/services/qml_services.h"
#include "view/theme/theme_state.h"

#include <QDBusConnection>
#include <QDBusMessage>
#include <QDBusVariant>
#include <QProcess>
#include <QStandardPaths>
#include <QTest>

using namespace Qt::StringLiterals;

namespace {

// The title-bar colours of the last "setTitleBarColors" call.
bool lastDark(const RecordingMessenger& host) { return host.calls.last().second.arguments.map()[3].second.toBool(); }
int64_t lastCaption(const RecordingMessenger& host) {
  return host.calls.last().second.arguments.map()[0].second.toInt();
}

}  // namespace

class TestDesktopTheme : public QObject {
  Q_OBJECT

  QProcess m_bus;
  QString m_address;

  // The portal's change signal, from a connection of its own that owns the portal's name.
  void portalSays(uint scheme) {
    QDBusConnection portal(u"fake-portal"_s);
    QDBusMessage signal = QDBusMessage::createSignal(u"/org/freedesktop/portal/desktop"_s,
                                                     u"org.freedesktop.portal.Settings"_s, u"SettingChanged"_s);
    signal << u"org.freedesktop.appearance"_s << u"color-scheme"_s
           << QVariant::fromValue(QDBusVariant(QVariant(scheme)));
    QVERIFY(portal.send(signal));
  }

private Q_SLOTS:
  void initTestCase() {
    const QString daemon = QStandardPaths::findExecutable(u"dbus-daemon"_s);
    if (daemon.isEmpty()) QSKIP("dbus-daemon is not installed");
    m_bus.start(daemon, {u"--session"_s, u"--nofork"_s, u"--print-address=1"_s});
    QVERIFY(m_bus.waitForStarted());
    QTRY_VERIFY(m_bus.canReadLine());
    m_address = QString::fromUtf8(m_bus.readLine()).trimmed();
    // Before the program's first use of the session bus.
    qputenv("DBUS_SESSION_BUS_ADDRESS", m_address.toUtf8());
    // The portal runs before the program starts, as on a desktop.
    QDBusConnection portal = QDBusConnection::connectToBus(m_address, u"fake-portal"_s);
    QVERIFY(portal.isConnected());
    QVERIFY(portal.registerService(u"org.freedesktop.portal.Desktop"_s));
  }
  void cleanupTestCase() {
    QDBusConnection::disconnectFromBus(u"fake-portal"_s);
    m_bus.terminate();
    m_bus.waitForFinished();
  }

  void liveChangesSwitchTheTheme() {
    AppTestEnv env;
    RecordingMessenger host;
    DesktopWindowManager::instance()->setMessenger(&host);
    QCOMPARE(host.calls.size(), 1);
    QVERIFY(!lastDark(host));
    // The window's theme singleton, over the model handed to its engine, starts following
    // the desktop.
    QQmlEngine engine;
    QmlServices::of(engine).hand(env.services().theme.get());
    std::unique_ptr<ThemeState> theme(ThemeState::create(&engine, &engine));
    QVERIFY(theme);
    auto model = env.services().theme;
    QVERIFY(!theme->isDark());
    portalSays(1);
    QTRY_VERIFY(theme->isDark());
    QVERIFY(model->isDark());
    QTRY_COMPARE(host.calls.size(), 2);
    QVERIFY(lastDark(host));
    QCOMPARE(lastCaption(host), int64_t(model->dark()[ColorRole::surface]));
    portalSays(2);
    QTRY_VERIFY(!theme->isDark());
    QTRY_COMPARE(host.calls.size(), 3);
    QVERIFY(!lastDark(host));
    // Other settings of the portal change nothing.
    QDBusConnection portal(u"fake-portal"_s);
    QDBusMessage other = QDBusMessage::createSignal(u"/org/freedesktop/portal/desktop"_s,
                                                    u"org.freedesktop.portal.Settings"_s, u"SettingChanged"_s);
    other << u"org.freedesktop.appearance"_s << u"accent-color"_s << QVariant::fromValue(QDBusVariant(QVariant(1u)));
    QVERIFY(portal.send(other));
    QTest::qWait(200);  // nothing may change: time for the signal to cross the bus
    QVERIFY(!theme->isDark());
    QCOMPARE(host.calls.size(), 3);
    DesktopWindowManager::instance()->setMessenger(nullptr);
  }
};

QTEST_MAIN(TestDesktopTheme)
#include "tst_desktop_theme.moc"
