// The host's plug-in side: loading, channels in both directions across the platform thread,
// window-message delegates and the end of the plug-ins' objects.

#include "base/channel/method_channel.h"
#include "plugin_host.h"
#include "plugin_loader.h"

#include <QCoroTask>
#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <QTest>

#include <QThread>

#include <memory>
#include <optional>
#include <mutex>
#include <thread>

using namespace Qt::StringLiterals;

namespace {

const QString kPluginDir = QStringLiteral(SL_TEST_PLUGIN_DIR);
const QString kPluginFile = QStringLiteral(SL_TEST_PLUGIN_FILE);

// Tags are compared only for equal or different, and only within one run. The plug-in lives in the
// same process, so a tag it sends back can be matched against one computed here.
int64_t threadTag() { return static_cast<int64_t>(std::hash<std::thread::id>{}(std::this_thread::get_id())); }

PluginLoader::PluginEntry testEntry() { return {kPluginFile, QByteArrayLiteral("SlTestPluginRegisterWithRegistrar")}; }

// A value that shows up losses in the codec when it is echoed. 9007199254740993 is 2^53 + 1, which
// a double would round to 9007199254740992. The rest mixes 32-bit and 64-bit integers, a null, the
// bytes 0 and 255, non-ASCII text, an integer map key and an empty map. Callers compare it with
// ==, so each call has to build the same value.
sl::Value nested() {
  return sl::ValueMap{{"name", "汤"},
                      {"big", int64_t{9007199254740993}},
                      {"small", int32_t{-7}},
                      {"list", sl::ValueList{nullptr, true, 2.5, sl::Bytes{0, 1, 255}}},
                      {int32_t{3}, sl::ValueMap{}}};
}

}  // namespace

// Each test function, and each of its data rows, gets a fresh host with the test plug-in loaded,
// because Qt Test runs init() and cleanup() around every one. The test object lives on the main
// thread and plug-in handlers run on the host's platform thread. The tests therefore need a
// running event loop to receive replies, which waitFor and the QTRY macros provide.
class TestPluginHost : public QObject {
  Q_OBJECT

private:
  std::unique_ptr<PluginHost> m_host;

  // Blocks until the reply is in, but waitFor spins an event loop meanwhile. That is what lets a
  // handler of the program run on the main thread during the wait, as "callProgram" needs: a plain
  // blocking wait would hang there. The temporary channel lives until the reply has been taken.
  sl::MethodReply call(const QString& channel, const QString& method, sl::Value args = {}) {
    MethodChannel ch(*m_host, channel);
    return QCoro::waitFor(ch.invokeMethod(method, std::move(args)));
  }

  // The lambda writes to a local variable by reference, which works only because runBlocking
  // returns after the lambda has run.
  int64_t platformTag() {
    int64_t tag = 0;
    m_host->platformThread().runBlocking([&] { tag = threadTag(); });
    return tag;
  }

private Q_SLOTS:
  void init() {
    m_host = std::make_unique<PluginHost>();
    // The host has to be started before anything is loaded into it. If the check below fails, Qt
    // Test skips the test function for that row.
    m_host->start();
    const auto outcomes = PluginLoader::load(*m_host, kPluginDir, {testEntry()});
    QVERIFY(outcomes.first().loaded);
  }
  // Also runs after the test that has already called shutdown(), so destroying a host must work
  // after an explicit shutdown.
  void cleanup() { m_host.reset(); }

