/*
 * Checks that a secret survives being protected and unprotected, and that text which fails to open
 * is told apart as clear or unreadable. Qt Test runs each slot on its own, first calling the
 * matching _data slot where there is one, and each run builds its own environment. A
 * DataProtection gets its key from a KeyFileSource and has to be loaded before it protects
 * anything, so tests that build their own run load() first. A second instance on another key file
 * plays the part of a foreign key.
 */
#include "settings_fixture.h"

#include <QTest>

// The protection of secrets at rest and its key file.
class TestDataProtection : public QObject {
  Q_OBJECT

private Q_SLOTS:
  void roundTrip_data() {
    QTest::addColumn<QString>("plain");
    QTest::newRow("token") << u"tok-3f9a1c"_s;
    QTest::newRow("empty") << QString();
    QTest::newRow("unicode json") << u"{\"name\":\"小明\",\"token\":\"abc\"}"_s;
  }
  void roundTrip() {
    QFETCH(QString, plain);
    SettingsFixture f(false);
    const QString stored = f.protection->protect(plain);
    // An empty string is contained in any string, so the empty row would fail this check and has
    // to skip it.
    QVERIFY(!plain.isEmpty() ? !stored.contains(plain) : true);
    QCOMPARE(f.protection->unprotect(stored), std::optional<QString>(plain));
    // A fresh nonce every time: the same secret never gives the same text twice.
    QVERIFY(f.protection->protect(plain) != stored);
  }

  void clearTextIsReadAsItStands_data() {
    QTest::addColumn<QString>("stored");
    QTest::newRow("plain token") << u"plain-token-123"_s;
    QTest::newRow("json") << u"{\"id\":1}"_s;
    // Decodes as base64 but was never protected, so being valid base64 is not enough to count as
    // protected.
    QTest::newRow("base64 of text") << QString::fromLatin1(QByteArray("a clear value that is long enough").toBase64());
    QTest::newRow("empty") << QString();
  }
  void clearTextIsReadAsItStands() {
    QFETCH(QString, stored);
    SettingsFixture f(false);
    QCOMPARE(f.protection->unprotect(stored), std::nullopt);
    const auto back = f.protection->read(stored);
    QCOMPARE(back.text, stored);
    QVERIFY(back.wasClear);
  }

  void tamperedOrForeignValuesDoNotUnprotect() {
    SettingsFixture f(false);
    const QString stored = f.protection->protect(u"secret"_s);
    QByteArray raw = QByteArray::fromBase64(stored.toLatin1());
    // Flipping one bit after decoding keeps the base64 well formed, so the refusal comes from the
    // protected content and not from the encoding.
    raw[raw.size() - 1] = static_cast<char>(raw[raw.size() - 1] ^ 1);
    QCOMPARE(f.protection->unprotect(QString::fromLatin1(raw.toBase64())), std::nullopt);

    DataProtection other(std::make_shared<KeyFileSource>(f.env.root() + u"/other.key"_s));
    runTask(other.load());
    QCOMPARE(other.unprotect(stored), std::nullopt);
  }

  void valueUnderAnotherKeyIsUnreadableNeverClear() {
    SettingsFixture f(false);
    DataProtection other(std::make_shared<KeyFileSource>(f.env.root() + u"/other.key"_s));
    runTask(other.load());
    const QString foreign = other.protect(u"tok-under-old-key"_s);
    QVERIFY(DataProtection::looksProtected(foreign));
    // unprotect() gives nullopt for clear and foreign text alike; read() tells them apart through
    // wasClear and unreadable, and leaves the text empty when no key fits.
    const auto back = f.protection->read(foreign);
    QVERIFY(back.unreadable);
    QVERIFY(!back.wasClear);
    QVERIFY(back.text.isEmpty());
    // Clear text never has the protected form, so it is still taken as it stands.
    QVERIFY(!DataProtection::looksProtected(u"plain-token-123"_s));
    QVERIFY(!f.protection->read(u"plain-token-123"_s).unreadable);
  }

  void keyFileIsPrivateAndKept() {
    SettingsFixture f(false);
    const QString path = AppFileManager::instance().configPath() + u"/protection.key"_s;
    QVERIFY(QFileInfo::exists(path));
    QCOMPARE(QFileInfo(path).size(), 32);
    // Qt may also report the current user's rights through the User flags; they are masked out so
    // that only owner read and write may remain.
    QCOMPARE(QFile::permissions(path) & ~(QFileDevice::ReadUser | QFileDevice::WriteUser),
             QFileDevice::ReadOwner | QFileDevice::WriteOwner);
    const QString stored = f.protection->protect(u"secret"_s);

    // A later run reads the same key, so what was protected stays readable.
    DataProtection again(std::make_shared<KeyFileSource>(path));
    runTask(again.load());
    QCOMPARE(again.unprotect(stored), std::optional<QString>(u"secret"_s));
  }

  void malformedKeyFileIsReplaced() {
    AppTestEnv env;
    const QString path = env.root() + u"/cfg/protection.key"_s;
    // QFile::open does not create parent folders.
    QDir().mkpath(env.root() + u"/cfg"_s);
    QFile file(path);
    QVERIFY(file.open(QIODevice::WriteOnly));
    file.write("short");
    // Closing flushes the five bytes to disk, so load() meets a file of the wrong length rather
    // than an empty one.
    file.close();
    DataProtection protection(std::make_shared<KeyFileSource>(path));
    runTask(protection.load());
    QVERIFY(protection.isLoaded());
    QCOMPARE(QFileInfo(path).size(), 32);
  }

  void protectBeforeLoadFails() {
    AppTestEnv env;
    DataProtection protection(std::make_shared<KeyFileSource>(env.root() + u"/k"_s));
    // Without load() there is no key, and protect() throws instead of handing back the text
    // unprotected.
    QVERIFY_THROWS_EXCEPTION(ProtectionError, (void)protection.protect(u"x"_s));
  }
};

QTEST_GUILESS_MAIN(TestDataProtection)
#include "tst_data_protection.moc"
