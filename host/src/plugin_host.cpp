/*
 * Carries messages both ways between the program's main thread and plug-ins that run on the
 * platform thread. A program call goes from send() to deliverToPlugin() and comes back through
 * replyToProgram(), matched by an id in a pending table. A plug-in call enters through the C
 * table, is posted to the main thread for deliverToProgram(), and its answer is posted back by
 * PluginReply. Window messages walk the delegate list on the platform thread. Tables that plug-ins
 * fill are guarded by m_mutex, which is released before plug-in code is called; the program's
 * handlers belong to the main thread and need no lock.
 */
#include "plugin_host.h"

#include "host_log.h"
#include "sl_codec.h"

#include <QMetaObject>
#include <QThread>

#include <atomic>
#include <limits>
#include <unordered_map>

using namespace Qt::StringLiterals;

// The C struct's host_data points back at this object, which is how hostOf() finds the host from
// the bare pointer a plug-in passes.
struct PluginHost::Registrar {
  SlPluginRegistrar c{};
  PluginHost* host = nullptr;
  QString name;
};

namespace {

// Calls from the program waiting for a plug-in's reply, by id. The id (not a pointer) is the
// reply context handed to the plug-in, so a late or second reply finds nothing instead of
// freed memory; the table is process-wide for the same reason.
struct PendingCall {
  PluginHost* host = nullptr;
  BinaryMessenger::Reply reply;
};
std::mutex g_pendingMutex;
std::unordered_map<uint64_t, PendingCall> g_pending;
// Ids start at 1, so a null reply context matches no entry.
uint64_t g_nextPendingId = 1;

uint64_t addPending(PluginHost* host, BinaryMessenger::Reply reply) {
  std::lock_guard lock(g_pendingMutex);
  const uint64_t id = g_nextPendingId++;
  g_pending.emplace(id, PendingCall{host, std::move(reply)});
  return id;
}

// The entries go without their replies being called.
void dropPendingOf(PluginHost* host) {
  std::lock_guard lock(g_pendingMutex);
  std::erase_if(g_pending, [host](const auto& entry) { return entry.second.host == host; });
}

// The id travels as a pointer value and is never dereferenced.
void* idToContext(uint64_t id) { return reinterpret_cast<void*>(static_cast<uintptr_t>(id)); }
uint64_t contextToId(void* ctx) { return static_cast<uint64_t>(reinterpret_cast<uintptr_t>(ctx)); }

// A deep copy, because the caller's buffer need not outlive the call. Null or zero-length data
// becomes an empty array, the form "not implemented" takes in this file.
QByteArray copyBytes(const uint8_t* data, size_t size) {
  if (!data || size == 0) return {};
  return QByteArray(reinterpret_cast<const char*>(data), static_cast<qsizetype>(size));
}

QByteArray errorReply(const std::string& message) {
  const sl::Bytes bytes = sl::encodeReply(sl::MethodReply::error("error", message));
  return QByteArray(reinterpret_cast<const char*>(bytes.data()), static_cast<qsizetype>(bytes.size()));
}

// Always queued, even from the main thread, so fn never runs inside the caller. Qt discards the
// event if the host is destroyed first, so fn may hold a raw host pointer.
void postToMain(PluginHost* host, std::function<void()> fn) {
  QMetaObject::invokeMethod(host, std::move(fn), Qt::QueuedConnection);
}

// The answer owed to a plug-in for one message it sent to the program. It goes out once,
// on the platform thread; if the program drops it unanswered, the plug-in is told
// "not implemented" so it is never left waiting.
class PluginReply {
public:
  PluginReply(std::weak_ptr<PlatformThread> platform, SlReplyFn fn, void* ctx)
      : m_platform(std::move(platform)), m_fn(fn), m_ctx(ctx) {}
  PluginReply(const PluginReply&) = delete;
  PluginReply& operator=(const PluginReply&) = delete;
  // Runs when the last holder lets go; after a real answer it does nothing.
  ~PluginReply() { answer({}); }

