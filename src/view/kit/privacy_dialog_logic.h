#pragma once

#include "base/service/telemetry.h"
#include "base/time/timekeeper.h"
#include "base/util/links.h"
#include "data/settings/base_kv_data_data.h"

#include <QtQml/qqmlregistration.h>
#include <QObject>
#include <QPointer>
#include <QString>

// State of the privacy agreement dialog: storing the agreement time, and the visible error
// when the store fails so the user can try again.
class PrivacyDialogLogic : public QObject {
  Q_OBJECT
  QML_ELEMENT
  // Where the agreement is kept (the BaseKvData service): whether one was given before, the
  // policy's update time, and the new agreement.
  Q_PROPERTY(BaseKvDataData* store READ store WRITE setStore NOTIFY stateChanged REQUIRED)
  Q_PROPERTY(bool isUpdate READ isUpdate NOTIFY stateChanged)
  Q_PROPERTY(bool saving READ saving NOTIFY stateChanged)
  Q_PROPERTY(QString errorText READ errorText NOTIFY stateChanged)
  // The policy update time the start page knows (Unix ms); the store's unless given.
  Q_PROPERTY(qint64 updatePrivacyTime READ updatePrivacyTime WRITE setUpdatePrivacyTime NOTIFY stateChanged)
  // Where the terms open, the agreement's time is read and a failed store is reported.
  Q_PROPERTY(Links* links MEMBER m_links NOTIFY inputsChanged)
  Q_PROPERTY(Timekeeper* clock MEMBER m_clock NOTIFY inputsChanged)
  Q_PROPERTY(Telemetry* telemetry MEMBER m_telemetry NOTIFY inputsChanged)
public:
  using QObject::QObject;
  [[nodiscard]] BaseKvDataData* store() const { return m_store; }
  // Reads what the store holds; an unreadable store counts as a first agreement.
  void setStore(BaseKvDataData* store);
  [[nodiscard]] bool isUpdate() const { return m_isUpdate; }
  [[nodiscard]] bool saving() const { return m_saving; }
  [[nodiscard]] const QString& errorText() const { return m_errorText; }
  [[nodiscard]] qint64 updatePrivacyTime() const { return m_updatePrivacyTime; }
  void setUpdatePrivacyTime(qint64 time);
  // The time stored on agreeing: now, but always after the policy time, so a clock behind
  // it cannot bring the dialog back at every start.
  static qint64 agreementTime(qint64 nowMs, qint64 updatePrivacyTime);
  // Stores the agreement; without a store it fails as a failed store does.
  Q_INVOKABLE void agree();
  // The user terms and the privacy policy of the release settings, in the system browser;
  // false when the address is missing or refused. The dialog stays open.
  Q_INVOKABLE bool openUserTerms() const;
  Q_INVOKABLE bool openPrivacyPolicy() const;
  // The end of the store: empty failure means stored.
  Q_INVOKABLE void finish(const QString& failure);

Q_SIGNALS:
  void stateChanged();
  void inputsChanged();
  void agreed();

private:
  QPointer<BaseKvDataData> m_store;
  QPointer<Links> m_links;
  QPointer<Timekeeper> m_clock;
  QPointer<Telemetry> m_telemetry;
  bool m_isUpdate = false;
  bool m_saving = false;
  QString m_errorText;
  qint64 m_updatePrivacyTime = 0;
  bool m_updateTimeGiven = false;
};
