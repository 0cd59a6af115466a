#pragma once

#include <QString>

#include <exception>
#include <utility>

class DialogKit;

// What a screen does when a write it asked for failed: the program goes on, the user is told
// in a short error snack bar why nothing was saved ("无法保存：…"), and the failure is logged.
namespace write_failure {

// "无法保存：" with the reason in words (StorageFailure::reasonText).
QString text(const std::exception& error);
// Logs the failure under `where` through the kit's telemetry and shows text(error) on the kit
// (without a kit: a console warning only).
void show(DialogKit* kit, const std::exception& error, const char* where);
void show(DialogKit* kit, std::exception_ptr error, const char* where);

// Runs write(); an exception from it is shown and gives false.
template <typename Fn> bool guarded(DialogKit* kit, const char* where, Fn&& write) {
  try {
    std::forward<Fn>(write)();
    return true;
  } catch (const std::exception& e) {
    show(kit, e, where);
    return false;
  }
}

}  // namespace write_failure