  void answer(const QByteArray& bytes) {
    // The exchange lets just the first caller through, even if two threads answer at once.
    if (m_done.exchange(true) || !m_fn) return;
    // The program may keep a reply longer than the host lives; the weak pointer then finds no
    // thread and the answer is dropped.
    auto platform = m_platform.lock();
    if (!platform) return;
    platform->post([fn = m_fn, ctx = m_ctx, bytes] {
      fn(reinterpret_cast<const uint8_t*>(bytes.constData()), static_cast<size_t>(bytes.size()), ctx);
    });
  }

private:
  std::weak_ptr<PlatformThread> m_platform;
  SlReplyFn m_fn;
  void* m_ctx;
  std::atomic<bool> m_done{false};
};

}  // namespace

PluginHost::PluginHost(QObject* parent) : QObject(parent), m_platform(std::make_shared<PlatformThread>()) {}

PluginHost::~PluginHost() { shutdown(); }

void PluginHost::start() { m_platform->start(); }

// The order matters: plug-in objects are destroyed on their own thread while it still runs, then
// the thread stops, and only then are pending calls dropped, since no handler can add another. A
// second call returns at the isRunning() test.
void PluginHost::shutdown() {
  m_programHandlers.clear();
  if (!m_platform->isRunning()) return;
  m_platform->runBlocking([this] {
    std::vector<KeptObject> kept;
    {
      std::lock_guard lock(m_mutex);
      m_pluginHandlers.clear();
      m_delegates.clear();
      // Swapped out under the lock and destroyed without it, so a destroy function may call back
      // into the C table.
      kept.swap(m_kept);
    }
    // Last kept goes first: objects kept as A, B, C are destroyed as C, B, A.
    for (auto it = kept.rbegin(); it != kept.rend(); ++it) {
      try {
        if (it->destroy) it->destroy(it->object);
      } catch (...) {
        hostWarning(u"A plug-in object threw while being destroyed"_s);
      }
    }
  });
  m_platform->stop();
  dropPendingOf(this);
}

const SlHostApi* PluginHost::api() {
  // One table serves all hosts; the registrar passed to each function tells which host is meant.
  static const SlHostApi table{1u, &PluginHost::apiSetMessageHandler, &PluginHost::apiSendMessage,
                               &PluginHost::apiAddWindowDelegate, &PluginHost::apiKeepPlugin};
  return &table;
}

SlPluginRegistrar* PluginHost::createRegistrar(const QString& pluginName) {
  auto registrar = std::make_unique<Registrar>();
  registrar->host = this;
  registrar->name = pluginName;
  registrar->c.api = api();
  registrar->c.host_data = registrar.get();
  // Taken before the unique_ptr moves into the list. The heap object keeps its address as the list
  // grows, so the plug-in can hold on to this pointer.
  SlPluginRegistrar* made = &registrar->c;
  std::lock_guard lock(m_registrarMutex);
  m_registrars.push_back(std::move(registrar));
  return made;
}

bool PluginHost::registerPlugin(const QString& pluginName, RegisterFn registerFn) {
  if (!registerFn || !isRunning()) return false;
  SlPluginRegistrar* registrar = createRegistrar(pluginName);
  bool ok = true;
  // Exceptions are caught inside the lambda, so none passes through the thread's event loop; the
  // result comes back by reference because the call blocks.
  const bool ran = m_platform->runBlocking([&] {
    try {
      registerFn(registrar);
    } catch (...) {
      ok = false;
    }
  });
  if (ran && !ok) hostWarning(u"The plug-in %1 failed while registering"_s.arg(pluginName));
  return ran && ok;
}

PluginHost* PluginHost::hostOf(SlPluginRegistrar* registrar) {
  if (!registrar || !registrar->host_data) return nullptr;
  return static_cast<Registrar*>(registrar->host_data)->host;
}

// ---- program -> plug-in

void PluginHost::send(const QString& channel, const QByteArray& message, Reply reply) {
  // A second copy of the reply, because the lambda takes the first and post() drops it on failure.
  auto fallback = std::make_shared<Reply>(reply);
  const bool posted =
      m_platform->post([this, name = channel.toStdString(), message, reply = std::move(reply)]() mutable {
        deliverToPlugin(name, message, std::move(reply));
      });
  // With no platform thread there is no plug-in to answer: "not implemented", still async.
  if (!posted)
    postToMain(this, [fallback] {
      if (*fallback) (*fallback)({});
    });
}

