#pragma once

#include "base/channel/binary_messenger.h"
#include "platform_thread.h"
#include "sl_plugin_api.h"

#include <QByteArray>
#include <QHash>
#include <QObject>
#include <QString>

#include <atomic>

#include <cstdint>
#include <deque>
#include <map>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <vector>

// The host side of the plug-in interface: owns the platform thread, hands registrars to
// plug-ins, carries channel messages between the program (main thread) and plug-ins
// (platform thread) as copied bytes, and runs window-message delegates.
class PluginHost : public QObject, public BinaryMessenger {
  Q_OBJECT

public:
  using RegisterFn = void (*)(SlPluginRegistrar*);

  // Must be created on the program's main thread; replies to the program arrive there.
  explicit PluginHost(QObject* parent = nullptr);
  ~PluginHost() override;

  void start();
  // Removes every handler and delegate, destroys the objects plug-ins handed over (in
  // reverse order, on the platform thread) and stops the thread. Calls still waiting for a
  // plug-in are dropped: nothing of the program may run once the host is going away.
  void shutdown();

  // Creates a registrar for one plug-in; it lives as long as the host. From any thread.
  SlPluginRegistrar* createRegistrar(const QString& pluginName);
  // Calls a plug-in's registration export once, on the platform thread, and waits for it.
  // Returns false when the host is not running or the export threw.
  bool registerPlugin(const QString& pluginName, RegisterFn registerFn);

  // BinaryMessenger: program -> plug-in calls and the program's handlers for plug-in messages.
  void send(const QString& channel, const QByteArray& message, Reply reply) override;
  void setMessageHandler(const QString& channel, Handler handler) override;

  // Runs the delegates in the order they were added until one consumes the message, on the
  // platform thread (waiting for it when called from elsewhere, so lparam may point at the
  // caller's data). Returns the consuming delegate's result, or nothing when none consumed it.
  std::optional<int64_t> dispatchWindowMessage(uint32_t message, uint64_t wparam, int64_t lparam);
  // Queues WM_COPYDATA carrying a copy of data (the receiver sees exactly these bytes).
  void postCopyData(const QByteArray& data, uint64_t dwData = 0);
  // The opaque top-level window handed to delegates.
  void setWindowHandle(void* window) { m_window.store(window); }

  [[nodiscard]] PlatformThread& platformThread() { return *m_platform; }
  [[nodiscard]] bool isRunning() const { return m_platform->isRunning(); }

  // The C table handed to plug-ins (version 1).
  static const SlHostApi* api();

private:
  struct Registrar;
  struct PluginHandler {
    SlMessageHandler fn = nullptr;
    void* userData = nullptr;
  };
  struct WindowDelegate {
    int id = 0;
    SlWindowDelegate fn = nullptr;
    void* userData = nullptr;
  };
  struct KeptObject {
    void* object = nullptr;
    void (*destroy)(void*) = nullptr;
  };

  static PluginHost* hostOf(SlPluginRegistrar* registrar);
  static void apiSetMessageHandler(SlPluginRegistrar*, const char*, SlMessageHandler, void*);
  static void apiSendMessage(SlPluginRegistrar*, const char*, const uint8_t*, size_t, SlReplyFn, void*);
  static int apiAddWindowDelegate(SlPluginRegistrar*, SlWindowDelegate, void*);
  static void apiKeepPlugin(SlPluginRegistrar*, void*, void (*)(void*));
  static void replyToProgram(const uint8_t* data, size_t size, void* replyCtx);

  void deliverToPlugin(const std::string& channel, const QByteArray& message, Reply reply);
  void deliverToProgram(const QString& channel, const QByteArray& message, SlReplyFn reply, void* replyCtx);
  std::optional<int64_t> runDelegates(uint32_t message, uint64_t wparam, int64_t lparam);

  std::shared_ptr<PlatformThread> m_platform;
  std::atomic<void*> m_window{nullptr};

  std::mutex m_mutex;  // guards the plug-in side tables below
  std::map<std::string, PluginHandler> m_pluginHandlers;
  std::vector<WindowDelegate> m_delegates;
  std::vector<KeptObject> m_kept;
  int m_nextDelegateId = 1;

  std::mutex m_registrarMutex;  // plug-ins load on the main or the platform thread
  std::deque<std::unique_ptr<Registrar>> m_registrars;
  QHash<QString, Handler> m_programHandlers;            // main thread
};
