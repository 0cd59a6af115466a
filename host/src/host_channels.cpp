/*
 * Registers one message handler through the plug-in C interface; it decodes a call, answers
 * success for the single method it knows, "not implemented" for other methods and an error for
 * bytes it can't decode.
 */
#include "host_channels.h"

#include "plugin_host.h"
#include "sl_codec.h"

#include <sl_plugin_api.h>

namespace {

void reply(const sl::MethodReply& answer, SlReplyFn respond, void* replyCtx) {
  // The encoded bytes live only until this returns, so the receiver has to copy them during the
  // call, as PluginHost::replyToProgram() does.
  const sl::Bytes bytes = sl::encodeReply(answer);
  respond(bytes.data(), bytes.size(), replyCtx);
}

void onNativeWindowTheme(const uint8_t* data, size_t size, SlReplyFn respond, void* replyCtx, void*) {
  try {
    const sl::MethodCall call = sl::decodeMethodCall(data, size);
    reply(call.method == "setTitleBarColors" ? sl::MethodReply::success() : sl::MethodReply::notImplemented(), respond,
          replyCtx);
  } catch (const sl::DecodeError& e) {
    reply(sl::MethodReply::error("decode_error", std::string(e.what())), respond, replyCtx);
  }
}

void registerHostChannels(SlPluginRegistrar* registrar) {
  registrar->api->set_message_handler(registrar, HostChannels::kNativeWindowTheme, &onNativeWindowTheme, nullptr);
}

}  // namespace

bool HostChannels::install(PluginHost& host) {
  return host.registerPlugin(QStringLiteral("host_channels"), &registerHostChannels);
}