void PluginHost::deliverToPlugin(const std::string& channel, const QByteArray& message, Reply reply) {
  // The handler is copied under the lock and called outside it, since it may set or remove
  // handlers, which takes the same mutex.
  PluginHandler handler;
  {
    std::lock_guard lock(m_mutex);
    auto it = m_pluginHandlers.find(channel);
    if (it != m_pluginHandlers.end()) handler = it->second;
  }
  if (!handler.fn) {
    postToMain(this, [reply = std::move(reply)] {
      if (reply) reply({});
    });
    return;
  }
  // The entry must exist before the handler runs, because the handler may answer before it
  // returns.
  const uint64_t id = addPending(this, std::move(reply));
  try {
    handler.fn(reinterpret_cast<const uint8_t*>(message.constData()), static_cast<size_t>(message.size()),
               &PluginHost::replyToProgram, idToContext(id), handler.userData);
  } catch (const std::exception& e) {
    hostWarning(
        u"The plug-in handler of %1 threw: %2"_s.arg(QString::fromStdString(channel), QString::fromUtf8(e.what())));
    // If the handler had answered before it threw, its id is already gone and this error goes no
    // further than a log line.
    const QByteArray error = errorReply(e.what());
    replyToProgram(reinterpret_cast<const uint8_t*>(error.constData()), static_cast<size_t>(error.size()),
                   idToContext(id));
  } catch (...) {
    const QByteArray error = errorReply("the plug-in handler failed");
    replyToProgram(reinterpret_cast<const uint8_t*>(error.constData()), static_cast<size_t>(error.size()),
                   idToContext(id));
  }
}

void PluginHost::replyToProgram(const uint8_t* data, size_t size, void* replyCtx) {
  const QByteArray bytes = copyBytes(data, size);
  // Posting while holding the table lock keeps the host alive: shutdown removes its entries
  // under the same lock before the host goes away.
  std::lock_guard lock(g_pendingMutex);
  auto it = g_pending.find(contextToId(replyCtx));
  if (it == g_pending.end()) {
    qWarning("savorlark host: a plug-in answered a call that was already answered");
    return;
  }
  // Taken out of the table before posting, so a second reply with the same id finds no entry.
  PendingCall call = std::move(it->second);
  g_pending.erase(it);
  postToMain(call.host, [reply = std::move(call.reply), bytes] {
    if (reply) reply(bytes);
  });
}

// ---- plug-in -> program

void PluginHost::setMessageHandler(const QString& channel, Handler handler) {
  // The map has no lock, so it may be touched on the main thread only.
  Q_ASSERT(QThread::currentThread() == thread());
  if (handler) {
    m_programHandlers.insert(channel, std::move(handler));
  } else {
    m_programHandlers.remove(channel);
  }
}

void PluginHost::deliverToProgram(const QString& channel, const QByteArray& message, SlReplyFn reply, void* replyCtx) {
  // Made before the lookup, so the early return below destroys it and thereby sends the empty
  // answer.
  auto answer = std::make_shared<PluginReply>(m_platform, reply, replyCtx);
  const auto it = m_programHandlers.constFind(channel);
  if (it == m_programHandlers.constEnd()) return;  // answer goes out "not implemented"
  const Handler handler = it.value();              // a copy: the handler may replace itself
  try {
    // The callback shares ownership of the answer, so the program can keep it and reply later.
    handler(message, [answer](const QByteArray& bytes) { answer->answer(bytes); });
  } catch (const std::exception& e) {
    hostWarning(u"The program's handler of %1 threw: %2"_s.arg(channel, QString::fromUtf8(e.what())));
    answer->answer(errorReply(e.what()));
  }
}

// ---- window messages

