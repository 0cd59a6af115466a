/*
 * Reads the program's version through an asynchronous loader and turns the raw texts into a
 * checked value. load starts callLoader as a detached task and shares a LoadOutcome with it.
 * callLoader fills that object and emits its signal; load then rethrows the stored error or hands
 * the texts to fromPackageInfo.
 */
#include "app/config/installed_app_version.h"

#include "base/task/unhandled_task_error.h"

#include <QCoroSignal>
#include <QObject>

#include <memory>
#include <optional>

using namespace Qt::StringLiterals;

namespace {

// The loader's outcome, kept beyond a time-out so a late answer has somewhere to go.
class LoadOutcome : public QObject {
  Q_OBJECT
public:
  std::optional<InstalledAppVersion::PackageInfo> info;
  std::exception_ptr error;
  bool done = false;
Q_SIGNALS:
  void finished();
};

// Loader and outcome are held by value in the coroutine frame, since a lambda coroutine like
// buildLoader's reads its captures from the loader while it runs, even after load has timed out.
QCoro::Task<void> callLoader(InstalledAppVersion::Loader loader, std::shared_ptr<LoadOutcome> outcome) {
  try {
    auto task = loader();
    outcome->info = co_await std::move(task);
  } catch (...) {
    outcome->error = std::current_exception();
  }
  // Set before the signal: a loader that never suspends finishes before load begins to wait, and
  // only this flag tells load so.
  outcome->done = true;
  Q_EMIT outcome->finished();
}

}  // namespace

InstalledAppVersion InstalledAppVersion::fromPackageInfo(const PackageInfo& info) {
  const QString versionName = info.version.trimmed();
  bool isNumber = false;
  const qint64 buildNumber = info.buildNumber.trimmed().toLongLong(&isNumber, 10);
  if (versionName.isEmpty()) throw FormatError("Installed app version is empty");
  // Text like 12a or an overflowing number clears isNumber; 0 and -3 parse but are refused here.
  if (!isNumber || buildNumber <= 0) {
    throw FormatError(QString(u"Installed app build number is invalid: "_s + info.buildNumber).toStdString());
  }
  return {versionName, buildNumber};
}

QCoro::Task<InstalledAppVersion> InstalledAppVersion::load(Loader loader, std::chrono::milliseconds timeout) {
  auto outcome = std::make_shared<LoadOutcome>();
  runDetached(callLoader(std::move(loader), outcome));
  if (!outcome->done) {
    auto wait = qCoro(outcome.get(), &LoadOutcome::finished, timeout);
    const auto arrived = co_await std::move(wait);
    if (!static_cast<bool>(arrived) && !outcome->done) throw TimeoutError("Installed app version read timed out");
  }
  if (outcome->error) std::rethrow_exception(outcome->error);
  co_return fromPackageInfo(*outcome->info);
}

InstalledAppVersion::Loader InstalledAppVersion::buildLoader(QString version, QString buildNumber) {
  return [version = std::move(version), buildNumber = std::move(buildNumber)]() -> QCoro::Task<PackageInfo> {
    co_return PackageInfo{version, buildNumber};
  };
}

#include "installed_app_version.moc"
