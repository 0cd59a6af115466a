/*
 * Turns an exception from a failed write into a log entry and a snack bar for the user. The
 * exception_ptr overload of show() only unpacks its error and passes it to the other one, which
 * does the reporting.
 */
#include "view/kit/write_failure.h"

#include "app/i18n/app_translation.h"
#include "data/db/storage_failure.h"
#include "view/kit/dialog_kit.h"

using namespace Qt::StringLiterals;

namespace write_failure {

QString text(const std::exception& error) {
  return AppTranslation::fill(qtTrId("无法保存：%s"), {StorageFailure::reasonText(error)});
}

void show(DialogKit* kit, const std::exception& error, const char* where) {
  const QString what = QString::fromUtf8(error.what());
  const QString place = QString::fromUtf8(where);
  // A kit without telemetry gets the console warning and still shows its snack bar.
  if (Telemetry* telemetry = kit ? kit->telemetry() : nullptr)
    telemetry->error(u"A write failed: "_s + place, what, std::nullopt, false);
  else
    qWarning("a write failed (%s): %s", where, error.what());
  if (kit) kit->showSnackBar(text(error), {{u"snackBarColor"_s, static_cast<int>(SnackBarColor::error)}});
}

void show(DialogKit* kit, std::exception_ptr error, const char* where) {
  try {
    // The pointer must hold an exception: rethrowing a null one is undefined.
    std::rethrow_exception(std::move(error));
  } catch (const std::exception& e) {
    show(kit, e, where);
  } catch (...) {
    const std::runtime_error unknown("an unknown failure");
    show(kit, unknown, where);
  }
}

}  // namespace write_failure
