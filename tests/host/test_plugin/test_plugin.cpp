// A plug-in for the host tests, built only against the C interface and the plug-in SDK.

#include "sl_plugin.h"

#include <cstring>
#include <functional>
#include <memory>
#include <stdexcept>
#include <thread>

namespace {

// The same computation in the test executable identifies the thread a handler ran on.
int64_t threadTag() { return static_cast<int64_t>(std::hash<std::thread::id>{}(std::this_thread::get_id())); }

sl::Value describe(const sl::MethodReply& reply) {
  const char* kind = reply.kind == sl::MethodReply::Kind::Success ? "success"
                     : reply.kind == sl::MethodReply::Kind::Error ? "error"
                                                                  : "notImplemented";
  return sl::ValueMap{{"kind", kind}, {"result", reply.result}, {"code", reply.errorCode}, {"threadTag", threadTag()}};
}

class TestPlugin {
public:
  explicit TestPlugin(SlPluginRegistrar* registrar)
      : m_echo(registrar, "test/echo"), m_toProgram(registrar, "test/from_plugin") {
    m_echo.setMethodCallHandler(
        [this](const sl::MethodCall& call, sl::MethodResponder& responder) { handle(call, responder); });
    sl::addWindowDelegate(registrar, [this](void*, uint32_t message, uint64_t, int64_t lparam, int64_t*) {
      if (message == SL_WM_COPYDATA) relayCopyData(reinterpret_cast<const SlCopyData*>(lparam));
      return false;  // like the file-open plug-in: seen, never consumed
    });
    // Answers twice on purpose: the host must pass on only the first.
    registrar->api->set_message_handler(
        registrar, "test/double_reply",
        [](const uint8_t*, size_t, SlReplyFn reply, void* ctx, void*) {
          const sl::Bytes first = sl::encodeReply(sl::MethodReply::success("first"));
          const sl::Bytes second = sl::encodeReply(sl::MethodReply::success("second"));
          reply(first.data(), first.size(), ctx);
          reply(second.data(), second.size(), ctx);
        },
        nullptr);
  }

private:
  void handle(const sl::MethodCall& call, sl::MethodResponder& responder) {
    const std::string& m = call.method;
    if (m == "echo") {
      responder.success(call.arguments);
    } else if (m == "fail") {
      responder.error("bad_input", "the input was bad", call.arguments);
    } else if (m == "failBare") {
      responder.error("bare");
    } else if (m == "threadTag") {
      responder.success(threadTag());
    } else if (m == "silent") {
      // no answer: the responder answers "not implemented" when it goes away
    } else if (m == "throw") {
      throw std::runtime_error("boom");
    } else if (m == "callProgram") {
      auto pending = std::make_shared<sl::MethodResponder>(std::move(responder));
      m_toProgram.invokeMethod("ping", call.arguments,
                               [pending](const sl::MethodReply& reply) { pending->success(describe(reply)); });
    } else if (m == "notify") {
      m_toProgram.invokeMethod("note", call.arguments);
      responder.success(true);
    } else {
      responder.notImplemented();
    }
  }

  void relayCopyData(const SlCopyData* data) {
    sl::Bytes raw;
    if (data && data->lpData) {
      const auto* begin = static_cast<const uint8_t*>(data->lpData);
      raw.assign(begin, begin + data->cbData);
    }
    m_toProgram.invokeMethod("copyData", sl::ValueMap{{"raw", raw},
                                                      {"cbData", static_cast<int64_t>(data ? data->cbData : 0)},
                                                      {"threadTag", threadTag()}});
  }

  sl::PluginMethodChannel m_echo;
  sl::PluginMethodChannel m_toProgram;
};

}  // namespace

extern "C" __attribute__((visibility("default"))) void SlTestPluginRegisterWithRegistrar(SlPluginRegistrar* registrar) {
  sl::keepAlive(registrar, std::make_unique<TestPlugin>(registrar));
}

// A second export that fails, for the loader's error path.
extern "C" __attribute__((visibility("default"))) void SlTestPluginFailingRegister(SlPluginRegistrar*) {
  throw std::runtime_error("registration refused");
}
