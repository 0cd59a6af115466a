#include "app/startup/no_auth_init.h"

#include "app/diagnostics/diagnostic_log_service.h"
#include "app/diagnostics/diagnostic_logger.h"
#include "app/diagnostics/diagnostic_preference_store.h"
#include "base/file/app_file_manager.h"
#include "base/protection/data_protection.h"
#include "base/service/i_kv_data.h"
#include "base/service/i_logger.h"
#include "data/nosql/box_kv_data_impl.h"
#include "data/nosql/no_sql_objects.h"
#include "data/nosql/no_sql_table_manager.h"
#include "data/sp/kv_data.h"
#include "data/sp/preference_file.h"

#include <cstdio>
#include <stdexcept>

using namespace Qt::StringLiterals;

namespace {

// The diagnostic log keeps its on/off switch in the platform preference store.
class PreferenceFileDiagnosticStore : public DiagnosticPreferenceStore {
public:
  [[nodiscard]] std::optional<bool> readBool(const QString& key) const override {
    const QVariant v = PreferenceFile::instance()->value(key);
    if (v.typeId() != QMetaType::Bool) return std::nullopt;
    return v.toBool();
  }
  QCoro::Task<void> writeBool(const QString& key, bool value) override {
    auto file = PreferenceFile::instance();
    const bool written = co_await file->setValue(key, value);
    if (!written) throw std::runtime_error("the preference file could not be written");
  }
};

}  // namespace

void NoAuthInit::reportEvent(const QString& event) {
  std::fprintf(stderr, "[savorlark.startup] %s\n", qPrintable(event));
}

QCoro::Task<void> NoAuthInit::run(Options options) {
  reportEvent(u"no_auth_init started"_s);
  AppFileManager::instance().initPath();

  if (!IKvData::isRegistered()) IKvData::registerInstance(std::make_shared<BoxKvDataImpl>());
  if (!DataProtection::isRegistered()) {
    DataProtection::registerInstance(std::make_shared<DataProtection>(DataProtection::defaultKeySource()));
  }
  auto protection = DataProtection::instance();
  if (!protection->isLoaded()) co_await protection->load();
  auto kv = IKvData::instance();
  co_await kv->init(registerNoSqlAdapters);

  if (!DiagnosticLogService::isRunning()) {
    auto service = co_await DiagnosticLogService::initialize(options.launchMs, options.versionName, options.buildNumber,
                                                             std::make_shared<PreferenceFileDiagnosticStore>());
    installDiagnosticLogger(service);
  }

  auto& preferences = KVData::instance();
  co_await preferences.init();
  co_await preferences.moveToNoSql();
  co_await NoSqlTableManager::initNoUerTable();
  ILogger::instance()->info(u"no_auth_init finished"_s);
  reportEvent(u"no_auth_init finished"_s);
}
