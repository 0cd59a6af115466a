#pragma once

#include "view/services/page_input.h"

#include "app/navigation/navigator.h"
#include "pager/dev/dev_hub_ports.h"

#include <QtQml/qqmlregistration.h>
#include <QCoroTask>
#include <QObject>
#include <QPointer>
#include <QStringList>

// The developer hub (root mode only): entries to the test pages, the two stored switches, the
// API base override for the next start, test errors and logs, and the read-outs of the
// configuration, folders and locales. Stored values are read afresh for every redraw.
class DevPageLogic : public QObject {
  Q_OBJECT
  QML_ELEMENT
  Q_PROPERTY(DevHubPorts* ports READ ports WRITE setPorts NOTIFY changed REQUIRED)
  Q_PROPERTY(Navigator* navigator READ navigator WRITE setNavigator NOTIFY changed)
  Q_PROPERTY(QString buildText READ buildText NOTIFY changed)
  Q_PROPERTY(QString supDebugLabel READ supDebugLabel NOTIFY changed)
  Q_PROPERTY(QString compressionLabel READ compressionLabel NOTIFY changed)
  Q_PROPERTY(QString debugUrl READ debugUrl NOTIFY changed)
  Q_PROPERTY(QString debugUrlLine READ debugUrlLine NOTIFY changed)
  Q_PROPERTY(QStringList configurationLines READ configurationLines NOTIFY changed)
  Q_PROPERTY(QStringList placeLines READ placeLines NOTIFY changed)
  Q_PROPERTY(bool showError READ showError NOTIFY changed)
public:
  explicit DevPageLogic(QObject* parent = nullptr);

  SAVORLARK_PAGE_INPUT_TELLS(DevHubPorts, ports, setPorts, changed)
  SAVORLARK_PAGE_INPUT_TELLS(Navigator, navigator, setNavigator, changed)

  [[nodiscard]] QString buildText() const { return m_buildText; }
  [[nodiscard]] QString supDebugLabel() const;
  [[nodiscard]] QString compressionLabel() const;
  [[nodiscard]] QString debugUrl() const;
  [[nodiscard]] QString debugUrlLine() const;
  // "域名=", "isRelease=".
  [[nodiscard]] QStringList configurationLines() const;
  // Locales and folders.
  [[nodiscard]] QStringList placeLines() const;
  [[nodiscard]] bool showError() const { return m_showError; }

  // "width=… height=… extScaleFactor=…" and the four inset lines.
  Q_INVOKABLE QString screenLine(qreal width, qreal height, qreal textScale) const;
  Q_INVOKABLE QString insetsText(qreal top, qreal bottom, qreal right, qreal left) const;
  // A number as the read-outs write it: always with a fraction ("24.0", "23.5").
  Q_INVOKABLE QString decimal(qreal value) const { return decimalText(value); }
  static QString decimalText(qreal value);

  // After the first frame: the build number and version name.
  Q_INVOKABLE void firstFrame();
  Q_INVOKABLE void toggleSupDebug();
  Q_INVOKABLE void toggleCompression();
  QCoro::Task<void> toggleCompressionTask();
  // The proxy field's every change; preset: the built-in API base; clear: the key goes.
  Q_INVOKABLE void proxyEdited(const QString& text);
  Q_INVOKABLE void presetProxy();
  Q_INVOKABLE void clearProxy();
  // "打开外部网页": four records, verbose to warning.
  Q_INVOKABLE void writeTestLogs();
  Q_INVOKABLE void reportManualError();
  // A test error raised the way an unhandled one is: it escapes a task nobody awaits and
  // goes to the global hooks; nothing unwinds through the QML engine.
  Q_INVOKABLE void raiseTestError(const QString& message);
  Q_INVOKABLE void openInternalPage();
  Q_INVOKABLE void setShowError() {
    if (m_showError) return;
    m_showError = true;
    Q_EMIT changed();
  }
  // A test page by its name ("textField", "snackBar", …); pages still to come show the
  // coming-soon page.
  Q_INVOKABLE void openPage(const QString& name);
  [[nodiscard]] static QUrl pageUrl(const QString& name);

Q_SIGNALS:
  void changed();

private:
  QPointer<DevHubPorts> m_ports;
  QPointer<Navigator> m_navigator;
  QString m_buildText;
  bool m_showError = false;
};