  void loader_data() {
    QTest::addColumn<QString>("placement");  // "", "plugins", or "none"
    QTest::addColumn<QByteArray>("exportName");
    QTest::addColumn<bool>("loaded");
    QTest::addColumn<QString>("errorPart");
    QTest::newRow("beside") << u""_s << QByteArrayLiteral("SlTestPluginRegisterWithRegistrar") << true << u""_s;
    QTest::newRow("plugins folder") << u"plugins"_s << QByteArrayLiteral("SlTestPluginRegisterWithRegistrar") << true
                                    << u""_s;
    QTest::newRow("missing") << u"none"_s << QByteArrayLiteral("SlTestPluginRegisterWithRegistrar") << false
                             << u"not found"_s;
    QTest::newRow("no such export") << u""_s << QByteArrayLiteral("NoSuchRegisterWithRegistrar") << false
                                    << u"export"_s;
    QTest::newRow("registration throws") << u""_s << QByteArrayLiteral("SlTestPluginFailingRegister") << false
                                         << u"registration failed"_s;
  }
  // Copies the plug-in into a temporary folder where the row wants it, then loads it into a host
  // of its own, separate from m_host. The last call shows whether the plug-in really registered
  // its channel, not just what the loader reported.
  void loader() {
    QFETCH(QString, placement);
    QFETCH(QByteArray, exportName);
    QFETCH(bool, loaded);
    QFETCH(QString, errorPart);
    QTemporaryDir dir;
    const QString name = u"libsl_test_copy.so"_s;
    if (placement != u"none"_s) {
      QVERIFY(QDir(dir.path()).mkpath(placement.isEmpty() ? u"."_s : placement));
      QVERIFY(QFile::copy(QDir(kPluginDir).filePath(kPluginFile),
                          QDir(dir.path()).filePath(placement.isEmpty() ? name : placement + u"/"_s + name)));
    }
    // Declared after the temporary folder, so the host is destroyed first and the folder with the
    // copied library is removed afterwards.
    PluginHost host;
    host.start();
    // A failing plug-in never keeps the next one from loading.
    const auto outcomes = PluginLoader::load(host, dir.path(), {{name, exportName}, {u"libnot_there.so"_s, "X"}});
    // Outcomes match the entries by position: index 0 is the row's plug-in, index 1 the library
    // that does not exist.
    QCOMPARE(outcomes.size(), 2);
    QCOMPARE(outcomes[0].loaded, loaded);
    QVERIFY2(outcomes[0].error.contains(errorPart), qPrintable(outcomes[0].error));
    QVERIFY(!outcomes[1].loaded);
    MethodChannel ch(host, u"test/echo"_s);
    const sl::MethodReply reply = QCoro::waitFor(ch.invokeMethod(u"echo"_s, int32_t{5}));
    // Without a registered handler the host itself answers "not implemented". The failing export
    // throws before it sets up any channel, so that row ends here as well.
    QCOMPARE(reply.kind, loaded ? sl::MethodReply::Kind::Success : sl::MethodReply::Kind::NotImplemented);
  }

  // The program loads its plug-ins on the platform thread while its start goes on: a call sent
  // at once still reaches the plug-in, and the outcome comes back on the main thread.
  void loadOnThePlatformThreadServesTheCallsSentMeanwhile() {
    PluginHost host;
    host.start();
    std::optional<QList<PluginLoader::Outcome>> outcomes;
    bool doneOnMain = false;
    QVERIFY(PluginLoader::loadOnPlatformThread(host, kPluginDir, {testEntry()},
                                               [&](const QList<PluginLoader::Outcome>& loaded) {
                                                 outcomes = loaded;
                                                 // thread() is the thread the test object lives in,
                                                 // here the main thread.
                                                 doneOnMain = QThread::currentThread() == thread();
                                               }));
    MethodChannel ch(host, u"test/echo"_s);
    const sl::MethodReply reply = QCoro::waitFor(ch.invokeMethod(u"echo"_s, int32_t{5}));
    QCOMPARE(reply.kind, sl::MethodReply::Kind::Success);
    // The echo reply and the outcome callback are separate events, so the outcome may still be
    // under way when the reply is in. Hence the polling.
    QTRY_VERIFY(outcomes.has_value());
    QVERIFY(outcomes->first().loaded);
    QVERIFY(doneOnMain);

    // A host that was never started has no platform thread to load on, so the request is refused
    // with false.
    PluginHost stopped;
    QVERIFY(!PluginLoader::loadOnPlatformThread(stopped, kPluginDir, {testEntry()}, {}));
  }

