#pragma once
// The codec plug-in: answers compress calls on the "pixelmill" channel.

#include "compress_options.h"

#include <sl_plugin.h>

#define PIXELMILL_WINDOWS_EXPORT __attribute__((visibility("default")))

extern "C" PIXELMILL_WINDOWS_EXPORT void PixelmillWindowsPluginRegisterWithRegistrar(
    SlPluginRegistrar* registrar);

namespace pixelmill_windows {

// Holds no state: every call is independent and answered before the handler returns.
class PixelmillWindowsPlugin {
public:
  void HandleMethodCall(const sl::MethodCall& call, sl::MethodResponder& result);
};

// Reads the positional argument list into `options`; element [0] is checked for its kind
// and left in the list for the caller to take.
bool ParseCompressArguments(const sl::ValueList& list, CompressOptions& options,
                            bool withTargetPath, bool bytesSource, std::string& message);

}  // namespace pixelmill_windows
