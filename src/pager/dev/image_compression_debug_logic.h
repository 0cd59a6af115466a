#pragma once

#include "pager/dev/dev_hub_ports.h"

#include <QtQml/qqmlregistration.h>
#include <QCoroTask>
#include <QObject>
#include <QPointer>

#include "base/util/clipboard.h"
#include <QStringList>
#include <QVariantList>

// The compression queue page: the queue's switch, runtime status, protected files and every
// task, newest first; pause, resume, retry, cancel and copy. Only the newest load is shown.
class ImageCompressionDebugLogic : public QObject {
  Q_OBJECT
  QML_ELEMENT
  Q_PROPERTY(DevHubPorts* ports READ ports WRITE setPorts NOTIFY changed REQUIRED)
  Q_PROPERTY(Clipboard* clipboard MEMBER m_clipboard NOTIFY changed)
  // "loading", "failed", "empty" or "ready".
  Q_PROPERTY(QString state READ state NOTIFY changed)
  Q_PROPERTY(QString errorText READ errorText NOTIFY changed)
  // {label, value} pairs of the runtime section.
  Q_PROPERTY(QVariantList runtimeLines READ runtimeLines NOTIFY changed)
  Q_PROPERTY(QStringList protectedPaths READ protectedPaths NOTIFY changed)
  Q_PROPERTY(int protectedCount READ protectedCount NOTIFY changed)
  // One map per task, newest first: title, stage, lines ({label, value}), source, output, taskId.
  Q_PROPERTY(QVariantList tasks READ tasks NOTIFY changed)
public:
  explicit ImageCompressionDebugLogic(QObject* parent = nullptr);

  [[nodiscard]] DevHubPorts* ports() const { return m_ports; }
  void setPorts(DevHubPorts* ports);
  [[nodiscard]] QString state() const { return m_state; }
  [[nodiscard]] QString errorText() const { return m_error; }
  [[nodiscard]] QVariantList runtimeLines() const { return m_runtime; }
  [[nodiscard]] QStringList protectedPaths() const { return m_protected.isEmpty() ? QStringList{QStringLiteral("-")} : m_protected; }
  [[nodiscard]] int protectedCount() const { return int(m_protected.size()); }
  [[nodiscard]] QVariantList tasks() const { return m_tasks; }

  // "1.50 MB  -": the size in MB with two decimals (or "-"), two blanks, the digest (or "-").
  static QString fileSummary(const std::optional<qint64>& bytes, const std::optional<QString>& md5);
  // The seven "name=value" lines "复制" puts on the clipboard.
  static QString taskText(const CompressionTaskSnapshot& task);

  Q_INVOKABLE void reload();
  QCoro::Task<void> reloadTask();
  Q_INVOKABLE void pause();
  Q_INVOKABLE void resume();
  Q_INVOKABLE void retry(const QString& taskId);
  Q_INVOKABLE void cancel(const QString& taskId);
  Q_INVOKABLE void copy(const QString& taskId);

Q_SIGNALS:
  void changed();

private:
  void apply(const ImageCompressionDebugInfo& info);
  // Runs the action, then reloads; a failed action reloads nothing and goes to the hooks.
  void act(std::function<QCoro::Task<void>(DevHubPorts&)> action);

  QPointer<DevHubPorts> m_ports;
  QPointer<Clipboard> m_clipboard;
  int m_load = 0;
  QString m_state = QStringLiteral("loading");
  QString m_error;
  QVariantList m_runtime;
  QStringList m_protected;
  QVariantList m_tasks;
  QList<CompressionTaskSnapshot> m_snapshots;
};
