#pragma once

#include "app/shell/main_shell_ports.h"
#include "app/session/sharing.h"
#include "base/util/links.h"

#include <QtQml/qqmlregistration.h>
#include <QCoroTask>
#include <QObject>
#include <QPointer>
#include <QString>

class LoadingWork;

// The loading page's state: runs the page's work once, however often the page is rebuilt.
class LoadingLogic : public QObject {
  Q_OBJECT
  QML_ELEMENT
  Q_PROPERTY(QObject* work READ work WRITE setWork NOTIFY workChanged)
  Q_PROPERTY(bool isStarted READ isStarted NOTIFY workChanged)
public:
  using QObject::QObject;
  [[nodiscard]] QObject* work() const;
  void setWork(QObject* work);
  [[nodiscard]] bool isStarted() const { return m_isStarted; }
  // Starts the work unless it was started; a failure is logged, the page stays.
  Q_INVOKABLE void start();

Q_SIGNALS:
  void workChanged();

private:
  QPointer<LoadingWork> m_work;
  bool m_isStarted = false;
};

// The error page's state: the error and its stack trace, and "发送" (the diagnostic bundle,
// or a redacted error file when the diagnostic log is stopped, handed to the share step).
class ErrorPageLogic : public QObject {
  Q_OBJECT
  QML_ELEMENT
  // The temporary folder, the diagnostic log and the share step.
  Q_PROPERTY(MainShellPorts* ports MEMBER m_ports NOTIFY inputChanged REQUIRED)
  // Where the error file or the log bundle is shared.
  Q_PROPERTY(Sharing* sharing MEMBER m_sharing NOTIFY inputChanged REQUIRED)
  Q_PROPERTY(QString errorText MEMBER m_errorText NOTIFY inputChanged)
  Q_PROPERTY(QString stackTrace MEMBER m_stackTrace NOTIFY inputChanged)
public:
  using QObject::QObject;
  ErrorPageLogic(MainShellPorts* ports, QString errorText, QString stackTrace, QObject* parent = nullptr)
      : QObject(parent), m_ports(ports), m_errorText(std::move(errorText)), m_stackTrace(std::move(stackTrace)) {}
  Q_INVOKABLE void send();
  // The file "发送" shares.
  QCoro::Task<QString> errorFile() const;
  // "错误信息: " + error + "\n堆栈跟踪:\n" + stack, both redacted, in "error_log.txt".
  QString createRedactedErrorFile() const;

Q_SIGNALS:
  void inputChanged();
  void sent(const QString& path);
  void failed(const QString& message);

private:
  QCoro::Task<void> sendTask();
  MainShellPorts* m_ports = nullptr;
  QPointer<Sharing> m_sharing;
  QString m_errorText;
  QString m_stackTrace;
};

// The forced-update wall's state: the stored notice, read once when the page is made.
class ForceUpdateLogic : public QObject {
  Q_OBJECT
  QML_ELEMENT
  // The settings holding the notice, and the browser.
  Q_PROPERTY(MainShellPorts* ports READ ports WRITE setPorts NOTIFY changed REQUIRED)
  Q_PROPERTY(Links* links MEMBER m_links NOTIFY changed)
  Q_PROPERTY(QString title READ title NOTIFY changed)
  Q_PROPERTY(QString subTitle READ subTitle NOTIFY changed)
  Q_PROPERTY(QString buttonText READ buttonText NOTIFY changed)
public:
  explicit ForceUpdateLogic(QObject* parent = nullptr);
  explicit ForceUpdateLogic(MainShellPorts* ports, QObject* parent = nullptr);
  [[nodiscard]] MainShellPorts* ports() const { return m_ports; }
  // Takes the ports and reads the stored notice.
  void setPorts(MainShellPorts* ports);
  [[nodiscard]] const QString& title() const { return m_title; }
  [[nodiscard]] const QString& subTitle() const { return m_subTitle; }
  [[nodiscard]] const QString& buttonText() const { return m_buttonText; }
  // Opens the notice's address in the system browser (nothing useful when it has none).
  Q_INVOKABLE bool openUpdate() const;

Q_SIGNALS:
  void changed();

private:
  MainShellPorts* m_ports = nullptr;
  QPointer<Links> m_links;
  QString m_title, m_subTitle, m_buttonText, m_netUrl;
};
