#pragma once

#include "base/service/telemetry.h"

#include <QtQml/qqmlregistration.h>
#include <QJSValue>
#include <QPointer>
#include <QObject>
#include <QString>

#include <functional>

// Receives the outcome of a JavaScript promise once.
class PromiseSink : public QObject {
  Q_OBJECT
public:
  using QObject::QObject;
  std::function<void(QString, bool)> done;
  Q_INVOKABLE void resolve(const QJSValue& value);
  Q_INVOKABLE void reject(const QJSValue& error);
};

// State of the one-line text dialog: the empty test, the caller's validation, then the
// caller's store while busy; an error text keeps the dialog open with its input.
class TextInputDialogLogic : public QObject {
  Q_OBJECT
  QML_ELEMENT
  Q_PROPERTY(QString text READ text WRITE setText NOTIFY textChanged)
  Q_PROPERTY(QString errorText READ errorText NOTIFY stateChanged)
  Q_PROPERTY(bool isChecked READ isChecked WRITE setIsChecked NOTIFY stateChanged)
  Q_PROPERTY(bool busy READ busy NOTIFY stateChanged)
  // Where a failing callback is reported.
  Q_PROPERTY(Telemetry* telemetry MEMBER m_telemetry NOTIFY stateChanged)
  // (text) → error text or null, or a promise of one.
  Q_PROPERTY(QJSValue validationCallback READ validationCallback WRITE setValidationCallback)
  // (text, isChecked) → error text or null, or a promise of one.
  Q_PROPERTY(QJSValue okCallback READ okCallback WRITE setOkCallback)
public:
  using QObject::QObject;
  [[nodiscard]] QJSValue validationCallback() const { return m_validation; }
  void setValidationCallback(const QJSValue& fn) { m_validation = fn; }
  [[nodiscard]] QJSValue okCallback() const { return m_onOk; }
  void setOkCallback(const QJSValue& fn) { m_onOk = fn; }
  [[nodiscard]] const QString& text() const { return m_text; }
  void setText(const QString& text);
  [[nodiscard]] const QString& errorText() const { return m_errorText; }
  [[nodiscard]] bool isChecked() const { return m_checked; }
  void setIsChecked(bool checked);
  [[nodiscard]] bool busy() const { return m_busy; }
  // The checkbox itself, which is locked while busy (its label is not).
  Q_INVOKABLE void toggleBox();
  Q_INVOKABLE void toggleLabel() { setIsChecked(!m_checked); }
  // "确定" or Enter.
  Q_INVOKABLE void confirm();

Q_SIGNALS:
  void textChanged();
  void stateChanged();
  // The store succeeded: the dialog closes.
  void accepted();

private:
  // Calls fn; a returned promise is followed. done(errorText, failed).
  void callThen(const QJSValue& fn, const QJSValueList& args, std::function<void(QString, bool)> done);
  void afterValidation(const QString& error, bool failed);
  void afterStore(const QString& error, bool failed);
  void fail(const QString& what, const QString& error);

  QPointer<Telemetry> m_telemetry;
  QString m_text;
  QString m_errorText;
  bool m_checked = false;
  bool m_busy = false;
  bool m_validating = false;
  QJSValue m_validation;
  QJSValue m_onOk;
};
