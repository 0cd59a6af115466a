/*
 * Connects C++ handlers to the host's C function table. A std::function cannot cross that
 * interface, so it lives on the heap and travels as the user_data or reply_ctx pointer of a
 * captureless lambda, which casts it back. Incoming bytes are decoded, passed to the handler with
 * a responder, and answered through the host's reply function; outgoing calls take the same path
 * in reverse. The lambdas catch what handlers throw, because the host's side of the call is plain
 * C.
 */
#include "sl_plugin.h"

#include <utility>

namespace sl {

// Emptying the source stops its destructor from answering as well. A handler can therefore move
// the responder out and answer after it has returned.
MethodResponder::MethodResponder(MethodResponder&& other) noexcept
    : m_reply(std::exchange(other.m_reply, nullptr)), m_ctx(other.m_ctx) {}

MethodResponder::~MethodResponder() {
  if (m_reply) notImplemented();
}

void MethodResponder::reply(const MethodReply& r) {
  if (!m_reply) return;  // a second answer is ignored: the caller takes exactly one
  const Bytes bytes = encodeReply(r);
  // Cleared before the call, so anything that re-enters during fn already sees the call as
  // answered. The bytes live only until this method returns, which is why the receiver has to copy
  // them.
  SlReplyFn fn = std::exchange(m_reply, nullptr);
  fn(bytes.data(), bytes.size(), m_ctx);
}

void MethodResponder::success(Value result) { reply(MethodReply::success(std::move(result))); }

void MethodResponder::error(std::string code, std::optional<std::string> message, Value details) {
  reply(MethodReply::error(std::move(code), std::move(message), std::move(details)));
}

void MethodResponder::notImplemented() { reply(MethodReply::notImplemented()); }

struct PluginMethodChannel::State {
  Handler handler;
};

PluginMethodChannel::PluginMethodChannel(SlPluginRegistrar* registrar, std::string name)
    : m_registrar(registrar), m_name(std::move(name)) {}

void PluginMethodChannel::setMethodCallHandler(Handler handler) {
  // Created once and then owned by the host, so the registered pointer stays valid even after this
  // channel object is gone. Later calls only swap the handler inside it.
  if (!m_state) m_state = keepAlive(m_registrar, std::make_unique<State>());
  m_state->handler = std::move(handler);
  m_registrar->api->set_message_handler(
      m_registrar, m_name.c_str(),
      [](const uint8_t* data, size_t size, SlReplyFn reply, void* reply_ctx, void* user_data) {
        auto* state = static_cast<State*>(user_data);
        // Built before decoding, so that each way out of this lambda gives an answer.
        MethodResponder responder(reply, reply_ctx);
        MethodCall call;
        try {
          call = decodeMethodCall(data, size);
        } catch (const DecodeError& e) {
          responder.error("decode_error", std::string(e.what()));
          return;
        }
        if (!state->handler) return;  // responder answers "not implemented"
        try {
          state->handler(call, responder);
        } catch (const std::exception& e) {
          // Ignored if the handler answered before it threw, or moved the responder away.
          responder.error("error", std::string(e.what()));
        } catch (...) {
          // Nothing may unwind into the host through the C interface.
          responder.error("error", std::string("unknown exception"));
        }
      },
      m_state);
}

void PluginMethodChannel::invokeMethod(const std::string& method, Value arguments,
                                       ReplyHandler onReply) {
  const Bytes bytes = encodeMethodCall({method, std::move(arguments)});
  if (!onReply) {
    m_registrar->api->send_message(m_registrar, m_name.c_str(), bytes.data(), bytes.size(), nullptr,
                                   nullptr);
    return;
  }
  // Freed by the unique_ptr in the lambda below, so the host must run that callback exactly once
  // for each call sent.
  auto* ctx = new ReplyHandler(std::move(onReply));
  m_registrar->api->send_message(
      m_registrar, m_name.c_str(), bytes.data(), bytes.size(),
      [](const uint8_t* data, size_t size, void* reply_ctx) {
        std::unique_ptr<ReplyHandler> handler(static_cast<ReplyHandler*>(reply_ctx));
        MethodReply reply;
        try {
          reply = decodeReply(data, size);
        } catch (const DecodeError& e) {
          reply = MethodReply::error("decode_error", std::string(e.what()));
        }
        try {
          (*handler)(reply);
        } catch (...) {
          // The reply arrives through the C interface: nothing may unwind into the host.
        }
      },
      ctx);
}

int addWindowDelegate(SlPluginRegistrar* registrar, WindowDelegate delegate) {
  auto* kept = keepAlive(registrar, std::make_unique<WindowDelegate>(std::move(delegate)));
  return registrar->api->add_window_delegate(
      registrar,
      [](void* window, uint32_t message, uint64_t wparam, int64_t lparam, int64_t* result,
         void* user_data) -> int {
        try {
          return (*static_cast<WindowDelegate*>(user_data))(window, message, wparam, lparam, result)
                     ? 1
                     : 0;
        } catch (...) {
          return 0;  // a failing delegate leaves the message to the host
        }
      },
      kept);
}

}  // namespace sl
