#pragma once
// C++ helpers for plug-ins over the C host interface: method channels with the standard
// codec and window-message delegates. Everything registered here is owned by the host
// (through keep_plugin) until the process exits.

#include "sl_codec.h"
#include "sl_plugin_api.h"

#include <functional>
#include <memory>
#include <string>

namespace sl {

// Answers one incoming call exactly once; an unanswered call is answered "not implemented"
// when the responder goes away, so the caller is never left waiting.
class MethodResponder {
public:
  MethodResponder(SlReplyFn replyFn, void* ctx) : m_reply(replyFn), m_ctx(ctx) {}
  MethodResponder(const MethodResponder&) = delete;
  MethodResponder& operator=(const MethodResponder&) = delete;
  MethodResponder(MethodResponder&& other) noexcept;
  ~MethodResponder();

  void success(Value result = {});
  void error(std::string code, std::optional<std::string> message = std::nullopt,
             Value details = {});
  void notImplemented();
  void reply(const MethodReply& reply);
  [[nodiscard]] bool replied() const { return m_reply == nullptr; }

private:
  SlReplyFn m_reply;
  void* m_ctx;
};

class PluginRegistrar;

class PluginMethodChannel {
public:
  using Handler = std::function<void(const MethodCall& call, MethodResponder& responder)>;
  using ReplyHandler = std::function<void(const MethodReply& reply)>;

  PluginMethodChannel(SlPluginRegistrar* registrar, std::string name);

  // The handler runs on the host's platform thread.
  void setMethodCallHandler(Handler handler);
  // Sends a call to the program; onReply (if any) runs on the platform thread.
  void invokeMethod(const std::string& method, Value arguments, ReplyHandler onReply = {});

  [[nodiscard]] const std::string& name() const { return m_name; }

private:
  struct State;
  SlPluginRegistrar* m_registrar;
  std::string m_name;
  State* m_state = nullptr;  // owned by the host via keep_plugin
};

using WindowDelegate = std::function<bool(void* window, uint32_t message, uint64_t wparam,
                                          int64_t lparam, int64_t* result)>;
// Adds a window-message delegate; returns the host's delegate id (0 on failure).
int addWindowDelegate(SlPluginRegistrar* registrar, WindowDelegate delegate);

// Hands an object to the host, which destroys it at exit.
template <typename T> T* keepAlive(SlPluginRegistrar* registrar, std::unique_ptr<T> object) {
  T* raw = object.release();
  registrar->api->keep_plugin(registrar, raw, [](void* p) { delete static_cast<T*>(p); });
  return raw;
}

}  // namespace sl
