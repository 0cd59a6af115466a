/*
 * Brings up the services a start needs before anyone signs in. Each step is awaited before the
 * next begins, so a throw stops the run at that point. The checks for registered, loaded and
 * running services let a later run pass through the same function without building those again.
 */
#include "app/startup/no_auth_init.h"

#include "app/diagnostics/diagnostic_log_service.h"
#include "app/diagnostics/diagnostic_logger.h"
#include "app/diagnostics/diagnostic_preference_store.h"
#include "base/file/app_file_manager.h"
#include "base/protection/data_protection.h"
#include "base/service/i_kv_data.h"
#include "base/service/i_logger.h"
#include "data/settings/box_kv_data_impl.h"
#include "data/settings/kv_data.h"
#include "data/settings/no_sql_objects.h"
#include "data/settings/no_sql_table_manager.h"
#include "data/settings/preference_file.h"

#include <stdexcept>

using namespace Qt::StringLiterals;

namespace {

// The diagnostic log keeps its on/off switch in the platform preference store.
class PreferenceFileDiagnosticStore : public DiagnosticPreferenceStore {
public:
  [[nodiscard]] std::optional<bool> readBool(const QString& key) const override {
    const QVariant v = PreferenceFile::instance()->value(key);
    // Only a real bool counts: a stored text "true" gives nullopt instead of being converted, so
    // the caller can tell "no usable value" from a stored false.
    if (v.typeId() != QMetaType::Bool) return std::nullopt;
    return v.toBool();
  }
  QCoro::Task<void> writeBool(const QString& key, bool value) override {
    auto file = PreferenceFile::instance();
    auto write = file->setValue(key, value);
    const bool written = co_await std::move(write);
    // Turns the false result into an exception, as a task without a value has no other way to
    // report it.
    if (!written) throw std::runtime_error("the preference file could not be written");
  }
};

}  // namespace

QCoro::Task<void> NoAuthInit::run(Options options) {
  AppFileManager::instance().initPath();

  if (!IKvData::isRegistered()) IKvData::registerInstance(std::make_shared<BoxKvDataImpl>());
  if (!DataProtection::isRegistered()) {
    DataProtection::registerInstance(std::make_shared<DataProtection>(DataProtection::defaultKeySource()));
  }
  // Each task is made in its own statement: GCC 12 can destroy temporaries inside a
  // co_await expression twice.
  auto protection = DataProtection::instance();
  // Asked apart from the registration, so an instance that was registered earlier but not yet
  // loaded still gets its load.
  if (!protection->isLoaded()) {
    auto load = protection->load();
    co_await std::move(load);
  }
  auto kv = IKvData::instance();
  auto initBoxes = kv->init(registerNoSqlAdapters);
  co_await std::move(initBoxes);

  // When the log already runs, the whole block is skipped and diagnosticsBuilt is not called
  // again.
  if (!DiagnosticLogService::isRunning()) {
    auto preferenceStore = std::make_shared<PreferenceFileDiagnosticStore>();
    auto initLog =
        DiagnosticLogService::initialize(options.launchMs, options.versionName, options.buildNumber, preferenceStore);
    auto service = co_await std::move(initLog);
    installDiagnosticLogger(service);
    if (options.diagnosticsBuilt) options.diagnosticsBuilt(service);
  }

  // None of the steps from here on is guarded: a repeated run calls them all again, so skipping
  // finished work is left to them.
  auto& preferences = KVData::instance();
  auto initPreferences = preferences.init();
  co_await std::move(initPreferences);
  auto moveKeys = preferences.moveToNoSql();
  co_await std::move(moveKeys);
  if (options.afterPreferences) {
    auto appSteps = options.afterPreferences();
    co_await std::move(appSteps);
  }
  auto openUploadBox = NoSqlTableManager::initNoUerTable();
  co_await std::move(openUploadBox);
  ILogger::instance()->info(u"no_auth_init finished"_s);
}
