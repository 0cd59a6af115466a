/*
 * Loads a plug-in library and plays the program's side of the C interface for it. The constructor
 * fills the function table, load() runs the plug-in's export, and the static callbacks store what
 * it registers in the host behind the registrar. Tests then push messages in through sendRaw(),
 * call() or dispatchWindowMessage() and read what was sent.
 */
#include "plugin_test_host.h"

#include <QTest>

PluginTestHost::PluginTestHost() {
  m_api.version = 1;
  m_api.set_message_handler = &PluginTestHost::setMessageHandler;
  m_api.send_message = &PluginTestHost::sendMessage;
  m_api.add_window_delegate = &PluginTestHost::addWindowDelegate;
  m_api.keep_plugin = &PluginTestHost::keepPlugin;
  m_registrar.api = &m_api;
  // Lets self() get back from the C callbacks to this object. The registrar also points at m_api
  // inside it, so the host must not be copied or moved.
  m_registrar.host_data = this;
}

PluginTestHost::~PluginTestHost() {
  // Objects the plug-in handed over die before its code is unloaded.
  for (auto it = m_kept.rbegin(); it != m_kept.rend(); ++it) it->destroy(it->object);
  m_kept.clear();
  m_handlers.clear();
  m_delegates.clear();
  if (m_library.isLoaded()) m_library.unload();
}

bool PluginTestHost::load(const QString& libraryPath, const char* exportName) {
  m_library.setFileName(libraryPath);
  if (!m_library.load()) {
    m_error = m_library.errorString();
    return false;
  }
  using RegisterFn = void (*)(SlPluginRegistrar*);
  auto fn = reinterpret_cast<RegisterFn>(m_library.resolve(exportName));
  // The library stays loaded in this case and the destructor unloads it.
  if (fn == nullptr) {
    m_error = m_library.errorString();
    return false;
  }
  fn(&m_registrar);
  return true;
}

bool PluginTestHost::hasHandler(const std::string& channel) const {
  // A channel registered with a null function counts as having no handler.
  return m_handlers.count(channel) != 0 && m_handlers.at(channel).fn != nullptr;
}

sl::Bytes PluginTestHost::sendRaw(const std::string& channel, const sl::Bytes& message) {
  struct ReplyBox {
    int count = 0;
    sl::Bytes data;
  } box;
  const auto it = m_handlers.find(channel);
  if (it == m_handlers.end() || it->second.fn == nullptr) {
    // qFail only records the failure and does not leave the test, so an empty reply is returned.
    QTest::qFail("no handler on the channel", __FILE__, __LINE__);
    return {};
  }
  it->second.fn(
      message.data(), message.size(),
      [](const uint8_t* data, size_t size, void* ctx) {
        auto* b = static_cast<ReplyBox*>(ctx);
        ++b->count;
        b->data.assign(data, data + size);
      },
      &box, it->second.userData);
  // With several replies the last one's bytes are returned; with none, an empty reply.
  if (box.count != 1) QTest::qFail("the handler did not reply exactly once", __FILE__, __LINE__);
  return box.data;
}

sl::MethodReply PluginTestHost::call(const std::string& channel, const std::string& method, sl::Value arguments) {
  return sl::decodeReply(sendRaw(channel, sl::encodeMethodCall({method, std::move(arguments)})));
}

bool PluginTestHost::dispatchWindowMessage(uint32_t message, uint64_t wparam, int64_t lparam, int64_t* result) {
  for (const Delegate& d : m_delegates) {
    // Delegates after the consuming one never see the message. The window handle is null for all.
    if (d.fn(nullptr, message, wparam, lparam, result, d.userData) != 0) return true;
  }
  return false;
}

PluginTestHost* PluginTestHost::self(SlPluginRegistrar* registrar) {
  return static_cast<PluginTestHost*>(registrar->host_data);
}

void PluginTestHost::setMessageHandler(SlPluginRegistrar* registrar, const char* channel, SlMessageHandler handler,
                                       void* userData) {
  // Registering a channel again replaces its former handler.
  self(registrar)->m_handlers[channel] = {handler, userData};
}

void PluginTestHost::sendMessage(SlPluginRegistrar* registrar, const char* channel, const uint8_t* data, size_t size,
                                 SlReplyFn reply, void* replyCtx) {
  // Recorded before the reply goes out, so the message is already in sent() when the plug-in's
  // callback runs.
  self(registrar)->m_sent.push_back({channel, sl::Bytes(data, data + size), reply != nullptr});
  // Nothing on the program side answers in these tests: a reply, if wanted, is "not implemented".
  if (reply != nullptr) reply(nullptr, 0, replyCtx);
}

int PluginTestHost::addWindowDelegate(SlPluginRegistrar* registrar, SlWindowDelegate delegate, void* userData) {
  auto* host = self(registrar);
  host->m_delegates.push_back({delegate, userData});
  // Ids count from 1, so the first delegate gets 1.
  return static_cast<int>(host->m_delegates.size());
}

void PluginTestHost::keepPlugin(SlPluginRegistrar* registrar, void* plugin, void (*destroy)(void*)) {
  self(registrar)->m_kept.push_back({plugin, destroy});
}
