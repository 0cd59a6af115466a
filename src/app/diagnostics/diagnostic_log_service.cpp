/*
 * Keeps the diagnostic log running from start-up to export, with the file work handed to a store.
 * A call to record() checks the switch, builds a redacted record at once and queues only the
 * append. Switching, clearing, exporting and previewing queue their work on the same chain, so
 * they see the files with all earlier appends done or failed. The registry holds the running
 * instance, which initialize() must put there before instance() can return it.
 */
#include "app/diagnostics/diagnostic_log_service.h"

#include "app/diagnostics/diagnostic_log_redactor.h"
#include "base/file/app_file_manager.h"
#include "base/service/service_registry.h"
#include "base/time/clock.h"

#include <QCryptographicHash>
#include <QSysInfo>

#include <cxxabi.h>

#include <cstdlib>
#include <stdexcept>
#include <typeinfo>

using namespace Qt::StringLiterals;

namespace {

// Falls back to the raw name when demangling fails. The returned buffer comes from malloc, so it
// must go back through std::free, which also accepts the null of a failed call.
QString demangle(const char* name) {
  int status = 0;
  char* readable = abi::__cxa_demangle(name, nullptr, nullptr, &status);
  QString out = QString::fromUtf8(status == 0 && readable ? readable : name);
  std::free(readable);
  return out;
}

}  // namespace

// An exception_ptr can't be inspected directly, so it is rethrown and caught again. typeid on the
// caught reference gives the dynamic type, such as std::runtime_error rather than std::exception.
// Anything not derived from std::exception has no what(), so only its type is reported and the
// text stays empty. A null pointer gives no type and an empty text.
DiagnosticErrorDetail DiagnosticErrorDetail::fromException(const std::exception_ptr& error) {
  if (!error) return {std::nullopt, QString()};
  try {
    std::rethrow_exception(error);
  } catch (const std::exception& e) {
    return {demangle(typeid(e).name()), QString::fromUtf8(e.what())};
  } catch (...) {
    const std::type_info* type = abi::__cxa_current_exception_type();
    return {type ? demangle(type->name()) : u"unknown"_s, QString()};
  }
}

// The sign is dropped first, so seeds 5 and -5 give the same id. The cut comes after the hex
// conversion: 12 characters stand for the first 6 bytes of the hash.
QString DiagnosticLogService::launchIdFor(qint64 launchSeedMs) {
  const QByteArray digits = QByteArray::number(launchSeedMs < 0 ? -launchSeedMs : launchSeedMs);
  return QString::fromLatin1(QCryptographicHash::hash(digits, QCryptographicHash::Sha256).toHex().left(12));
}

DiagnosticLogService::DiagnosticLogService(std::unique_ptr<DiagnosticLogStore> store,
                                           std::shared_ptr<DiagnosticPreferenceStore> preferences, QString appVersion,
                                           qint64 buildNumber, QString launchId, QString operatingSystemVersion)
    : m_store(std::move(store)),
      m_preferences(std::move(preferences)),
      m_appVersion(std::move(appVersion)),
      m_buildNumber(buildNumber),
      m_launchId(std::move(launchId)),
      m_operatingSystemVersion(std::move(operatingSystemVersion)) {}

QCoro::Task<std::shared_ptr<DiagnosticLogService>> DiagnosticLogService::initialize(
    qint64 launchSeedMs, QString appVersion, qint64 buildNumber,
    std::shared_ptr<DiagnosticPreferenceStore> preferences) {
  // Checked before the store is built, so a missing preference store leaves the folder untouched.
  if (!preferences) throw std::logic_error("the preference store is not open");
  auto store = std::make_unique<DiagnosticLogStore>(AppFileManager::instance().supportPath() + u"/diagnostics"_s);
  auto service =
      std::make_shared<DiagnosticLogService>(std::move(store), std::move(preferences), std::move(appVersion),
                                             buildNumber, launchIdFor(launchSeedMs), QSysInfo::prettyProductName());
  auto started = service->initializeStore();
  co_await started;
  // The swap waits until the store has started: if that throws, an instance registered earlier
  // stays in place.
  ServiceRegistry::global().remove<DiagnosticLogService>({}, true);
  ServiceRegistry::global().put<DiagnosticLogService>(service, {}, true);
  co_return service;
}