  // Pins the names and their order. An export name must match the symbol in the library exactly,
  // so a change to the default list has to be made here too.
  void loadsTheProgramsPluginNames() {
    const auto specs = PluginLoader::defaultPlugins();
    QCOMPARE(specs.size(), 2);
    QCOMPARE(specs[0].fileName, u"libpixelmill_windows_plugin.so"_s);
    QCOMPARE(specs[0].exportName, QByteArrayLiteral("PixelmillWindowsPluginRegisterWithRegistrar"));
    QCOMPARE(specs[1].fileName, u"libdocklatch_plugin.so"_s);
    QCOMPARE(specs[1].exportName, QByteArrayLiteral("DocklatchPluginRegisterWithRegistrar"));
  }

  void callReplies_data() {
    QTest::addColumn<QString>("channel");
    QTest::addColumn<QString>("method");
    QTest::addColumn<int>("kind");
    QTest::addColumn<QString>("code");
    QTest::addColumn<QString>("message");  // "<null>" for no message
    // True only for "fail", the one method that sends the call's arguments back as error details.
    QTest::addColumn<bool>("detailsEchoed");
    using K = sl::MethodReply::Kind;
    QTest::newRow("success") << u"test/echo"_s << u"echo"_s << int(K::Success) << u""_s << u"<null>"_s << false;
    QTest::newRow("error") << u"test/echo"_s << u"fail"_s << int(K::Error) << u"bad_input"_s << u"the input was bad"_s
                           << true;
    QTest::newRow("error without message")
        << u"test/echo"_s << u"failBare"_s << int(K::Error) << u"bare"_s << u"<null>"_s << false;
    // The exception does not cross into the host: it arrives as an error with the code "error" and
    // the what() text, here "boom", as the message.
    QTest::newRow("handler throws") << u"test/echo"_s << u"throw"_s << int(K::Error) << u"error"_s << u"boom"_s
                                    << false;
    QTest::newRow("never answered") << u"test/echo"_s << u"silent"_s << int(K::NotImplemented) << u""_s << u"<null>"_s
                                    << false;
    QTest::newRow("unknown method") << u"test/echo"_s << u"nope"_s << int(K::NotImplemented) << u""_s << u"<null>"_s
                                    << false;
    QTest::newRow("channel without handler")
        << u"test/nobody"_s << u"echo"_s << int(K::NotImplemented) << u""_s << u"<null>"_s << false;
  }
  void callReplies() {
    QFETCH(QString, channel);
    QFETCH(QString, method);
    QFETCH(int, kind);
    QFETCH(QString, code);
    QFETCH(QString, message);
    QFETCH(bool, detailsEchoed);
    const sl::MethodReply reply = call(channel, method, nested());
    QCOMPARE(int(reply.kind), kind);
    if (reply.kind == sl::MethodReply::Kind::Success) QVERIFY(reply.result == nested());
    QCOMPARE(QString::fromStdString(reply.errorCode), code);
    // The message is optional. Mapping a missing one to "<null>" keeps it distinct from a message
    // that is present but empty.
    QCOMPARE(reply.errorMessage ? QString::fromStdString(*reply.errorMessage) : u"<null>"_s, message);
    QCOMPARE(reply.errorDetails == nested(), detailsEchoed);
  }

  void handlerRunsOnThePlatformThread() {
    const sl::MethodReply reply = call(u"test/echo"_s, u"threadTag"_s);
    QVERIFY(reply.isSuccess());
    QCOMPARE(reply.result.toInt(), platformTag());
    QVERIFY(reply.result.toInt() != threadTag());
  }

