#pragma once

class QCoreApplication;

// Enter and the keypad's Enter press a push or tab button that has the keyboard, as Space does
// (the controls themselves answer Space only). Watches the whole application, once: every page,
// dialog and sheet gets it without a handler of its own. Text inputs, check boxes and switches
// keep Enter for themselves or for the dialog they lie in.
namespace button_enter_keys {
void installOn(QCoreApplication& app);
}
