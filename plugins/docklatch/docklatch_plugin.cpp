/*
 * Turns each WM_COPYDATA the host dispatches into an "openFile" call to the program, carrying the
 * payload up to its first NUL. Registration builds one object, whose constructor hooks up the
 * channel and the window delegate, and then gives it to the registrar to keep.
 */
#include "docklatch_plugin.h"

#include <sl_plugin.h>

#include <cstring>
#include <memory>
#include <optional>
#include <string>

namespace {

const char* const kChannel = "com.vennic/docklatch";

// Owns the channel and the window-message delegate that feeds it.
class DocklatchPlugin {
public:
  explicit DocklatchPlugin(SlPluginRegistrar* registrar)
      : m_registrar(registrar),
        m_channel(std::make_unique<sl::PluginMethodChannel>(registrar, kChannel)) {
    m_channel->setMethodCallHandler(
        [this](const sl::MethodCall& call, sl::MethodResponder& result) {
          HandleMethodCall(call, result);
        });
    // Maps the optional onto the delegate's convention: result is written only when the message is
    // consumed.
    sl::addWindowDelegate(m_registrar, [this](void* window, uint32_t message, uint64_t wparam,
                                              int64_t lparam, int64_t* result) {
      if (const std::optional<int64_t> handled =
              HandleWindowMessage(window, message, wparam, lparam)) {
        *result = *handled;
        return true;
      }
      return false;
    });
  }

  // The program has nothing to call on this channel.
  void HandleMethodCall(const sl::MethodCall&, sl::MethodResponder& result) {
    result.notImplemented();
  }

  // Never consumes a message, so the host handles WM_COPYDATA as it would without us.
  std::optional<int64_t> HandleWindowMessage(void*, uint32_t message, uint64_t, int64_t lparam) {
    if (message != SL_WM_COPYDATA) return std::nullopt;
    std::string path;
    // For this message lparam is a pointer to the sender's structure, so the bytes are copied into
    // path rather than referred to later.
    const auto* data = reinterpret_cast<const SlCopyData*>(static_cast<intptr_t>(lparam));
    if (data != nullptr && data->lpData != nullptr && data->cbData > 0) {
      const auto* bytes = static_cast<const char*>(data->lpData);
      // The search stops at cbData since the payload need not be terminated: "/a.md" plus a NUL,
      // cbData 6, gives 5 bytes; without the NUL, cbData 5 gives the same 5.
      const void* zero = std::memchr(bytes, 0, data->cbData);
      path.assign(bytes, zero ? static_cast<const char*>(zero) - bytes : data->cbData);
    }
    // Also sent for a null or empty payload, then with an empty string.
    m_channel->invokeMethod("openFile", sl::Value(std::move(path)));
    return std::nullopt;
  }

private:
  SlPluginRegistrar* m_registrar;  // not owned; outlives the plug-in
  std::unique_ptr<sl::PluginMethodChannel> m_channel;
};

}  // namespace

void DocklatchPluginRegisterWithRegistrar(SlPluginRegistrar* registrar) {
  // Both lambdas captured this, so the object is made on the heap and only its pointer changes
  // hands.
  sl::keepAlive(registrar, std::make_unique<DocklatchPlugin>(registrar));
}