  void malformedCallIsAnsweredWithAnError() {
    QByteArray answer;
    int answers = 0;
    // Sends raw bytes past MethodChannel, which would only produce well-formed calls. The literal
    // is split because "abc" are hex digits and would otherwise be read as part of the \x09
    // escape.
    m_host->send(u"test/echo"_s,
                 QByteArrayLiteral("\x06\x09"
                                   "abc"),
                 [&](const QByteArray& r) {
                   answer = r;
                   ++answers;
                 });
    QTRY_COMPARE(answers, 1);
    const sl::MethodReply reply = sl::decodeReply(sl_qt::bytes(answer));
    QCOMPARE(reply.kind, sl::MethodReply::Kind::Error);
    QCOMPARE(reply.errorCode, std::string("decode_error"));
  }

  // Replies come back on the main thread, one per call, whatever the plug-in does.
  void everyCallIsAnsweredExactlyOnce() {
    const QStringList channels{u"test/echo"_s, u"test/nobody"_s, u"test/double_reply"_s};
    const QStringList methods{u"echo"_s, u"silent"_s, u"throw"_s, u"nope"_s};
    // The three channels and four methods have coprime counts, so i % 3 and i % 4 run through all
    // 12 pairs. 120 calls make ten rounds of them.
    constexpr int kCalls = 120;
    std::vector<int> answers(kCalls, 0);
    std::vector<QByteArray> replies(kCalls);
    bool offMain = false;
    // One expected warning for each call to the double-answering channel: 120 / 3 = 40. Qt Test
    // fails the test if an announced message does not appear, so this also checks that each second
    // answer was noticed.
    for (int i = 0; i < kCalls; i += int(channels.size())) {
      QTest::ignoreMessage(QtWarningMsg, "savorlark host: a plug-in answered a call that was already answered");
    }
    for (int i = 0; i < kCalls; ++i) {
      const sl::Bytes message = sl::encodeMethodCall({methods[i % methods.size()].toStdString(), int32_t{i}});
      // The index is captured by value because the loop has moved on by the time the answer
      // arrives. The vectors were sized beforehand, so the references stay valid.
      m_host->send(channels[i % channels.size()], sl_qt::bytes(message), [&, i](const QByteArray& r) {
        ++answers[i];
        replies[i] = r;
        offMain |= QThread::currentThread() != thread();
      });
    }
    // Replies travel in order, so once the last call's answer is in, any duplicate of an
    // earlier one would have arrived too.
    bool sentinel = false;
    m_host->send(u"test/echo"_s, sl_qt::bytes(sl::encodeMethodCall({"echo", {}})),
                 [&](const QByteArray&) { sentinel = true; });
    QTRY_VERIFY(sentinel);
    for (int i = 0; i < kCalls; ++i) QVERIFY2(answers[i] == 1, qPrintable(u"call %1"_s.arg(i)));
    QVERIFY(!offMain);
    // The double-answering handler's first answer is the one that counts.
    const sl::MethodReply first = sl::decodeReply(sl_qt::bytes(replies[2]));
    // Index 2 went to "test/double_reply", since 2 % 3 = 2.
    QCOMPARE(first.result.toString(), std::string("first"));
  }