// The check comes first so that callers get this error, not whatever the registry does for an
// unregistered type.
std::shared_ptr<DiagnosticLogService> DiagnosticLogService::instance() {
  if (!isRunning()) throw std::logic_error("DiagnosticLogService is not ready");
  return ServiceRegistry::global().find<DiagnosticLogService>();
}

bool DiagnosticLogService::isRunning() { return ServiceRegistry::global().isRegistered<DiagnosticLogService>(); }

QCoro::Task<void> DiagnosticLogService::initializeStore() {
  // Read before the first record, because record() tests this flag. A preference that was never
  // stored counts as switched on.
  m_enabled = m_preferences->readBool(QString(kEnabledKey)).value_or(true);
  // Runs directly and not on the chain, where a posted failure would be dropped; here it reaches
  // the caller of initialize().
  m_store->initialize();
  record(DiagnosticLogLevel::info, u"diagnostic_log_initialized enabled="_s + (m_enabled ? u"true"_s : u"false"_s),
         u"startup"_s);
  // The first record is on disk before start-up goes on.
  auto drained = m_chain.drained();
  co_await drained;
}

// Doesn't look at the switch, which lets setEnabled() write its own marker while the flag already
// says off. The time is taken here, so a record carries the moment of the call even when its
// append runs much later.
DiagnosticLogRecord DiagnosticLogService::createRecord(DiagnosticLogLevel level, const QString& message,
                                                       const QString& module,
                                                       const std::optional<DiagnosticErrorDetail>& error,
                                                       const std::optional<QString>& stackTrace) const {
  const auto& redactor = DiagnosticLogRedactor::shared();
  DiagnosticLogRecord record;
  record.timestampUs = Clock::current().nowUs();
  record.level = level;
  record.module = DiagnosticLogRedactor::module(module);
  record.message = redactor.redact(message);
  record.appVersion = m_appVersion;
  record.buildNumber = m_buildNumber;
  record.platform = QString(kPlatform);
  record.launchId = m_launchId;
  if (error) {
    record.errorType = error->type;
    record.error = redactor.redact(error->text);
  }
  if (stackTrace) record.stackTrace = redactor.redact(*stackTrace);
  return record;
}

void DiagnosticLogService::record(DiagnosticLogLevel level, const QString& message, const QString& module,
                                  const std::optional<DiagnosticErrorDetail>& error,
                                  const std::optional<QString>& stackTrace) {
  // The switch counts at the time of the call: records queued before it goes off are still
  // written.
  if (!m_enabled) return;
  try {
    // The captured pointer keeps the service, and with it the store and the chain, alive until the
    // append has run. It needs a service owned by a shared_ptr; otherwise this throws and the
    // record is dropped below.
    auto self = shared_from_this();
    DiagnosticLogRecord line = createRecord(level, message, module, error, stackTrace);
    m_chain.post([self, line = std::move(line)]() -> QCoro::Task<void> {
      // A lost append (disk full, file locked) is dropped; the chain goes on.
      self->m_store->append(line);
      // The append is already done at this point; the empty coroutine only supplies the task that
      // a chain job must return.
      return []() -> QCoro::Task<void> { co_return; }();
    });
  } catch (...) {
    // Logging never throws to its callers.
  }
}

