#pragma once

#include <QCoroTask>
#include <QString>

#include <exception>

// The process hook for errors that escaped a task nobody awaited (the counterpart of
// Qt's message handler for exceptions). Handlers chain: each keeps the one it replaced.
namespace UnhandledTaskError {
// Returns true when the error was handled.
using Handler = bool (*)(std::exception_ptr error, const QString& stackTrace);

[[nodiscard]] Handler handler();
// Installs the handler and returns the one it replaces (nullptr for none).
Handler setHandler(Handler handler);
// Passes the error to the installed handler; false when there is none or it declines.
bool report(std::exception_ptr error, const QString& stackTrace = {});
}  // namespace UnhandledTaskError

// Starts a task without waiting for it; an error that escapes it goes to
// UnhandledTaskError::report instead of vanishing with the task.
void runDetached(QCoro::Task<void> task);
