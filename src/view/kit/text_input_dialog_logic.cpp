/*
 * Takes one text through three gates: not empty, accepted by the validation callback, accepted by
 * the ok callback. confirm() starts the chain, callThen() brings plain results and promises alike
 * to done(errorText, failed), and afterValidation() and afterStore() decide whether to go on.
 * m_validating and then m_busy turn away a second confirm() meanwhile.
 */
#include "view/kit/text_input_dialog_logic.h"


#include <QJSEngine>
#include <QPointer>
#include <QQmlEngine>

using namespace Qt::StringLiterals;

void TextInputDialogLogic::setText(const QString& text) {
  if (text == m_text) return;
  m_text = text;
  Q_EMIT textChanged();
  // Emptying the field keeps the message, so "内容为空" stays until something is typed.
  if (!m_errorText.isEmpty() && !text.isEmpty()) {
    m_errorText.clear();
    Q_EMIT stateChanged();
  }
}

void TextInputDialogLogic::setIsChecked(bool checked) {
  if (checked == m_checked) return;
  m_checked = checked;
  Q_EMIT stateChanged();
}

void TextInputDialogLogic::toggleBox() {
  if (!m_busy) setIsChecked(!m_checked);
}

void TextInputDialogLogic::fail(const QString& what, const QString& error) {
  if (m_telemetry) m_telemetry->error(what, error);
  qWarning("%s: %s", qUtf8Printable(what), qUtf8Printable(error));
}

void TextInputDialogLogic::callThen(const QJSValue& fn, const QJSValueList& args,
                                    std::function<void(QString, bool)> done) {
  // A callback that was not set counts as success without an error text.
  if (!fn.isCallable()) {
    done({}, false);
    return;
  }
  const QJSValue result = QJSValue(fn).call(args);
  if (result.isError()) {
    done(result.toString(), true);
    return;
  }
  const QJSValue then = result.isObject() ? result.property(u"then"_s) : QJSValue();
  if (!then.isCallable()) {
    // Only a string is error text here; null, undefined, true or a number pass as success.
    done(result.isString() ? result.toString() : QString(), false);
    return;
  }
  QJSEngine* engine = qjsEngine(this);
  if (!engine) {
    done(u"no engine for a promise"_s, true);
    return;
  }
  // The promise reports back through the sink's two methods, called once.
  auto* sink = new PromiseSink(this);
  // As a child of this object the sink is deleted with it, so done, which captures `this`, cannot
  // run afterwards.
  sink->done = std::move(done);
  // Keeps the JavaScript garbage collector from deleting the sink while the promise is pending;
  // resolve() or reject() disposes of it.
  QJSEngine::setObjectOwnership(sink, QJSEngine::CppOwnership);
  const QJSValue wrapped = engine->newQObject(sink);
  QJSValue(then).callWithInstance(result, {wrapped.property(u"resolve"_s), wrapped.property(u"reject"_s)});
}

void PromiseSink::resolve(const QJSValue& value) {
  if (!done) return;
  auto fn = std::move(done);
  // A moved-from std::function may still hold its target, so it is emptied by hand; a second
  // resolve() or reject() then returns at once.
  done = nullptr;
  fn(value.isNull() || value.isUndefined() ? QString() : value.toString(), false);
  deleteLater();
}

void PromiseSink::reject(const QJSValue& error) {
  if (!done) return;
  auto fn = std::move(done);
  done = nullptr;
  fn(error.toString(), true);
  deleteLater();
}

void TextInputDialogLogic::confirm() {
  if (m_busy || m_validating) return;
  if (m_text.isEmpty()) {
    m_errorText = qtTrId("内容为空");
    Q_EMIT stateChanged();
    return;
  }
  m_validating = true;
  callThen(m_validation, {QJSValue(m_text)}, [this](QString error, bool failed) { afterValidation(error, failed); });
}

void TextInputDialogLogic::afterValidation(const QString& error, bool failed) {
  m_validating = false;
  if (failed) {
    // No stateChanged here: m_validating is not a property, and the error text has not changed.
    fail(u"text dialog validation failed"_s, error);
    return;
  }
  if (!error.isEmpty()) {
    m_errorText = error;
    Q_EMIT stateChanged();
    return;
  }
  m_busy = true;
  Q_EMIT stateChanged();
  callThen(m_onOk, {QJSValue(m_text), QJSValue(m_checked)}, [this](QString e, bool f) { afterStore(e, f); });
}

void TextInputDialogLogic::afterStore(const QString& error, bool failed) {
  m_busy = false;
  if (failed) {
    // Nothing is lost: the dialog stays open with its input.
    fail(u"text dialog store failed"_s, error);
    Q_EMIT stateChanged();
    return;
  }
  if (!error.isEmpty()) {
    m_errorText = error;
    Q_EMIT stateChanged();
    return;
  }
  Q_EMIT stateChanged();
  Q_EMIT accepted();
}
