// The file-open plug-in loaded through the C host interface: WM_COPYDATA to "openFile".

#include "plugin_test_host.h"

#include <QTest>

#include <memory>

using namespace Qt::StringLiterals;

namespace {

// Must match the name that the plug-in registers, or sendRaw() finds no handler.
const std::string kChannel = "com.vennic/docklatch";

sl::MethodCall decodeSent(const PluginTestHost::SentMessage& m) { return sl::decodeMethodCall(m.data); }

}  // namespace

// Covers both directions of the channel: window messages that go out as openFile calls, and
// incoming method calls, which the plug-in declines.
class TestDocklatchPlugin : public QObject {
  Q_OBJECT

private:
  std::unique_ptr<PluginTestHost> m_host;

private Q_SLOTS:
  // Loads the plug-in afresh for each test and data row, so sent() starts empty and the message
  // counts below are exact.
  void init() {
    m_host = std::make_unique<PluginTestHost>();
    QVERIFY2(m_host->load(QStringLiteral(DOCKLATCH_PLUGIN_PATH), "DocklatchPluginRegisterWithRegistrar"),
             qPrintable(m_host->errorString()));
  }
  // Destroys the kept objects and unloads the library before the next init().
  void cleanup() { m_host.reset(); }

  void registersChannelAndOneDelegate() {
    QVERIFY(m_host->hasHandler(kChannel));
    QCOMPARE(m_host->delegateCount(), size_t(1));
    // A lower bound only: how many objects the plug-in hands over is its own business.
    QVERIFY(m_host->keptCount() >= 1);
  }

  // The expected path ends at the first zero byte or after cbData bytes, whichever comes first.
  void copyDataSendsOpenFile_data() {
    QTest::addColumn<QByteArray>("data");
    QTest::addColumn<bool>("nullData");
    QTest::addColumn<uint>("cbData");
    QTest::addColumn<QByteArray>("expected");

    const QByteArray ten("C:\\r\\a.cb1");
    QCOMPARE(ten.size(), 10);
    // Ten characters plus the terminator make 11 bytes; the zero must not end up in the path.
    QTest::newRow("ten chars and zero") << ten + '\0' << false << 11u << ten;
    QTest::newRow("no zero byte") << ten << false << 10u << ten;
    // The explicit length 5 keeps the inner zero, where the constructor would otherwise stop.
    QTest::newRow("zero in the middle") << QByteArray("ab\0cd", 5) << false << 5u << QByteArray("ab");
    QTest::newRow("count shorter than text") << ten + '\0' << false << 4u << QByteArray("C:\\r");
    QTest::newRow("count zero") << ten + '\0' << false << 0u << QByteArray();
    // The count of 5 must not be trusted without a pointer to read from.
    QTest::newRow("no data pointer") << QByteArray() << true << 5u << QByteArray();
    // Two characters of three bytes each plus ten ASCII ones are 16 bytes, and the 17th is the
    // terminator that QByteArray keeps behind its data.
    QTest::newRow("utf-8 unchanged") << QByteArray("/home/菜谱.cb1") << false << 17u << QByteArray("/home/菜谱.cb1");
  }
  void copyDataSendsOpenFile() {
    QFETCH(QByteArray, data);
    QFETCH(bool, nullData);
    QFETCH(uint, cbData);
    QFETCH(QByteArray, expected);

    SlCopyData copy{42, cbData, nullData ? nullptr : data.constData()};
    // An unlikely start value, so a write to the result by the delegate would show.
    int64_t result = -7;
    const bool consumed = m_host->dispatchWindowMessage(
        SL_WM_COPYDATA, 99, static_cast<int64_t>(reinterpret_cast<intptr_t>(&copy)), &result);
    QVERIFY(!consumed);  // the host still handles the message itself
    QCOMPARE(result, int64_t(-7));

    QCOMPARE(m_host->sent().size(), size_t(1));
    const auto& sent = m_host->sent().front();
    QCOMPARE(sent.channel, kChannel);
    // The plug-in notifies the program and does not wait for an answer.
    QVERIFY(!sent.wantsReply);
    const sl::MethodCall call = decodeSent(sent);
    QCOMPARE(call.method, std::string("openFile"));
    QVERIFY(call.arguments.isString());
    // Compared as bytes, so any re-encoding of the path would be noticed.
    QCOMPARE(QByteArray::fromStdString(call.arguments.toString()), expected);
  }

  // Each message gives its own call, in order of arrival; none is merged or dropped.
  void twoMessagesInOrder() {
    const QByteArray first("/a/first.cb1");
    const QByteArray second("/b/second.cb1");
    // The + 1 counts the terminating zero, as a sender of C strings does.
    SlCopyData a{0, static_cast<uint32_t>(first.size() + 1), first.constData()};
    SlCopyData b{0, static_cast<uint32_t>(second.size() + 1), second.constData()};
    int64_t result = 0;
    QVERIFY(!m_host->dispatchWindowMessage(SL_WM_COPYDATA, 0, reinterpret_cast<intptr_t>(&a), &result));
    QVERIFY(!m_host->dispatchWindowMessage(SL_WM_COPYDATA, 0, reinterpret_cast<intptr_t>(&b), &result));
    QCOMPARE(m_host->sent().size(), size_t(2));
    QCOMPARE(decodeSent(m_host->sent()[0]).arguments.toString(), first.toStdString());
    QCOMPARE(decodeSent(m_host->sent()[1]).arguments.toString(), second.toStdString());
  }

  void otherMessagesUntouched() {
    int64_t result = 5;
    // WM_SIZE with an lparam that is not a pointer must not be read.
    QVERIFY(!m_host->dispatchWindowMessage(5, 0, 0x00400030, &result));
    // The neighbouring message number, with a null lparam, checks that the match on the number is
    // exact.
    QVERIFY(!m_host->dispatchWindowMessage(SL_WM_COPYDATA + 1, 0, 0, &result));
    QCOMPARE(result, int64_t(5));
    QVERIFY(m_host->sent().empty());
  }

  // A null lparam still yields a call, with an empty string as its argument, so the program hears
  // of each WM_COPYDATA.
  void copyDataWithoutStructSendsEmptyPath() {
    int64_t result = 0;
    QVERIFY(!m_host->dispatchWindowMessage(SL_WM_COPYDATA, 0, 0, &result));
    QCOMPARE(m_host->sent().size(), size_t(1));
    QCOMPARE(decodeSent(m_host->sent()[0]).arguments, sl::Value(""));
  }

  // Even "openFile" is declined when it comes from the program: that method only travels from the
  // plug-in outwards.
  void methodCallsAreNotImplemented_data() {
    QTest::addColumn<QString>("method");
    QTest::newRow("openFile") << u"openFile"_s;
    QTest::newRow("anything") << u"getSystemVersion"_s;
  }
  void methodCallsAreNotImplemented() {
    QFETCH(QString, method);
    const sl::Bytes reply =
        m_host->sendRaw(kChannel, sl::encodeMethodCall({method.toStdString(), sl::ValueList{sl::Value("x")}}));
    // "Not implemented" has no bytes at all on the wire; sendRaw() has already checked that the
    // reply did come.
    QVERIFY(reply.empty());
    QCOMPARE(sl::decodeReply(reply).kind, sl::MethodReply::Kind::NotImplemented);
  }
};

// Runs with a QCoreApplication, so the tests need no display.
QTEST_GUILESS_MAIN(TestDocklatchPlugin)
#include "test_docklatch_plugin.moc"
