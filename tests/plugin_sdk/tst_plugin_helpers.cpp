// The plug-in SDK's channel helpers against a stand-in host table: answers go out exactly
// once, undecodable calls and throwing handlers become errors, replies are decoded.

#include "tst_plugin_sdk.h"

#include "sl_plugin.h"

#include <QTest>

using namespace Qt::StringLiterals;

namespace {

// A minimal host: records what the SDK registers and sends, with no threads.
struct FakeHost {
  // Whatever the SDK registered last; deliver() calls it with handlerData as its user data.
  SlMessageHandler handler = nullptr;
  void* handlerData = nullptr;
  std::string channel;
  SlWindowDelegate delegate = nullptr;
  void* delegateData = nullptr;
  // Objects handed over through keepAlive, each with the function that destroys it.
  std::vector<std::pair<void*, void (*)(void*)>> kept;
  sl::Bytes sent;
  // Kept rather than called, so a test decides when the reply arrives and which bytes it carries.
  // Null means the sender wanted no reply.
  SlReplyFn sentReply = nullptr;
  void* sentCtx = nullptr;

  // Destroys in reverse order of registration, so an object goes before those that were handed
  // over earlier.
  ~FakeHost() {
    for (auto it = kept.rbegin(); it != kept.rend(); ++it) it->second(it->first);
  }
};
// The table's callbacks are captureless lambdas, as plain C function pointers require, so they
// reach the current fake through this pointer. A test must set it before it uses the registrar.
FakeHost* g_fake = nullptr;

const SlHostApi kFakeApi{
    1u,
    [](SlPluginRegistrar*, const char* channel, SlMessageHandler h, void* data) {
      g_fake->channel = channel;
      g_fake->handler = h;
      g_fake->handlerData = data;
    },
    [](SlPluginRegistrar*, const char*, const uint8_t* data, size_t size, SlReplyFn reply, void* ctx) {
      // Copies the bytes, so a test can decode them after the sending call has returned.
      g_fake->sent.assign(data, data + size);
      g_fake->sentReply = reply;
      g_fake->sentCtx = ctx;
    },
    [](SlPluginRegistrar*, SlWindowDelegate d, void* data) {
      g_fake->delegate = d;
      g_fake->delegateData = data;
      // Reported as the delegate's id; windowDelegateAndKeepAlive expects this 1 back from the
      // SDK.
      return 1;
    },
    [](SlPluginRegistrar*, void* object, void (*destroy)(void*)) { g_fake->kept.emplace_back(object, destroy); },
};

// Collects each reply as a separate entry, so a test sees a second answer or a lacking one in the
// count.
struct Answers {
  std::vector<sl::Bytes> replies;
  static void collect(const uint8_t* data, size_t size, void* ctx) {
    static_cast<Answers*>(ctx)->replies.emplace_back(data, data + size);
  }
};

// Plays the host's part for one incoming message. The handler gets the address of a local, so it
// has to answer before it returns.
Answers deliver(const sl::Bytes& message) {
  Answers answers;
  g_fake->handler(message.data(), message.size(), &Answers::collect, &answers, g_fake->handlerData);
  return answers;
}

}  // namespace

// Nothing to reset here: each test that needs a host builds its own and points g_fake at it.
void TestPluginHelpers::init() {}

// Each inner scope ends a responder's life, because destruction is what sends the answer for a
// call nobody answered.
void TestPluginHelpers::responderAnswersOnce() {
  Answers answers;
  {
    sl::MethodResponder responder(&Answers::collect, &answers);
    responder.success(int32_t{1});
    // Must be swallowed: the success above has already used up the single answer.
    responder.error("late");
    QVERIFY(responder.replied());
  }
  {
    sl::MethodResponder dropped(&Answers::collect, &answers);  // never answered
  }
  {
    sl::MethodResponder first(&Answers::collect, &answers);
    sl::MethodResponder moved(std::move(first));  // only the moved-to one answers
  }
  // One reply per scope: the success without the late error, one from the dropped responder, and
  // one from the moved pair. Four would mean that the moved-from responder answered as well.
  QCOMPARE(answers.replies.size(), size_t{3});
  QVERIFY(sl::decodeReply(answers.replies[0]).isSuccess());
  QCOMPARE(sl::decodeReply(answers.replies[1]).kind, sl::MethodReply::Kind::NotImplemented);
  QCOMPARE(sl::decodeReply(answers.replies[2]).kind, sl::MethodReply::Kind::NotImplemented);
}

// Rows with an empty message name a method for the handler below; the others send raw bytes that
// never reach it as a call, so their method is empty.
void TestPluginHelpers::channelHandlerReplies_data() {
  QTest::addColumn<QByteArray>("message");  // hex; empty means "a valid call of <method>"
  QTest::addColumn<QString>("method");
  QTest::addColumn<int>("kind");
  QTest::addColumn<QString>("code");
  using K = sl::MethodReply::Kind;
  QTest::newRow("answered") << QByteArray() << u"ok"_s << int(K::Success) << u""_s;
  QTest::newRow("handler throws") << QByteArray() << u"throw"_s << int(K::Error) << u"error"_s;
  // The handler returns without touching the responder, and the caller still gets an answer.
  QTest::newRow("handler stays silent") << QByteArray() << u"silent"_s << int(K::NotImplemented) << u""_s;
  QTest::newRow("undecodable call") << QByteArray("0a") << u""_s << int(K::Error) << u"decode_error"_s;
  QTest::newRow("method not a string") << QByteArray("0200") << u""_s << int(K::Error) << u"decode_error"_s;
}