  void pluginCallsTheProgram_data() {
    QTest::addColumn<QString>("programAnswer");  // "success", "error", "drop", "none"
    QTest::addColumn<QString>("pluginSees");
    QTest::addColumn<QString>("code");
    QTest::newRow("success") << u"success"_s << u"success"_s << u""_s;
    QTest::newRow("error") << u"error"_s << u"error"_s << u"refused"_s;
    QTest::newRow("handler drops the reply") << u"drop"_s << u"notImplemented"_s << u""_s;
    QTest::newRow("no handler") << u"none"_s << u"notImplemented"_s << u""_s;
  }
  // A round trip within a call: the test calls "callProgram", the plug-in holds back its answer
  // and calls "ping" on the program, and the handler here answers on the main thread while call()
  // is still waiting. The plug-in then describes the reply it saw and returns that as its own
  // result.
  void pluginCallsTheProgram() {
    QFETCH(QString, programAnswer);
    QFETCH(QString, pluginSees);
    QFETCH(QString, code);
    MethodChannel fromPlugin(*m_host, u"test/from_plugin"_s);
    int handled = 0;
    bool onMain = false;
    if (programAnswer != u"none"_s) {
      // For "drop" neither condition below matches, so the responder is destroyed unused and the
      // plug-in sees "not implemented".
      fromPlugin.setMethodCallHandler([&](const sl::MethodCall& c, MethodChannel::Responder respond) {
        ++handled;
        onMain = QThread::currentThread() == thread();
        QCOMPARE(c.method, std::string("ping"));
        if (programAnswer == u"success"_s) respond(sl::MethodReply::success(c.arguments.toInt() + 1));
        if (programAnswer == u"error"_s) respond(sl::MethodReply::error("refused", "no"));
      });
    }
    const sl::MethodReply reply = call(u"test/echo"_s, u"callProgram"_s, int32_t{41});
    // Success in every row, even when the program refused: the plug-in wraps whatever it saw in a
    // successful reply.
    QVERIFY(reply.isSuccess());
    const sl::Value& seen = reply.result;
    QCOMPARE(QString::fromStdString(seen.find("kind")->toString()), pluginSees);
    QCOMPARE(QString::fromStdString(seen.find("code")->toString()), code);
    // The plug-in's reply handler runs on the platform thread.
    QCOMPARE(seen.find("threadTag")->toInt(), platformTag());
    // 41 went out as the argument, and the handler added 1.
    if (programAnswer == u"success"_s) QCOMPARE(seen.find("result")->toInt(), 42);
    if (programAnswer != u"none"_s) {
      QCOMPARE(handled, 1);
      QVERIFY(onMain);
    }
  }

  void pluginMessageWithoutReplyReachesTheProgram() {
    MethodChannel fromPlugin(*m_host, u"test/from_plugin"_s);
    QList<sl::MethodCall> received;
    fromPlugin.setMethodCallHandler([&](const sl::MethodCall& c, MethodChannel::Responder respond) {
      received.append(c);
      respond(sl::MethodReply::success());  // goes nowhere: the plug-in asked for no reply
    });
    QVERIFY(call(u"test/echo"_s, u"notify"_s, nested()).isSuccess());
    // The note and the answer to "notify" are separate messages, so the note may not have been
    // handled yet when call() returns.
    QTRY_COMPARE(received.size(), 1);
    QCOMPARE(received[0].method, std::string("note"));
    QVERIFY(received[0].arguments == nested());
    // The channel still works afterwards.
    QVERIFY(call(u"test/echo"_s, u"echo"_s).isSuccess());
  }

  void windowDelegatesRunInOrderUntilOneConsumes_data() {
    QTest::addColumn<uint>("message");
    QTest::addColumn<QList<int>>("called");
    QTest::addColumn<bool>("consumed");
    QTest::newRow("second consumes") << 0x400u << QList<int>{1, 2} << true;
    QTest::newRow("nobody consumes") << 0x401u << QList<int>{1, 2, 3} << false;
  }
  // Three probes register in order and log each visit. For 0x400, probe 2 returns 1 with result 7,
  // so probe 3 is never asked and the log reads 1, 2. For 0x401 all three run and the dispatch
  // returns no result. The test plug-in's own delegate is also registered, but it returns false
  // and does not write to this log.
  void windowDelegatesRunInOrderUntilOneConsumes() {
    QFETCH(uint, message);
    QFETCH(QList<int>, called);
    QFETCH(bool, consumed);
    struct Probe {
      int id;
      std::vector<std::pair<int, int64_t>>* log;
    };
    std::vector<std::pair<int, int64_t>> log;
    // The delegates keep raw pointers to the probes, so each is allocated separately: growing the
    // vector must not move them.
    std::vector<std::unique_ptr<Probe>> probes;
    SlPluginRegistrar* registrar = m_host->createRegistrar(u"probe"_s);
    for (int id = 1; id <= 3; ++id) {
      probes.push_back(std::make_unique<Probe>(Probe{id, &log}));
      QVERIFY(registrar->api->add_window_delegate(
                  registrar,
                  [](void*, uint32_t msg, uint64_t, int64_t, int64_t* result, void* user) -> int {
                    auto* probe = static_cast<Probe*>(user);
                    probe->log->emplace_back(probe->id, threadTag());
                    if (msg == 0x400 && probe->id == 2) {
                      *result = 7;
                      return 1;
                    }
                    return 0;
                  },
                  probes.back().get()) > 0);
    }
    const auto result = m_host->dispatchWindowMessage(message, 0, 0);
    QCOMPARE(result.has_value(), consumed);
    if (consumed) QCOMPARE(*result, 7);
    QList<int> order;
    for (const auto& [id, tag] : log) {
      order.append(id);
      QCOMPARE(tag, platformTag());
    }
    QCOMPARE(order, called);
  }

