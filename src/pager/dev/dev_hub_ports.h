#pragma once

#include "image_compression/image_compression_task_manager.h"

#include <QCoroTask>
#include <QObject>
#include <QString>
#include <QStringList>

#include <optional>

// What the developer hub reads and changes outside itself: the stored switches and the API
// base override, the configuration, the folders and locales, the logger and the browser. The
// program's own is made in app/ui over the registered services; tests hand a fake.
class DevHubPorts : public QObject {
  Q_OBJECT
public:
  using QObject::QObject;

  // "_supDebug" of the preference store.
  [[nodiscard]] virtual bool supDebug() const = 0;
  virtual void setSupDebug(bool value) = 0;
  // "_imageCompressionEnabled" (absent: true); switching goes through the compression queue.
  [[nodiscard]] virtual bool compressionEnabled() const = 0;
  virtual QCoro::Task<void> setCompressionEnabled(bool value) = 0;
  // "debugUrl" and "isOpenProxy" of the global box; none removes the key.
  [[nodiscard]] virtual std::optional<QString> debugUrl() const = 0;
  virtual QCoro::Task<void> setDebugUrl(std::optional<QString> value) = 0;
  virtual QCoro::Task<void> setOpenProxy(bool value) = 0;

  struct Configuration {
    QString apiBaseUrl;  // the built-in one, not the override
    bool isRelease = true;
    int buildNumber = 0;
    QString versionName;
    QString internalPage;  // the page "打开内部网页" opens
  };
  [[nodiscard]] virtual Configuration configuration() const = 0;
  // "name=value" lines of the program's folders, in the order the hub lists them.
  [[nodiscard]] virtual QStringList folderLines() const = 0;
  [[nodiscard]] virtual QString locale() const = 0;
  [[nodiscard]] virtual QString platformLocale() const = 0;
  // "LanguageType.<member>", or "null".
  [[nodiscard]] virtual QString languageType() const = 0;

  enum class LogLevel { verbose, info, error, warning };
  // Through the program's logger; error records go on to crash monitoring.
  virtual void log(LogLevel level, const QString& text) = 0;
  virtual bool openWebView(const QString& address) = 0;
  // The compression queue (the queue page).
  virtual QCoro::Task<ImageCompressionDebugInfo> compressionDebugInfo() = 0;
  virtual QCoro::Task<void> pauseCompression() = 0;
  virtual QCoro::Task<void> resumeCompression() = 0;
  virtual QCoro::Task<void> retryCompressionTask(QString taskId) = 0;
  virtual QCoro::Task<void> cancelCompressionTask(QString taskId) = 0;
  // Crash monitoring as the validation page reads and drives it.
  struct CrashMonitoringStatus {
    bool running = false;
    std::optional<QString> startError;
    QString platform, distribution, environment, dsn;
    bool nativeCrashes = false;  // the client has a native part that can crash on request
  };
  [[nodiscard]] virtual CrashMonitoringStatus crashMonitoring() const = 0;
  // Each gives the event id; a failure throws.
  virtual QCoro::Task<std::optional<QString>> sendTestMessage() = 0;
  virtual QCoro::Task<std::optional<QString>> sendHandledException(QString error, QString stack) = 0;
  virtual void prepareCrash(const QString& testCase) = 0;
  // The open user database's file; empty without a session.
  Q_INVOKABLE virtual QString userDatabasePath() const = 0;
  // The developer reset of the old notebook's copy (a search command): clears the done flag,
  // signs out, deletes the user's folder and quits.
  virtual void resetMigration() = 0;
};
