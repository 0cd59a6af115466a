/*
 * Declares the DevHubPorts implementation that the window's UiServices creates and hands to QML
 * under its base type. Plain reads return values, while longer operations return QCoro tasks to
 * await. The object's only member of its own is a reference to the composition root.
 */
#pragma once

#include "pager/dev/dev_hub_ports.h"

class AppServices;

// The developer hub's ports over the program's services.
class ProgramDevHubPorts : public DevHubPorts {
  Q_OBJECT
public:
  explicit ProgramDevHubPorts(const AppServices& root, QObject* parent = nullptr);

  [[nodiscard]] bool supDebug() const override;
  void setSupDebug(bool value) override;
  [[nodiscard]] bool compressionEnabled() const override;
  QCoro::Task<void> setCompressionEnabled(bool value) override;
  [[nodiscard]] std::optional<QString> debugUrl() const override;
  QCoro::Task<void> setDebugUrl(std::optional<QString> value) override;
  QCoro::Task<void> setOpenProxy(bool value) override;
  [[nodiscard]] Configuration configuration() const override;
  [[nodiscard]] QStringList folderLines() const override;
  [[nodiscard]] QString locale() const override;
  [[nodiscard]] QString platformLocale() const override;
  [[nodiscard]] QString languageType() const override;
  void log(LogLevel level, const QString& text) override;
  bool openWebView(const QString& address) override;
  QCoro::Task<ImageCompressionDebugInfo> compressionDebugInfo() override;
  QCoro::Task<void> pauseCompression() override;
  QCoro::Task<void> resumeCompression() override;
  QCoro::Task<void> retryCompressionTask(QString taskId) override;
  QCoro::Task<void> cancelCompressionTask(QString taskId) override;
  [[nodiscard]] CrashMonitoringStatus crashMonitoring() const override;
  QCoro::Task<std::optional<QString>> sendTestMessage() override;
  QCoro::Task<std::optional<QString>> sendHandledException(QString error, QString stack) override;
  void prepareCrash(const QString& testCase) override;
  // Q_INVOKABLE puts this override in the meta-object, so QML can call it by name.
  Q_INVOKABLE QString userDatabasePath() const override;
  void resetMigration() override;

private:
  // Not owned: the root must outlive this object, since nearly every call goes through it.
  const AppServices& m_root;
};
