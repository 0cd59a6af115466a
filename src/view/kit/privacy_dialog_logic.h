#pragma once

#include <QtQml/qqmlregistration.h>
#include <QObject>
#include <QString>

// State of the privacy agreement dialog: storing the agreement time, and the visible error
// when the store fails so the user can try again.
class PrivacyDialogLogic : public QObject {
  Q_OBJECT
  QML_ELEMENT
  Q_PROPERTY(bool isUpdate READ isUpdate CONSTANT)
  Q_PROPERTY(bool saving READ saving NOTIFY stateChanged)
  Q_PROPERTY(QString errorText READ errorText NOTIFY stateChanged)
  // The policy update time the start page knows (Unix ms).
  Q_PROPERTY(qint64 updatePrivacyTime MEMBER m_updatePrivacyTime)
public:
  explicit PrivacyDialogLogic(QObject* parent = nullptr);
  [[nodiscard]] bool isUpdate() const { return m_isUpdate; }
  [[nodiscard]] bool saving() const { return m_saving; }
  [[nodiscard]] const QString& errorText() const { return m_errorText; }
  // The time stored on agreeing: now, but always after the policy time, so a clock behind
  // it cannot bring the dialog back at every start.
  static qint64 agreementTime(qint64 nowMs, qint64 updatePrivacyTime);
  Q_INVOKABLE void agree();
  // The user terms and the privacy policy of the release settings, in the system browser;
  // false when the address is missing or refused. The dialog stays open.
  Q_INVOKABLE bool openUserTerms() const;
  Q_INVOKABLE bool openPrivacyPolicy() const;
  // The end of the store: empty failure means stored.
  Q_INVOKABLE void finish(const QString& failure);

Q_SIGNALS:
  void stateChanged();
  void agreed();

private:
  bool m_isUpdate = false;
  bool m_saving = false;
  QString m_errorText;
  qint64 m_updatePrivacyTime = 0;
};
