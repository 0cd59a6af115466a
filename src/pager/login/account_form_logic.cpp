/*
 * Emits formChanged when a text, an error, the busy flag or the countdown changes; setField() and
 * setBusy() stay silent for a value already held.
 */
#include "pager/login/account_form_logic.h"

// A null timer gives the real one-second timer; a given one takes its place.
AccountFormLogic::AccountFormLogic(std::unique_ptr<PeriodicTimer> timer, QObject* parent)
    : QObject(parent), m_countdown(new CodeCountdown(timer ? std::move(timer) : makeSecondTimer(), this)) {
  connect(m_countdown, &CodeCountdown::changed, this, &AccountFormLogic::formChanged);
}

void AccountFormLogic::setField(QString& field, QString& error, const QString& text) {
  if (text == field) return;
  field = text;
  error.clear();
  Q_EMIT formChanged();
}

bool AccountFormLogic::fail(QString& field, const QString& text) {
  field = text;
  Q_EMIT formChanged();
  return false;
}

void AccountFormLogic::setBusy(bool busy) {
  if (m_busy == busy) return;
  m_busy = busy;
  Q_EMIT formChanged();
}