void TestPluginHelpers::channelHandlerReplies() {
  QFETCH(QByteArray, message);
  QFETCH(QString, method);
  QFETCH(int, kind);
  QFETCH(QString, code);
  FakeHost fake;
  g_fake = &fake;
  // The host data can stay null because the fake's callbacks ignore the registrar and use g_fake.
  SlPluginRegistrar registrar{&kFakeApi, nullptr};
  sl::PluginMethodChannel channel(&registrar, "chan");
  // Method "silent" matches neither branch and leaves the responder unused. The exception from
  // "throw" has to be turned into an error reply by the SDK, or it would escape through deliver().
  channel.setMethodCallHandler([](const sl::MethodCall& call, sl::MethodResponder& responder) {
    if (call.method == "ok") responder.success(call.arguments);
    if (call.method == "throw") throw std::runtime_error("boom");
  });
  QCOMPARE(fake.channel, std::string("chan"));
  const QByteArray raw = QByteArray::fromHex(message);
  const sl::Bytes bytes =
      message.isEmpty() ? sl::encodeMethodCall({method.toStdString(), int32_t{3}}) : sl::Bytes(raw.begin(), raw.end());
  const Answers answers = deliver(bytes);
  // Holds for every row, the failing ones included: one message gives one reply.
  QCOMPARE(answers.replies.size(), size_t{1});
  const sl::MethodReply reply = sl::decodeReply(answers.replies[0]);
  QCOMPARE(int(reply.kind), kind);
  QCOMPARE(QString::fromStdString(reply.errorCode), code);
  // "ok" echoes its arguments, so the 3 encoded above comes back after a full encode and decode in
  // both directions.
  if (reply.isSuccess()) QCOMPARE(reply.result.toInt(), 3);
}

void TestPluginHelpers::invokeDecodesTheReply_data() {
  QTest::addColumn<QByteArray>("reply");  // hex
  QTest::addColumn<int>("kind");
  QTest::addColumn<QString>("code");
  using K = sl::MethodReply::Kind;
  QTest::newRow("success") << QByteArray("0002") << int(K::Success) << u""_s;
  QTest::newRow("error") << QByteArray("010601650000") << int(K::Error) << u"e"_s;
  // An empty reply is how the host says that nobody implements the method.
  QTest::newRow("not implemented") << QByteArray() << int(K::NotImplemented) << u""_s;
  QTest::newRow("garbage") << QByteArray("07") << int(K::Error) << u"decode_error"_s;
}

// Works in two steps: the call is sent and checked first, then the test fires the stored reply
// callback itself with the row's bytes.
void TestPluginHelpers::invokeDecodesTheReply() {
  QFETCH(QByteArray, reply);
  QFETCH(int, kind);
  QFETCH(QString, code);
  FakeHost fake;
  g_fake = &fake;
  SlPluginRegistrar registrar{&kFakeApi, nullptr};
  sl::PluginMethodChannel channel(&registrar, "chan");
  std::vector<sl::MethodReply> seen;
  channel.invokeMethod("ask", "x", [&](const sl::MethodReply& r) { seen.push_back(r); });
  const sl::MethodCall sent = sl::decodeMethodCall(fake.sent);
  QCOMPARE(sent.method, std::string("ask"));
  QCOMPARE(sent.arguments.toString(), std::string("x"));
  QVERIFY(fake.sentReply);
  const QByteArray raw = QByteArray::fromHex(reply);
  // Passes back the context that came with the send; the SDK finds the waiting reply handler
  // through it.
  fake.sentReply(reinterpret_cast<const uint8_t*>(raw.constData()), size_t(raw.size()), fake.sentCtx);
  QCOMPARE(seen.size(), size_t{1});
  QCOMPARE(int(seen[0].kind), kind);
  QCOMPARE(QString::fromStdString(seen[0].errorCode), code);

  // Without a reply handler the SDK asks the host for no reply.
  channel.invokeMethod("tell", {});
  // The fake overwrites sentReply on each send, so null here comes from "tell" and not from the
  // earlier "ask".
  QVERIFY(!fake.sentReply);
}

// The counter lives outside the inner scope, so it can still be read after the fake host has gone.
void TestPluginHelpers::windowDelegateAndKeepAlive() {
  int destroyed = 0;
  {
    FakeHost fake;
    g_fake = &fake;
    SlPluginRegistrar registrar{&kFakeApi, nullptr};
    // Counts destructor runs, which shows both a leak (0) and a double release (2).
    struct Counted {
      explicit Counted(int* c) : counter(c) {}
      ~Counted() { ++*counter; }
      int* counter;
    };
    sl::keepAlive(&registrar, std::make_unique<Counted>(&destroyed));
    std::vector<uint32_t> seen;
    QCOMPARE(sl::addWindowDelegate(&registrar,
                                   [&](void*, uint32_t message, uint64_t, int64_t, int64_t* result) {
                                     seen.push_back(message);
                                     *result = 5;
                                     // The SDK turns this bool into the C interface's int: message
                                     // 74 gives 1 and 75 gives 0.
                                     return message == 74;
                                   }),
             1);
    int64_t result = 0;
    QCOMPARE(fake.delegate(nullptr, 74, 0, 0, &result, fake.delegateData), 1);
    QCOMPARE(result, 5);
    QCOMPARE(fake.delegate(nullptr, 75, 0, 0, &result, fake.delegateData), 0);
    // Message 75 was seen too, so a 0 from the delegate means "not consumed", not "not delivered".
    QCOMPARE(seen, (std::vector<uint32_t>{74, 75}));
    // The registrar's user gave the object away, but it must live as long as the host does.
    QCOMPARE(destroyed, 0);
  }
  QCOMPARE(destroyed, 1);  // the host released what it was handed
}
