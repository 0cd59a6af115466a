/*
 * Answers compress calls on one method channel by turning a positional argument list into
 * CompressOptions and running the image pipeline on it. The registration function installs a
 * handler that forwards to HandleMethodCall, where each path sends exactly one reply.
 * ParseCompressArguments must succeed before element [0] is taken as bytes or as a path, because
 * it is what checks that element's kind.
 */
#include "pixelmill_windows_plugin.h"

#include "image_pipeline.h"

#include <memory>

namespace pixelmill_windows {

namespace {

const char* const kChannel = "pixelmill";

// An integer field takes either integer width; of 64 bits only the low 32 count.
void readInt(const sl::Value& v, int32_t& field) {
  // Any other kind leaves the field at its default. 4294967396, which is 2^32 + 100, is read as
  // 100.
  if (v.isInt()) field = static_cast<int32_t>(static_cast<uint32_t>(v.toInt()));
}

void readBool(const sl::Value& v, bool& field) {
  if (v.isBool()) field = v.toBool();
}

}  // namespace

bool ParseCompressArguments(const sl::ValueList& list, CompressOptions& options,
                            bool withTargetPath, bool bytesSource, std::string& message) {
  // The length test covers the unconditional reads below: the last is index 7, or 8 when a target
  // path takes slot 4 and moves the later fields up by one. Only a short list or a wrong first
  // element fails; an option of the wrong kind is ignored.
  if (list.size() < (withTargetPath ? 9u : 8u)) {
    message = "Arguments length mismatch";
    return false;
  }
  if (bytesSource ? !list[0].isBytes() : !list[0].isString()) {
    message = bytesSource ? "Missing image bytes" : "Missing source path";
    return false;
  }
  readInt(list[1], options.minWidth);
  readInt(list[2], options.minHeight);
  readInt(list[3], options.quality);
  size_t i = 4;
  if (withTargetPath) {
    if (list[4].isString()) options.targetPath = list[4].toString();
    i = 5;
  }
  readInt(list[i], options.rotate);
  readBool(list[i + 1], options.autoOrient);
  readInt(list[i + 2], options.format);
  readBool(list[i + 3], options.keepMetadata);
  // The sample size is an optional last element, so shorter lists remain valid.
  if (list.size() > i + 4) readInt(list[i + 4], options.sampleSize);
  return true;
}

void PixelmillWindowsPlugin::HandleMethodCall(const sl::MethodCall& call,
                                              sl::MethodResponder& result) {
  const std::string& method = call.method;
  const bool withList = method == "compressWithList";
  const bool withFile = method == "compressWithFile";
  const bool toTarget = method == "compressWithFileAndGetFile" || method == "compressAndGetFile";
  if (!withList && !withFile && !toTarget) {
    if (method == "showLog") {
      result.success();
    } else if (method == "getSystemVersion") {
      result.success(sl::Value("0"));
    } else {
      result.notImplemented();
    }
    return;
  }

  // Checked only after the method name, so showLog and getSystemVersion answer whatever their
  // arguments are.
  if (!call.arguments.isList()) {
    result.error("bad_args", std::string("Invalid arguments"));
    return;
  }
  const sl::ValueList& list = call.arguments.list();
  CompressOptions options;
  std::string message;
  if (!ParseCompressArguments(list, options, toTarget, withList, message)) {
    result.error("bad_args", message);
    return;
  }

  // Here the picture arrives as bytes in the list, so no file is read and the source path is
  // empty.
  if (withList) {
    ByteBuffer output;
    if (!CompressImage(list[0].bytes(), std::string(), options, output, message)) {
      result.error("compress_error", message);
      return;
    }
    result.success(sl::Value(std::move(output)));
    return;
  }

  const std::string& sourcePath = list[0].toString();
  ByteBuffer input;
  if (!ReadFileBytes(sourcePath, input, message)) {
    result.error("read_error", message);
    return;
  }
  // The two file methods share the read above and differ in the reply: this one returns the
  // encoded bytes, the other writes them out and returns the target path.
  if (withFile) {
    ByteBuffer output;
    if (!CompressImage(input, sourcePath, options, output, message)) {
      result.error("compress_error", message);
      return;
    }
    result.success(sl::Value(std::move(output)));
    return;
  }
  if (!CompressFileToTarget(input, sourcePath, options, message)) {
    result.error("compress_error", message);
    return;
  }
  result.success(sl::Value(options.targetPath));
}

}  // namespace pixelmill_windows

void PixelmillWindowsPluginRegisterWithRegistrar(SlPluginRegistrar* registrar) {
  using pixelmill_windows::PixelmillWindowsPlugin;
  // The channel object only installs the handler; the host keeps the handler and the plug-in.
  sl::PluginMethodChannel channel(registrar, pixelmill_windows::kChannel);
  PixelmillWindowsPlugin* plugin =
      sl::keepAlive(registrar, std::make_unique<PixelmillWindowsPlugin>());
  channel.setMethodCallHandler([plugin](const sl::MethodCall& call, sl::MethodResponder& result) {
    plugin->HandleMethodCall(call, result);
  });
}
