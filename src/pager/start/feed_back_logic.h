#pragma once

#include "app/shell/main_shell_ports.h"
#include "base/service/telemetry.h"
#include "app/session/sharing.h"
#include "base/util/clipboard.h"
#include "base/util/links.h"
#include "pager/my/info_ports.h"
#include "view/kit/dialog_kit.h"

#include <QtQml/qqmlregistration.h>
#include <QCoroTask>
#include <QObject>
#include <QPointer>
#include <QString>

// "反馈建议": the support e-mail (open in the mail program, copy), the support WeChat id for
// an interface that puts WeChat first, and, after a failed start, the start-up error report
// to copy or to send as a file. Works before a logger exists.
class FeedBackLogic : public QObject {
  Q_OBJECT
  QML_ELEMENT
  // The temporary folder and the share step.
  Q_PROPERTY(MainShellPorts* ports MEMBER m_ports NOTIFY changed REQUIRED)
  // The support contacts, the mail program, the clipboard and the error log.
  Q_PROPERTY(InfoPorts* info MEMBER m_info NOTIFY changed)
  // Where the support mail opens.
  Q_PROPERTY(Links* links MEMBER m_links NOTIFY changed)
  Q_PROPERTY(Clipboard* clipboard MEMBER m_clipboard NOTIFY changed)
  Q_PROPERTY(Sharing* sharing MEMBER m_sharing NOTIFY changed)
  Q_PROPERTY(DialogKit* dialogs MEMBER m_dialogs NOTIFY changed)
  // Where a failed share of the report is noted.
  Q_PROPERTY(Telemetry* telemetry MEMBER m_telemetry NOTIFY changed)
  Q_PROPERTY(QString reportFileName MEMBER m_fileName NOTIFY changed)
  Q_PROPERTY(QString reportText MEMBER m_text NOTIFY changed)
  Q_PROPERTY(bool hasReport READ hasReport NOTIFY changed)
  Q_PROPERTY(QString supportEmail READ supportEmail NOTIFY changed)
  Q_PROPERTY(QString weChatId READ weChatId NOTIFY changed)
  Q_PROPERTY(bool showWeChat READ showWeChat NOTIFY changed)
public:
  using QObject::QObject;
  FeedBackLogic(MainShellPorts* ports, QString fileName, QString text, QObject* parent = nullptr)
      : QObject(parent), m_ports(ports), m_fileName(std::move(fileName)), m_text(std::move(text)) {}

  [[nodiscard]] bool hasReport() const { return !m_text.isEmpty(); }
  [[nodiscard]] QString supportEmail() const { return m_info ? m_info->supportEmail() : QString(); }
  [[nodiscard]] QString weChatId() const { return m_info ? m_info->supportWeChatId() : QString(); }
  [[nodiscard]] bool showWeChat() const { return m_info && m_info->isFirstWechatLogin(); }
  // "「厨语手帖1.2.3」反馈建议"
  [[nodiscard]] QString mailSubject() const;

  Q_INVOKABLE void copyEmail();
  Q_INVOKABLE void copyWeChat();
  Q_INVOKABLE void openMail();
  Q_INVOKABLE void copyError();
  Q_INVOKABLE void sendErrorFile();
  QCoro::Task<void> sendErrorFileTask();
  // Writes the report under its own name in the private temporary folder.
  [[nodiscard]] QString writeReportFile() const;

Q_SIGNALS:
  void changed();

private:
  void copy(const QString& text);
  void showSnack(const QString& text, bool isError);

  QPointer<MainShellPorts> m_ports;
  QPointer<InfoPorts> m_info;
  QPointer<Links> m_links;
  QPointer<Clipboard> m_clipboard;
  QPointer<Sharing> m_sharing;
  QPointer<DialogKit> m_dialogs;
  QPointer<Telemetry> m_telemetry;
  QString m_fileName;
  QString m_text;
};
