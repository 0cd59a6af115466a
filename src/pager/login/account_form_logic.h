/*
 * Holds the texts and errors of an account form and tells QML of their changes. A typed text goes
 * through setField(), which clears only the error paired with that field; derived forms set errors
 * with fail() and the flag with setBusy(). The code button's text and enabled state are read
 * straight from the countdown, whose changes are passed on as formChanged.
 */
#pragma once

#include "pager/login/account_rules.h"

#include <QtQml/qqmlregistration.h>
#include <QObject>

#include <memory>

// The form both account forms share: account, code and password with an error under each
// (typing clears it), the code button's countdown and the busy flag.
class AccountFormLogic : public QObject {
  Q_OBJECT
  QML_ANONYMOUS
  Q_PROPERTY(QString accountText READ accountText WRITE setAccountText NOTIFY formChanged)
  Q_PROPERTY(QString codeText READ codeText WRITE setCodeText NOTIFY formChanged)
  Q_PROPERTY(QString passwordText READ passwordText WRITE setPasswordText NOTIFY formChanged)
  Q_PROPERTY(QString accountError READ accountError NOTIFY formChanged)
  Q_PROPERTY(QString codeError READ codeError NOTIFY formChanged)
  Q_PROPERTY(QString passwordError READ passwordError NOTIFY formChanged)
  Q_PROPERTY(QString codeButtonText READ codeButtonText NOTIFY formChanged)
  Q_PROPERTY(bool codeButtonEnabled READ codeButtonEnabled NOTIFY formChanged)
  Q_PROPERTY(bool busy READ busy NOTIFY formChanged)

public:
  explicit AccountFormLogic(std::unique_ptr<PeriodicTimer> timer, QObject* parent = nullptr);

  [[nodiscard]] QString accountText() const { return m_accountText; }
  [[nodiscard]] QString codeText() const { return m_codeText; }
  [[nodiscard]] QString passwordText() const { return m_passwordText; }
  void setAccountText(const QString& text) { setField(m_accountText, m_accountError, text); }
  void setCodeText(const QString& text) { setField(m_codeText, m_codeError, text); }
  void setPasswordText(const QString& text) { setField(m_passwordText, m_passwordError, text); }
  [[nodiscard]] QString accountError() const { return m_accountError; }
  [[nodiscard]] QString codeError() const { return m_codeError; }
  [[nodiscard]] QString passwordError() const { return m_passwordError; }
  [[nodiscard]] QString codeButtonText() const { return m_countdown->text(); }
  [[nodiscard]] bool codeButtonEnabled() const { return m_countdown->enabled(); }
  [[nodiscard]] bool busy() const { return m_busy; }

Q_SIGNALS:
  // Serves all the properties, so one emission makes QML read every bound one again.
  void formChanged();

protected:
  // Shows the error under its field; returns false for the check that set it.
  bool fail(QString& field, const QString& text);
  // Only sets the flag: the setters and fail() don't look at it, so holding back a second call
  // while busy is up to the caller.
  void setBusy(bool busy);

  // Made with this object as its Qt parent, which deletes it.
  CodeCountdown* m_countdown = nullptr;
  QString m_accountText;
  QString m_codeText;
  QString m_passwordText;
  QString m_accountError;
  QString m_codeError;
  QString m_passwordError;
  bool m_busy = false;

private:
  // The field and the error must be of one pair. A text equal to the stored one leaves its error
  // standing.
  void setField(QString& field, QString& error, const QString& text);
};
