#pragma once

#include "view/services/page_input.h"

#include "pager/dev/dev_hub_ports.h"

#include <QtQml/qqmlregistration.h>
#include <QCoroTask>
#include <QObject>
#include <QPointer>
#include <QStringList>

#include <stdexcept>

// The error the validation tests raise; its text names the test case.
class CrashReportValidationError : public std::runtime_error {
public:
  explicit CrashReportValidationError(const QString& testCase)
      : std::runtime_error(text(testCase).toStdString()), m_testCase(testCase) {}
  static QString text(const QString& testCase) {
    return QStringLiteral("ValidationException(testCase=") + testCase + QLatin1Char(')');
  }
  [[nodiscard]] const QString& testCase() const { return m_testCase; }

private:
  QString m_testCase;
};

// The crash-report validation page: whether crash monitoring runs and how it is set up, and
// test events of five kinds, each tagged with its test case. Only the two sent events make
// the page busy; a result that arrives after the page is gone is dropped with it.
class CrashReportValidationLogic : public QObject {
  Q_OBJECT
  QML_ELEMENT
  Q_PROPERTY(DevHubPorts* ports READ ports WRITE setPorts NOTIFY changed REQUIRED)
  Q_PROPERTY(QString statusLine READ statusLine NOTIFY changed)
  Q_PROPERTY(QStringList configurationLines READ configurationLines NOTIFY changed)
  Q_PROPERTY(bool busy READ busy NOTIFY changed)
  Q_PROPERTY(bool canReport READ canReport NOTIFY changed)
  Q_PROPERTY(bool canCrash READ canCrash NOTIFY changed)
  Q_PROPERTY(QString result READ result NOTIFY changed)
public:
  static constexpr QLatin1String kHandledCase{"handled-exception"};
  static constexpr QLatin1String kFrameworkCase{"framework-error"};
  static constexpr QLatin1String kAsyncCase{"unhandled-async-error"};

  explicit CrashReportValidationLogic(QObject* parent = nullptr);

  SAVORLARK_PAGE_INPUT_TELLS(DevHubPorts, ports, setPorts, changed)
  [[nodiscard]] QString statusLine() const;
  [[nodiscard]] QStringList configurationLines() const;
  [[nodiscard]] bool busy() const { return m_busy; }
  [[nodiscard]] bool canReport() const;
  // Only a client with a native part can crash on request; ours has none.
  [[nodiscard]] bool canCrash() const;
  [[nodiscard]] QString result() const { return m_result; }

  Q_INVOKABLE void sendMessage();
  Q_INVOKABLE void sendHandledException();
  Q_INVOKABLE void raiseFrameworkError();
  Q_INVOKABLE void raiseAsyncError();
  QCoro::Task<void> capture(QString testCase, std::function<QCoro::Task<std::optional<QString>>(DevHubPorts&)> send);

Q_SIGNALS:
  void changed();

private:
  void setResult(const QString& text);

  QPointer<DevHubPorts> m_ports;
  bool m_busy = false;
  QString m_result;
};
