#pragma once

#include "view/services/page_input.h"

#include "app/session/sharing.h"
#include "base/service/telemetry.h"
#include "pager/my/info_ports.h"
#include "view/kit/dialog_kit.h"

#include <QtQml/qqmlregistration.h>
#include <QCoroTask>
#include <QObject>
#include <QPointer>

#include <functional>
#include <optional>

// "本地诊断日志": switches the diagnostic log, previews and exports its bundle through the
// share step, and deletes it; one action at a time (busy disables the three controls).
class DiagnosticLogLogic : public QObject {
  Q_OBJECT
  QML_ELEMENT
  Q_PROPERTY(InfoPorts* info READ info WRITE setInfo NOTIFY stateChanged REQUIRED)
  Q_PROPERTY(DialogKit* dialogs MEMBER m_dialogs NOTIFY stateChanged REQUIRED)
  // Where the bundle is shared and a failed share reported.
  Q_PROPERTY(Sharing* sharing MEMBER m_sharing NOTIFY stateChanged REQUIRED)
  Q_PROPERTY(Telemetry* telemetry MEMBER m_telemetry NOTIFY stateChanged)
  // False when the log was never started: the page stays empty.
  Q_PROPERTY(bool present READ present NOTIFY stateChanged)
  Q_PROPERTY(bool logEnabled READ logEnabled NOTIFY stateChanged)
  Q_PROPERTY(bool busy READ busy NOTIFY stateChanged)
public:
  // The preview dialog's answer: true export, false cancel, none closed otherwise.
  using Confirm = std::function<QCoro::Task<std::optional<bool>>(QString title, QString text)>;

  using QObject::QObject;
  DiagnosticLogLogic(InfoPorts* info, DialogKit* dialogs, QObject* parent = nullptr);

  SAVORLARK_PAGE_INPUT_TELLS(InfoPorts, info, setInfo, stateChanged)
  [[nodiscard]] bool present() const { return diagnostics() != nullptr; }
  [[nodiscard]] bool logEnabled() const { return diagnostics() && diagnostics()->isEnabled(); }
  [[nodiscard]] bool busy() const { return m_busy; }
  // Tests answer the preview dialog themselves.
  void setConfirm(Confirm confirm) { m_confirm = std::move(confirm); }

  // "512 B" below 1024 bytes, else KiB with one decimal ("1.5 KiB", "2048.0 KiB").
  static QString formatBytes(qint64 bytes);

  Q_INVOKABLE void switchLog(bool value);
  Q_INVOKABLE void exportBundle();
  Q_INVOKABLE void clearLog();
  QCoro::Task<void> switchTask(bool value);
  QCoro::Task<void> exportTask();
  QCoro::Task<void> clearTask();

Q_SIGNALS:
  void stateChanged();

private:
  [[nodiscard]] DiagnosticLogPorts* diagnostics() const { return m_info ? m_info->diagnostics() : nullptr; }
  void setBusy(bool busy);
  QCoro::Task<std::optional<bool>> askExport(QString title, QString text);

  QPointer<InfoPorts> m_info;
  QPointer<Sharing> m_sharing;
  QPointer<Telemetry> m_telemetry;
  QPointer<DialogKit> m_dialogs;
  Confirm m_confirm;
  bool m_busy = false;
};