  void copyDataReachesThePluginsDelegate() {
    MethodChannel fromPlugin(*m_host, u"test/from_plugin"_s);
    QList<sl::Value> received;
    fromPlugin.setMethodCallHandler([&](const sl::MethodCall& c, MethodChannel::Responder respond) {
      if (c.method == "copyData") received.append(c.arguments);
      respond(sl::MethodReply::notImplemented());
    });
    const QByteArray path = u"/home/u/汤 1.cb1"_s.toUtf8();
    // The trailing zero byte is part of the data. The path has 17 bytes in UTF-8, as 汤 takes
    // three, so cbData is 18. The plug-in copies by that length, not up to a terminator.
    m_host->postCopyData(path + '\0');
    QTRY_COMPARE(received.size(), 1);
    QCOMPARE(sl_qt::bytes(received[0].find("raw")->bytes()), path + '\0');
    QCOMPARE(received[0].find("cbData")->toInt(), path.size() + 1);
    QCOMPARE(received[0].find("threadTag")->toInt(), platformTag());
  }

  // Objects handed over with keep_plugin live until shutdown and then go in reverse order,
  // on the platform thread, after which calls are answered "not implemented".
  void keptObjectsAreDestroyedInReverseOrderAtShutdown() {
    struct Log {
      std::mutex mutex;
      std::vector<std::pair<int, int64_t>> entries;
    };
    struct Kept {
      int id;
      Log* log;
    };
    Log log;
    SlPluginRegistrar* registrar = m_host->createRegistrar(u"probe"_s);
    for (int id = 1; id <= 3; ++id) {
      // Ownership of the raw pointer passes to the host, and the callback takes it back into a
      // unique_ptr to delete it. The interface takes a plain function pointer, so the lambda
      // captures nothing and reaches the log through the object.
      registrar->api->keep_plugin(registrar, new Kept{id, &log}, [](void* p) {
        std::unique_ptr<Kept> kept(static_cast<Kept*>(p));
        std::lock_guard lock(kept->log->mutex);
        kept->log->entries.emplace_back(kept->id, threadTag());
      });
    }
    // Taken before the shutdown, while the platform thread can still run the lambda.
    const int64_t platform = platformTag();
    QVERIFY(log.entries.empty());
    m_host->shutdown();
    // The entries are read without the mutex, which relies on shutdown() returning only after the
    // callbacks have finished.
    QCOMPARE(log.entries.size(), size_t{3});
    QCOMPARE(log.entries[0].first, 3);
    QCOMPARE(log.entries[1].first, 2);
    QCOMPARE(log.entries[2].first, 1);
    for (const auto& entry : log.entries) QCOMPARE(entry.second, platform);
    // A call after shutdown must still be answered, or waitFor would never return.
    QCOMPARE(call(u"test/echo"_s, u"echo"_s).kind, sl::MethodReply::Kind::NotImplemented);
  }
};

// Sets up a QCoreApplication, which gives the event loop the replies need without requiring a
// display.
QTEST_GUILESS_MAIN(TestPluginHost)
#include "tst_plugin_host.moc"