std::optional<int64_t> PluginHost::dispatchWindowMessage(uint32_t message, uint64_t wparam, int64_t lparam) {
  std::optional<int64_t> result;
  // Blocks the caller until the delegates have run. When the thread is not running, result stays
  // empty, the same as when no delegate consumes the message.
  m_platform->runBlocking([&] { result = runDelegates(message, wparam, lparam); });
  return result;
}

void PluginHost::postCopyData(const QByteArray& data, uint64_t dwData) {
  // The size field is 32 bits wide, so larger data is dropped instead of being cut short.
  if (data.size() > std::numeric_limits<uint32_t>::max()) return;
  // The lambda owns its copy of the data, and copyData lives on its stack, so delegates may read
  // both only during the call. The path "/a/b" with its NUL arrives with size 5.
  m_platform->post([this, data, dwData] {
    const SlCopyData copyData{dwData, static_cast<uint32_t>(data.size()), data.isEmpty() ? nullptr : data.constData()};
    runDelegates(SL_WM_COPYDATA, 0, static_cast<int64_t>(reinterpret_cast<intptr_t>(&copyData)));
  });
}

std::optional<int64_t> PluginHost::runDelegates(uint32_t message, uint64_t wparam, int64_t lparam) {
  std::vector<WindowDelegate> delegates;
  {
    std::lock_guard lock(m_mutex);
    // Walking a copy lets a delegate add another during the call; the new one first sees the next
    // message.
    delegates = m_delegates;
  }
  for (const auto& delegate : delegates) {
    int64_t result = 0;
    int consumed = 0;
    try {
      consumed = delegate.fn(m_window.load(), message, wparam, lparam, &result, delegate.userData);
    } catch (...) {
      hostWarning(u"A window-message delegate threw"_s);
      // A delegate that throws counts as not having consumed the message, so the next one is
      // asked.
      continue;
    }
    // The first to consume wins: if the second of three does so with result 7, the third is not
    // asked and 7 is returned. A consumed message with result 0 still differs from nullopt.
    if (consumed) return result;
  }
  return std::nullopt;
}

// ---- the C table

void PluginHost::apiSetMessageHandler(SlPluginRegistrar* registrar, const char* channel, SlMessageHandler handler,
                                      void* userData) {
  PluginHost* host = hostOf(registrar);
  if (!host || !channel) return;
  std::lock_guard lock(host->m_mutex);
  // A second handler for a channel replaces the first, and null removes it.
  if (handler) {
    host->m_pluginHandlers[channel] = PluginHandler{handler, userData};
  } else {
    host->m_pluginHandlers.erase(channel);
  }
}

void PluginHost::apiSendMessage(SlPluginRegistrar* registrar, const char* channel, const uint8_t* data, size_t size,
                                SlReplyFn reply, void* replyCtx) {
  PluginHost* host = hostOf(registrar);
  if (!host || !channel) {
    if (reply) reply(nullptr, 0, replyCtx);  // nobody can answer: "not implemented"
    return;
  }
  // Name and bytes are copied because this returns before the main thread reads them. replyCtx is
  // passed on as it is, so the plug-in has to keep what it points to until the reply comes.
  postToMain(host, [host, name = QString::fromUtf8(channel), bytes = copyBytes(data, size), reply, replyCtx] {
    host->deliverToProgram(name, bytes, reply, replyCtx);
  });
}

int PluginHost::apiAddWindowDelegate(SlPluginRegistrar* registrar, SlWindowDelegate delegate, void* userData) {
  PluginHost* host = hostOf(registrar);
  // Returning 0 tells the plug-in that nothing was added.
  if (!host || !delegate) return 0;
  std::lock_guard lock(host->m_mutex);
  const int id = host->m_nextDelegateId++;
  host->m_delegates.push_back(WindowDelegate{id, delegate, userData});
  return id;
}

void PluginHost::apiKeepPlugin(SlPluginRegistrar* registrar, void* plugin, void (*destroy)(void*)) {
  PluginHost* host = hostOf(registrar);
  if (!host) return;
  std::lock_guard lock(host->m_mutex);
  // The order of these calls sets the order of destruction in shutdown(); a null destroy is
  // allowed and skipped there.
  host->m_kept.push_back(KeptObject{plugin, destroy});
}
