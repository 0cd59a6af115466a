#pragma once
// A stand-in host for plug-in tests: implements the C host interface, loads a built
// plug-in library, calls its export and records everything the plug-in does.

#include <sl_codec.h>
#include <sl_plugin_api.h>

#include <QLibrary>
#include <QString>

#include <map>
#include <string>
#include <vector>

class PluginTestHost {
public:
  struct SentMessage {
    std::string channel;
    sl::Bytes data;
    bool wantsReply = false;
  };

  PluginTestHost();
  ~PluginTestHost();
  PluginTestHost(const PluginTestHost&) = delete;
  PluginTestHost& operator=(const PluginTestHost&) = delete;

  // Loads the library and calls the named registration export; false with errorString() set
  // when either fails.
  bool load(const QString& libraryPath, const char* exportName);
  [[nodiscard]] QString errorString() const { return m_error; }

  [[nodiscard]] bool hasHandler(const std::string& channel) const;
  // Sends raw bytes to a channel's handler; fails the test unless it replies exactly once.
  sl::Bytes sendRaw(const std::string& channel, const sl::Bytes& message);
  sl::MethodReply call(const std::string& channel, const std::string& method, sl::Value arguments);

  // Runs the window delegates in order like a window procedure: the first that consumes
  // the message wins. Returns whether one did.
  bool dispatchWindowMessage(uint32_t message, uint64_t wparam, int64_t lparam, int64_t* result);
  [[nodiscard]] size_t delegateCount() const { return m_delegates.size(); }

  [[nodiscard]] const std::vector<SentMessage>& sent() const { return m_sent; }
  [[nodiscard]] size_t keptCount() const { return m_kept.size(); }

private:
  struct Handler {
    SlMessageHandler fn = nullptr;
    void* userData = nullptr;
  };
  struct Delegate {
    SlWindowDelegate fn = nullptr;
    void* userData = nullptr;
  };
  struct Kept {
    void* object;
    void (*destroy)(void*);
  };

  static PluginTestHost* self(SlPluginRegistrar* registrar);
  static void setMessageHandler(SlPluginRegistrar*, const char*, SlMessageHandler, void*);
  static void sendMessage(SlPluginRegistrar*, const char*, const uint8_t*, size_t, SlReplyFn, void*);
  static int addWindowDelegate(SlPluginRegistrar*, SlWindowDelegate, void*);
  static void keepPlugin(SlPluginRegistrar*, void*, void (*)(void*));

  SlHostApi m_api{};
  SlPluginRegistrar m_registrar{};
  QLibrary m_library;
  QString m_error;
  std::map<std::string, Handler> m_handlers;
  std::vector<Delegate> m_delegates;
  std::vector<Kept> m_kept;
  std::vector<SentMessage> m_sent;
};