// The flag changes at once, while the marker and the preference wait their turn on the chain.
// Going off, new records stop immediately and the "disabled" marker follows those already queued.
// Going on, new records queue behind this operation, so the "enabled" marker precedes them.
// Setting the current value again does nothing.
QCoro::Task<void> DiagnosticLogService::setEnabled(bool value) {
  if (value == m_enabled) co_return;
  const bool old = m_enabled;
  m_enabled = value;
  auto self = shared_from_this();
  std::function<QCoro::Task<void>()> operation = [self, old, value]() -> QCoro::Task<void> {
    // Equal values have returned above, so old is the opposite of value and just one of the two
    // markers applies. The off marker goes before the preference write, the on marker after it.
    if (old) {
      self->m_store->append(self->createRecord(DiagnosticLogLevel::info, u"diagnostic_log_disabled"_s, u"settings"_s));
    }
    const QString key = kEnabledKey;
    auto write = self->m_preferences->writeBool(key, value);
    co_await write;
    if (value) {
      self->m_store->append(self->createRecord(DiagnosticLogLevel::info, u"diagnostic_log_enabled"_s, u"settings"_s));
    }
  };
  std::exception_ptr failure;
  try {
    auto task = m_chain.run<void>(std::move(operation));
    co_await task;
  } catch (...) {
    // A failure in any step of the operation puts the old flag back before the caller gets the
    // exception.
    m_enabled = old;
    failure = std::current_exception();
  }
  if (failure) std::rethrow_exception(failure);
}

// The switch is sampled at the call, not when the operation runs. The marker must follow the
// deletion, or it would be deleted with the rest.
QCoro::Task<void> DiagnosticLogService::clear() {
  const bool enabled = m_enabled;
  auto self = shared_from_this();
  std::function<QCoro::Task<void>()> operation = [self, enabled]() -> QCoro::Task<void> {
    self->m_store->clear();
    if (enabled) {
      self->m_store->append(self->createRecord(DiagnosticLogLevel::info, u"diagnostic_log_cleared"_s, u"settings"_s));
    }
    co_return;
  };
  auto task = m_chain.run<void>(std::move(operation));
  co_await task;
}

// Marker and bundle share one operation, so no other queued work can fall between them. If the
// marker can't be appended, the export fails with that error and no bundle is made.
QCoro::Task<QString> DiagnosticLogService::exportBundle() {
  const bool enabled = m_enabled;
  auto self = shared_from_this();
  std::function<QCoro::Task<QString>()> operation = [self, enabled]() -> QCoro::Task<QString> {
    if (enabled) {
      self->m_store->append(
          self->createRecord(DiagnosticLogLevel::info, u"diagnostic_bundle_exported"_s, u"diagnostics"_s));
    }
    co_return self->exporter().exportBundle();
  };
  auto task = m_chain.run<QString>(std::move(operation));
  co_return co_await task;
}

// Writes no marker, so looking at a preview doesn't change the log. It still goes through the
// chain, to avoid reading while another operation changes the files.
QCoro::Task<DiagnosticBundlePreview> DiagnosticLogService::previewBundle() {
  auto self = shared_from_this();
  std::function<QCoro::Task<DiagnosticBundlePreview>()> operation = [self]() -> QCoro::Task<DiagnosticBundlePreview> {
    co_return self->exporter().preview();
  };
  auto task = m_chain.run<DiagnosticBundlePreview>(std::move(operation));
  co_return co_await task;
}

// Built anew for each export or preview from the same version fields that createRecord() uses, so
// bundle and records agree. The operating system version goes only here, not into the single
// records.
DiagnosticBundleExporter DiagnosticLogService::exporter() const {
  DiagnosticBundleExporter::Settings settings;
  settings.appVersion = m_appVersion;
  settings.buildNumber = m_buildNumber;
  settings.platform = QString(kPlatform);
  settings.operatingSystemVersion = m_operatingSystemVersion;
  settings.createTempFile = [](const QString& name, const QString& suffix) {
    return AppFileManager::instance().createTempFile(name, suffix);
  };
  return DiagnosticBundleExporter(*m_store, settings);
}
