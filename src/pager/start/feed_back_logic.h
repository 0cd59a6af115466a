#pragma once

#include "app/shell/main_shell_ports.h"

#include <QtQml/qqmlregistration.h>
#include <QCoroTask>
#include <QObject>
#include <QString>

// The feedback page as it stands until the account screens exist: the start-up error report
// with "复制错误" (to the clipboard) and "发送错误文件" (the report as a file, saved as a copy).
class FeedBackLogic : public QObject {
  Q_OBJECT
  QML_ELEMENT
  // The temporary folder, the screen's clipboard and snack bars, and the share step.
  Q_PROPERTY(MainShellPorts* ports MEMBER m_ports NOTIFY changed REQUIRED)
  Q_PROPERTY(QString reportFileName MEMBER m_fileName NOTIFY changed)
  Q_PROPERTY(QString reportText MEMBER m_text NOTIFY changed)
public:
  using QObject::QObject;
  FeedBackLogic(MainShellPorts* ports, QString fileName, QString text, QObject* parent = nullptr)
      : QObject(parent), m_ports(ports), m_fileName(std::move(fileName)), m_text(std::move(text)) {}
  Q_INVOKABLE void copyError();
  Q_INVOKABLE void sendErrorFile();
  // Writes the report under its own name in the private temporary folder.
  [[nodiscard]] QString writeReportFile() const;

Q_SIGNALS:
  void changed();

private:
  MainShellPorts* m_ports = nullptr;
  QString m_fileName;
  QString m_text;
};
