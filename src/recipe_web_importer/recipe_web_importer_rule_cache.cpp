/*
 * Keeps a downloaded rule package on disk and decides from a manifest whether to fetch, keep,
 * disable or refuse it. An update compares the manifest with the stored state, downloads the
 * package, checks its size, digest and version, writes it to a generation folder of its own and
 * then points state.json at it, keeping the earlier state as state.json.bak. Loading goes from the
 * state file to the generation it names, which is checked again, with the backup as second choice.
 * A flag and the updateFinished signal make updates run one after another, and the last outcome
 * stays in memory for loadCacheInfo.
 */
#include "recipe_web_importer/recipe_web_importer_rule_cache.h"

#include "base/file/app_file_manager.h"
#include "base/service/i_config.h"
#include "base/service/i_logger.h"
#include "base/time/clock.h"
#include "recipe_web_importer/recipe_import_error.h"
#include "recipe_web_importer/rule_json.h"

#include <QCoroSignal>
#include <QCryptographicHash>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QNetworkAccessManager>
#include <QNetworkReply>
#include <QRegularExpression>
#include <QStringDecoder>

#include <unistd.h>

using namespace Qt::StringLiterals;
using RuleJson::intValue;
using RuleJson::isInteger;
using RuleJson::member;
using Status = RecipeWebImporterRuleUpdateStatus;

namespace {

const QString kState = u"state.json"_s;
const QString kBackup = u"state.json.bak"_s;

// A file-system step that failed.
class RuleCacheFileError : public std::runtime_error {
public:
  explicit RuleCacheFileError(const QString& message) : std::runtime_error(message.toStdString()) {}
};

// Logging must not change an outcome: updateFromManifest logs inside its try block, where a
// throwing logger would turn a finished update into a failed one.
void logInfo(const QString& text) {
  try {
    ILogger::ifRegistered([&](ILogger& l) { l.info(text); });
  } catch (...) {
  }
}

void logError(const QString& text, const QString& error) {
  try {
    ILogger::ifRegistered([&](ILogger& l) { l.error(text, error); });
  } catch (...) {
  }
}

QString nowIso() {
  return QDateTime::fromMSecsSinceEpoch(Clock::current().nowMs(), Qt::UTC).toString(Qt::ISODateWithMs);
}

QDateTime nowTime() { return QDateTime::fromMSecsSinceEpoch(Clock::current().nowMs(), Qt::UTC); }

QString sha256Hex(const QByteArray& bytes) {
  return QString::fromLatin1(QCryptographicHash::hash(bytes, QCryptographicHash::Sha256).toHex());
}

// Lower case matters because digests are compared as plain text with sha256Hex, whose toHex gives
// lower-case digits; update lower-cases the manifest's value first.
bool isSha(const QString& s) {
  static const QRegularExpression re(u"^[0-9a-f]{64}$"_s);
  return re.match(s).hasMatch();
}

// Gives names such as rules_7_ followed by the 64 digits of the digest. The form must keep
// matching genRe in RecipeRemoteRuleState::fromJson, or a state written with it is refused when
// read back.
QString generationName(qint64 version, const QString& digest) {
  return u"rules_"_s + QString::number(version) + u"_"_s + digest;
}

QString generationsDir(const QString& folder) { return folder + u"/generations"_s; }

QString generationRulesFile(const QString& folder, const QString& generation) {
  return generationsDir(folder) + u"/"_s + generation + u"/rules.json"_s;
}

// Writes the bytes and flushes them to the disk before the file is used.
void writeFlushed(const QString& path, const QByteArray& bytes) {
  QFile f(path);
  if (!f.open(QIODevice::WriteOnly | QIODevice::Truncate)) throw RuleCacheFileError(u"cannot write "_s + path);
  // A short write counts as a failure. The flush hands Qt's buffer to the system first, since the
  // fsync below can reach just what the system already has.
  if (f.write(bytes) != bytes.size() || !f.flush()) throw RuleCacheFileError(u"cannot write "_s + path);
  ::fsync(f.handle());
  f.close();
}

void replaceFile(const QString& source, const QString& target) {
  // QFile::rename does not overwrite, so the old target has to go first. While state.json is
  // missing between the two steps, its readers turn to the backup, which activateState has written
  // by then.
  if (QFileInfo::exists(target) && !QFile::remove(target)) throw RuleCacheFileError(u"cannot replace "_s + target);
  if (!QFile::rename(source, target)) throw RuleCacheFileError(u"cannot rename "_s + source);
}

void removeTree(const QString& path) {
  QFileInfo info(path);
  if (info.isSymLink()) {
    QFile::remove(path);
    return;
  }
  if (info.isDir()) QDir(path).removeRecursively();
}

// Makes the new state the active one and the previous one the backup: with manifest version 4
// stored and 5 activated, state.json.bak ends up with 4 and state.json with 5. The backup is
// completed before state.json is touched, and both go through a .tmp file so that a half-written
// text does not get the real name.
void activateState(const QString& folder, const RecipeRemoteRuleState& state) {
  QDir().mkpath(folder);
  const QString statePath = folder + u"/"_s + kState;
  const QString backupPath = folder + u"/"_s + kBackup;
  if (QFileInfo::exists(statePath)) {
    QFile current(statePath);
    if (!current.open(QIODevice::ReadOnly)) throw RuleCacheFileError(u"cannot read "_s + statePath);
    writeFlushed(backupPath + u".tmp"_s, current.readAll());
    replaceFile(backupPath + u".tmp"_s, backupPath);
  }
  writeFlushed(statePath + u".tmp"_s, state.toJsonText());
  replaceFile(statePath + u".tmp"_s, statePath);
}

// Removes these names straight in the cache folder. A generation's own rules.json lies two folders
// deeper and is not touched.
void invalidateLegacyCache(const QString& folder) {
  for (const QString& name : {u"rules.json"_s, u"meta.json"_s, u"rules.json.tmp"_s, u"meta.json.tmp"_s}) {
    const QString path = folder + u"/"_s + name;
    if (QFileInfo(path).isFile()) QFile::remove(path);
  }
}

RecipeRemoteRuleState enabledState(bool fallback, const QString& generation, qint64 manifestVersion,
                                   qint64 rulesVersion, const QString& sha, qint64 size, const QString& url) {
  RecipeRemoteRuleState s;
  s.manifestVersion = manifestVersion;
  s.enabled = true;
  s.generation = generation;
  s.rulesVersion = rulesVersion;
  s.sha256 = sha;
  s.size = size;
  s.url = url;
  s.updatedAt = nowIso();
  s.fallbackToBuiltinRules = fallback;
  return s;
}

// The rules version, digest, size and url are carried over so that the rollback checks in update
// still work when rules are enabled again: after version 7 was disabled, version 6 is still
// refused. The generation is left out because fromJson refuses a disabled state that names one.
RecipeRemoteRuleState disabledState(bool fallback, qint64 manifestVersion,
                                    const std::optional<RecipeRemoteRuleState>& previous) {
  RecipeRemoteRuleState s;
  s.manifestVersion = manifestVersion;
  s.enabled = false;
  if (previous) {
    s.rulesVersion = previous->rulesVersion;
    s.sha256 = previous->sha256;
    s.size = previous->size;
    s.url = previous->url;
  }
  s.updatedAt = nowIso();
  s.fallbackToBuiltinRules = fallback;
  return s;
}

bool sameManifest(const RecipeRemoteRuleState& s, bool fallback, qint64 version, const QString& sha,
                  const std::optional<qint64>& size, const QString& url) {
  return s.enabled && s.rulesVersion == version && s.sha256 == sha && (!size || s.size == size) && s.url == url &&
         s.fallbackToBuiltinRules == fallback;
}

RecipeWebImporterRuleUpdateResult result(Status status, const QString& message, std::optional<QString> error = {}) {
  return {status, message, nowTime(), std::move(error)};
}

}  // namespace

QString recipeRuleUpdateStatusName(RecipeWebImporterRuleUpdateStatus status) {
  switch (status) {
  case Status::updated: return u"updated"_s;
  case Status::upToDate: return u"upToDate"_s;
  case Status::disabled: return u"disabled"_s;
  case Status::rejected: return u"rejected"_s;
  case Status::incompatibleBuild: return u"incompatibleBuild"_s;
  case Status::failed: return u"failed"_s;
  }
  return {};
}

QString RecipeWebImporterRuleCacheInfo::shortSha256() const {
  if (!sha256) return u"-"_s;
  return sha256->size() <= 12 ? *sha256 : sha256->left(12);
}

// ---- state ---------------------------------------------------------------------------------

QByteArray RecipeRemoteRuleState::toJsonText() const {
  OrderedJson o = OrderedJson::object();
  o["schemaVersion"] = 1;
  o["manifestVersion"] = manifestVersion;
  o["enabled"] = enabled;
  if (generation) o["generation"] = generation->toStdString();
  if (rulesVersion) o["rulesVersion"] = *rulesVersion;
  if (sha256) o["sha256"] = sha256->toStdString();
  if (size) o["size"] = *size;
  if (url) o["url"] = url->toStdString();
  o["updatedAt"] = updatedAt.toStdString();
  o["fallbackToBuiltinRules"] = fallbackToBuiltinRules;
  return QByteArray::fromStdString(o.dump());
}

// The first group of fields is required in either state. An enabled state must have the remaining
// ones too; a disabled state may lack them, but what is there must be valid, and a generation is
// refused.
RecipeRemoteRuleState RecipeRemoteRuleState::fromJson(const OrderedJson& value) {
  const OrderedJson* schema = member(value, "schemaVersion");
  if (!isInteger(schema) || intValue(*schema) != 1)
    throw RecipeImportFormatError(u"unsupported recipe rule cache state"_s);
  const OrderedJson* mv = member(value, "manifestVersion");
  const OrderedJson* en = member(value, "enabled");
  const OrderedJson* fb = member(value, "fallbackToBuiltinRules");
  const OrderedJson* at = member(value, "updatedAt");
  if (!isInteger(mv) || intValue(*mv) < 1 || !en || !en->is_boolean() || !fb || !fb->is_boolean() || !at ||
      !at->is_string() || at->get<std::string>().empty())
    throw RecipeImportFormatError(u"invalid recipe rule cache state"_s);
  RecipeRemoteRuleState s;
  s.manifestVersion = intValue(*mv);
  s.enabled = en->get<bool>();
  s.fallbackToBuiltinRules = fb->get<bool>();
  s.updatedAt = RuleJson::text(*at);
  const OrderedJson* gen = member(value, "generation");
  const OrderedJson* rv = member(value, "rulesVersion");
  const OrderedJson* sha = member(value, "sha256");
  const OrderedJson* size = member(value, "size");
  const OrderedJson* url = member(value, "url");
  const bool rvOk = isInteger(rv) && intValue(*rv) >= 1;
  const bool shaOk = sha && sha->is_string() && isSha(RuleJson::text(*sha));
  const bool sizeOk = isInteger(size) && intValue(*size) >= 1;
  const bool urlOk = url && url->is_string() && !url->get<std::string>().empty();
  // The name becomes part of a path in generationRulesFile. The pattern admits no slash and no
  // dot, so it stays a single folder name.
  static const QRegularExpression genRe(u"^rules_[0-9]+_[0-9a-f]{64}$"_s);
  if (s.enabled) {
    if (!gen || !gen->is_string() || !genRe.match(RuleJson::text(*gen)).hasMatch() || !rvOk || !shaOk || !sizeOk ||
        !urlOk)
      throw RecipeImportFormatError(u"invalid enabled recipe rule cache state"_s);
  } else {
    if (gen || (rv && !rvOk) || (sha && !shaOk) || (size && !sizeOk) || (url && !urlOk))
      throw RecipeImportFormatError(u"invalid disabled recipe rule cache state"_s);
  }
  if (gen) s.generation = RuleJson::text(*gen);
  if (rv) s.rulesVersion = intValue(*rv);
  if (sha) s.sha256 = RuleJson::text(*sha);
  if (size) s.size = intValue(*size);
  if (url) s.url = RuleJson::text(*url);
  return s;
}

// ---- cache ---------------------------------------------------------------------------------

RecipeWebImporterRuleCache::RecipeWebImporterRuleCache(Settings settings, QObject* parent)
    : QObject(parent), m_settings(std::move(settings)) {}

RecipeWebImporterRuleCache::Settings RecipeWebImporterRuleCache::defaultSettings(QNetworkAccessManager* network) {
  Settings s;
  s.directory = [] { return AppFileManager::instance().recipeWebImporterPath(); };
  s.downloader = networkDownloader(network);
  // Without a registered config the build number is 0, so a manifest with a positive
  // minAppBuildNumber ends as incompatibleBuild.
  s.appBuildNumber = []() -> qint64 { return IConfig::isRegistered() ? IConfig::instance()->buildNumber() : 0; };
  return s;
}

// A missing file and a broken one both give none, which sends the callers on to the backup or to
// no remote rules. A file that cannot be opened or parsed is also logged.
std::optional<RecipeRemoteRuleState> RecipeWebImporterRuleCache::readStateFile(const QString& path) const {
  if (!QFileInfo::exists(path)) return std::nullopt;
  try {
    QFile f(path);
    if (!f.open(QIODevice::ReadOnly)) throw RuleCacheFileError(u"cannot read "_s + path);
    const OrderedJson value = Json::parse(f.readAll());
    if (!value.is_object()) return std::nullopt;
    return RecipeRemoteRuleState::fromJson(value);
  } catch (...) {
    logError(u"recipe web importer state read failed: "_s + path, RuleJson::errorText(std::current_exception()));
    return std::nullopt;
  }
}

// Checks the generation on disk against the state again on each load, so a file changed or cut
// short later is not used. A failed check gives none and does not throw, which lets
// loadActiveSnapshot try the backup.
std::optional<RecipeWebImporterRuleCache::Snapshot> RecipeWebImporterRuleCache::validateState(
    const QString& folder, const RecipeRemoteRuleState& state) const {
  if (!state.enabled || !state.generation) return std::nullopt;
  try {
    const QString file = generationRulesFile(folder, *state.generation);
    if (!QFileInfo(file).isFile()) return std::nullopt;
    QFile f(file);
    if (!f.open(QIODevice::ReadOnly)) throw RuleCacheFileError(u"cannot read "_s + file);
    const QByteArray bytes = f.readAll();
    if (bytes.size() != state.size.value_or(-1) || sha256Hex(bytes) != state.sha256.value_or(QString()))
      return std::nullopt;
    QStringDecoder utf8(QStringDecoder::Utf8, QStringDecoder::Flag::Stateless);
    (void)utf8.decode(bytes);
    if (utf8.hasError()) throw RecipeImportFormatError(u"rules file is not UTF-8"_s);
    RecipeRemoteRulePackage package = RecipeRemoteRulePackage::fromText(bytes);
    if (package.version != state.rulesVersion.value_or(-1)) return std::nullopt;
    return Snapshot{state, std::move(package), bytes};
  } catch (...) {
    logError(u"recipe web importer generation validation failed"_s, RuleJson::errorText(std::current_exception()));
    return std::nullopt;
  }
}

std::optional<RecipeWebImporterRuleCache::Snapshot> RecipeWebImporterRuleCache::loadActiveSnapshot(
    const QString& folder) const {
  if (const auto current = readStateFile(folder + u"/"_s + kState)) {
    // A disabled state ends the search here. Going on to the backup could bring back rules that
    // were switched off.
    if (!current->enabled) return std::nullopt;
    if (auto snap = validateState(folder, *current)) return snap;
  }
  const auto backup = readStateFile(folder + u"/"_s + kBackup);
  if (backup && backup->enabled) {
    if (auto snap = validateState(folder, *backup)) {
      const QString statePath = folder + u"/"_s + kState;
      // Puts the recovered state back in place so that later reads find it directly. If state.json
      // names a damaged version 8 and the backup an intact version 7, state.json names 7 from here
      // on.
      writeFlushed(statePath + u".restore.tmp"_s, backup->toJsonText());
      replaceFile(statePath + u".restore.tmp"_s, statePath);
      logInfo(u"recipe web importer recovered generation "_s + backup->generation.value_or(QString()));
      return snap;
    }
  }
  return std::nullopt;
}

// Gives the package its final folder name after a copy read back from disk has passed the digest
// and version checks. A folder that already holds the same valid package is reused.
void RecipeWebImporterRuleCache::writeGeneration(const QString& folder, const QByteArray& bytes, const QString& digest,
                                                 qint64 version, const QString& name) const {
  const QString gens = generationsDir(folder);
  if (!QDir().mkpath(gens)) throw RuleCacheFileError(u"cannot create "_s + gens);
  const QString finalDir = gens + u"/"_s + name;
  if (QFileInfo::exists(finalDir)) {
    // A throwaway state that is not saved: validateState uses its generation, version, digest and
    // size, while manifest version 1 and the url are fillers it does not look at.
    const RecipeRemoteRuleState probe =
        enabledState(true, name, 1, version, digest, bytes.size(), u"generation://existing"_s);
    if (validateState(folder, probe)) return;
    removeTree(finalDir);
  }
  // The leading dot keeps the name from matching genRe, so no accepted state can name a staging
  // folder. It lies beside the final folder, so the rename is a move inside one parent.
  const QString staging = gens + u"/."_s + name + u".staging."_s + QString::number(Clock::current().nowUs());
  try {
    if (!QDir().mkpath(staging)) throw RuleCacheFileError(u"cannot create "_s + staging);
    const QString file = staging + u"/rules.json"_s;
    writeFlushed(file, bytes);
    QFile f(file);
    if (!f.open(QIODevice::ReadOnly)) throw RuleCacheFileError(u"cannot read "_s + file);
    const QByteArray back = f.readAll();
    f.close();
    if (sha256Hex(back) != digest) throw RuleCacheFileError(u"staged rules SHA256 mismatch"_s);
    if (RecipeRemoteRulePackage::fromText(back).version != version)
      throw RecipeImportFormatError(u"staged rules version mismatch"_s);
    if (!QDir().rename(staging, finalDir)) throw RuleCacheFileError(u"cannot rename "_s + staging);
  } catch (...) {
    removeTree(staging);
    throw;
  }
}

namespace {

// Must run after activateState, on states read again from disk. After an update from 7 to 8 the
// state names 8 and the backup 7, so both stay and 6 goes.
void cleanupGenerations(const QString& folder, const std::optional<RecipeRemoteRuleState>& current,
                        const std::optional<RecipeRemoteRuleState>& backup) {
  QStringList keep;
  if (current && current->generation) keep.append(*current->generation);
  if (backup && backup->generation) keep.append(*backup->generation);
  QDir gens(generationsDir(folder));
  if (!gens.exists()) return;
  // Hidden is needed to list staging folders, whose names begin with a dot, so that those left by
  // an interrupted write are removed as well.
  for (const QFileInfo& entry : gens.entryInfoList(QDir::Dirs | QDir::NoDotAndDotDot | QDir::Hidden | QDir::System)) {
    if (entry.isSymLink() || keep.contains(entry.fileName())) continue;
    removeTree(entry.absoluteFilePath());
  }
}

}  // namespace

QCoro::Task<RecipeWebImporterRuleUpdateResult> RecipeWebImporterRuleCache::updateFromManifest(
    std::optional<RecipeWebImporterConfig> manifest) {
  // One update at a time: two interleaved updates could each remove the generation the other
  // just activated.
  while (m_updating) {
    // The wait sits in a loop because one signal can wake several waiters: the first to go on sets
    // the flag again, and the rest have to wait for the next signal.
    auto wait = qCoro(this, &RecipeWebImporterRuleCache::updateFinished);
    co_await std::move(wait);
  }
  m_updating = true;
  RecipeWebImporterRuleUpdateResult out;
  try {
    auto task = update(std::move(manifest));
    out = co_await std::move(task);
    m_last = out;
    logInfo(u"recipe web importer rule update "_s + recipeRuleUpdateStatusName(out.status) + u": "_s + out.message);
  } catch (...) {
    // Errors thrown in update become a failed result here, so the flag is cleared on this path
    // too; otherwise later updates would wait for good.
    const QString error = RuleJson::errorText(std::current_exception());
    out = result(Status::failed, u"remote rule update failed"_s, error);
    m_last = out;
    logError(out.message, error);
  }
  // The flag is cleared before the signal, since a woken waiter tests it when it resumes.
  m_updating = false;
  Q_EMIT updateFinished();
  co_return out;
}

// Records a failure from before an update could start. No file is touched, and the stack trace
// goes to the log but not into the stored result.
void RecipeWebImporterRuleCache::recordManifestFetchFailure(const QString& error, const QString& stackTrace) {
  m_last = result(Status::failed, u"no state config fetch or parse failed"_s, error);
  logError(m_last->message, stackTrace.isEmpty() ? error : error + u"\n"_s + stackTrace);
}

QCoro::Task<RecipeWebImporterRuleUpdateResult> RecipeWebImporterRuleCache::update(
    std::optional<RecipeWebImporterConfig> manifest) {
  if (!manifest) co_return result(Status::rejected, u"recipe web importer manifest is missing"_s);
  if (!manifest->manifestVersion || *manifest->manifestVersion < 1)
    co_return result(Status::rejected, u"manifestVersion must be a positive integer"_s);
  const qint64 manifestVersion = *manifest->manifestVersion;
  if (!m_settings.directory) throw RuleCacheFileError(u"no cache folder"_s);
  const QString folder = m_settings.directory();
  if (!QDir().mkpath(folder)) throw RuleCacheFileError(u"cannot create "_s + folder);
  invalidateLegacyCache(folder);
  std::optional<RecipeRemoteRuleState> state = readStateFile(folder + u"/"_s + kState);
  // The backup stands in for an unreadable state so that the version checks below still have
  // something to compare with: with manifest version 5 stored, 4 is refused.
  if (!state) state = readStateFile(folder + u"/"_s + kBackup);
  if (state && manifestVersion < state->manifestVersion)
    co_return result(Status::rejected, u"manifest version rollback is not allowed: "_s +
                                           QString::number(manifestVersion) + u" < "_s +
                                           QString::number(state->manifestVersion));
  const bool fallback = manifest->options && manifest->options->fallbackToBuiltinRules
                            ? *manifest->options->fallbackToBuiltinRules
                            : true;
  const QString backupPath = folder + u"/"_s + kBackup;

  if (!manifest->enabled.value_or(false)) {
    if (state && state->manifestVersion == manifestVersion && state->enabled)
      co_return result(Status::rejected, u"same manifest version cannot change enabled state"_s);
    if (!state || state->manifestVersion != manifestVersion) {
      // The disabled state is saved before the files go, so an interruption leaves unused folders
      // and not a state that names missing rules. The backup goes too, because activateState has
      // just copied the previous state into it, and an enabled one would be used if state.json
      // were lost.
      activateState(folder, disabledState(fallback, manifestVersion, state));
      removeTree(generationsDir(folder));
      if (QFileInfo::exists(backupPath)) QFile::remove(backupPath);
      co_return result(Status::disabled, u"remote rules disabled; builtin rules are active"_s);
    }
    if (fallback != state->fallbackToBuiltinRules)
      co_return result(Status::rejected, u"same manifest version cannot change disabled configuration"_s);
    // Repeats the clean-up, which finishes a disable that was interrupted after its state was
    // saved.
    removeTree(generationsDir(folder));
    if (QFileInfo::exists(backupPath)) QFile::remove(backupPath);
    co_return result(Status::disabled, u"remote rules are already disabled"_s);
  }

  const qint64 build = m_settings.appBuildNumber ? m_settings.appBuildNumber() : 0;
  // Equal builds pass: a minimum of 120 accepts build 120 and stops 119. The stored state stays as
  // it is, so rules already cached remain available.
  if (manifest->minAppBuildNumber && *manifest->minAppBuildNumber > build)
    co_return result(Status::incompatibleBuild, u"app build "_s + QString::number(build) + u" is lower than "_s +
                                                    QString::number(*manifest->minAppBuildNumber));
  const RecipeWebImporterRulesConfig rules = manifest->rules.value_or(RecipeWebImporterRulesConfig{});
  const std::optional<qint64> version = rules.version;
  const QString url = rules.url.value_or(QString()).trimmed();
  const QString sha = rules.sha256.value_or(QString()).trimmed().toLower();
  const std::optional<qint64> size = rules.size;
  if (!version || *version < 1) co_return result(Status::rejected, u"rules.version must be a positive integer"_s);
  if (url.isEmpty()) co_return result(Status::rejected, u"rules.url is required"_s);
  if (!isSha(sha)) co_return result(Status::rejected, u"rules.sha256 must be a lowercase SHA256 value"_s);
  if (size && *size < 1) co_return result(Status::rejected, u"rules.size must be positive when provided"_s);
  // A package is used only when both its size and digest are known in advance.
  if (!size) co_return result(Status::rejected, u"rules.size is required"_s);
  const QUrl address(url, QUrl::StrictMode);
  // Rules change what the importer fetches: they are taken over https only.
  if (!address.isValid() || address.scheme().toLower() != u"https"_s || address.host().isEmpty())
    co_return result(Status::rejected, u"rules.url is invalid"_s);
  // These limits hold for a disabled state too, as it keeps its rules version and digest. New
  // content needs a higher version: with 7 stored, 7 with another digest is refused, while 8 goes
  // on.
  if (state && state->rulesVersion) {
    if (*version < *state->rulesVersion)
      co_return result(Status::rejected, u"rules version rollback is not allowed: "_s + QString::number(*version) +
                                             u" < "_s + QString::number(*state->rulesVersion));
    if (*version == *state->rulesVersion && state->sha256 != sha)
      co_return result(Status::rejected, u"same rules version cannot use a different SHA256"_s);
    if (state->enabled && state->manifestVersion == manifestVersion &&
        !sameManifest(*state, fallback, *version, sha, size, url))
      co_return result(Status::rejected, u"same manifest version cannot change remote rule configuration"_s);
  }
  if (const auto snapshot = loadActiveSnapshot(folder);
      snapshot && snapshot->state.rulesVersion == version && snapshot->state.sha256 == sha) {
    if (snapshot->state.manifestVersion == manifestVersion &&
        sameManifest(snapshot->state, fallback, *version, sha, size, url))
      co_return result(Status::upToDate, u"remote rule generation is valid and up to date"_s);
    // The package on disk is already the wanted one, so the state alone is rewritten and nothing
    // is downloaded. This is the path for a higher manifest version that changes just the url or
    // the fallback setting.
    RecipeRemoteRuleState next = snapshot->state;
    next.fallbackToBuiltinRules = fallback;
    next.manifestVersion = manifestVersion;
    next.size = snapshot->bytes.size();
    next.updatedAt = nowIso();
    next.url = url;
    activateState(folder, next);
    cleanupGenerations(folder, readStateFile(folder + u"/"_s + kState), readStateFile(backupPath));
    co_return result(Status::updated, u"remote rule manifest options updated"_s);
  }
  qint64 timeout = manifest->options ? manifest->options->downloadTimeoutSeconds.value_or(10) : 10;
  if (timeout <= 0) timeout = 10;
  if (!m_settings.downloader) throw RuleCacheFileError(u"no downloader"_s);
  auto download = m_settings.downloader(address, std::chrono::seconds(timeout));
  const RecipeRuleDownloadResponse response = co_await std::move(download);
  // No new package or state has been written since the download began, so a failed status or a
  // mismatch below leaves the active rules in place.
  if (response.statusCode < 200 || response.statusCode > 299)
    throw std::runtime_error(
        QString(u"remote rules download failed: "_s + QString::number(response.statusCode) + u" "_s + url)
            .toStdString());
  const QByteArray& bytes = response.bodyBytes;
  if (bytes.size() != *size)
    throw RecipeImportFormatError(u"remote rules size mismatch: "_s + QString::number(bytes.size()) + u" != "_s +
                                  QString::number(*size));
  const QString digest = sha256Hex(bytes);
  if (digest != sha) throw RecipeImportFormatError(u"remote rules SHA256 mismatch: "_s + digest + u" != "_s + sha);
  QStringDecoder utf8(QStringDecoder::Utf8, QStringDecoder::Flag::Stateless);
  (void)utf8.decode(bytes);
  if (utf8.hasError()) throw RecipeImportFormatError(u"remote rules are not UTF-8"_s);
  const RecipeRemoteRulePackage package = RecipeRemoteRulePackage::fromText(bytes);
  if (package.version != *version)
    throw RecipeImportFormatError(u"remote rules version mismatch: "_s + QString::number(package.version) + u" != "_s +
                                  QString::number(*version));
  const QString name = generationName(*version, digest);
  // The order matters: the generation must be complete before a state names it, and older ones can
  // go after the state has moved on. A stop after the first step leaves an extra folder and the
  // old state.
  writeGeneration(folder, bytes, digest, *version, name);
  activateState(folder, enabledState(fallback, name, manifestVersion, *version, digest, bytes.size(), url));
  cleanupGenerations(folder, readStateFile(folder + u"/"_s + kState), readStateFile(backupPath));
  co_return result(Status::updated, u"remote rules updated to "_s + QString::number(*version));
}

QCoro::Task<std::optional<RecipeWebImporterCachedRules>> RecipeWebImporterRuleCache::loadCachedRules() {
  try {
    if (!m_settings.directory) co_return std::nullopt;
    const QString folder = m_settings.directory();
    invalidateLegacyCache(folder);
    auto snapshot = loadActiveSnapshot(folder);
    if (!snapshot) co_return std::nullopt;
    co_return RecipeWebImporterCachedRules{snapshot->state.fallbackToBuiltinRules, snapshot->package.urlRules,
                                           snapshot->package.recipeRules};
  } catch (...) {
    logError(u"recipe web importer cached rules load failed"_s, RuleJson::errorText(std::current_exception()));
  }
  co_return std::nullopt;
}

QCoro::Task<RecipeWebImporterRuleCacheInfo> RecipeWebImporterRuleCache::loadCacheInfo() {
  RecipeWebImporterRuleCacheInfo info;
  if (m_last) {
    info.lastUpdateStatus = m_last->status;
    info.lastUpdateMessage = m_last->message;
    info.lastUpdateTime = m_last->time;
  }
  const std::optional<QString> lastError = m_last ? m_last->error : std::nullopt;
  try {
    if (!m_settings.directory) throw RuleCacheFileError(u"no cache folder"_s);
    const QString folder = m_settings.directory();
    invalidateLegacyCache(folder);
    const auto snapshot = loadActiveSnapshot(folder);
    // Without a usable snapshot the bare state is still read, so a disabled or damaged cache can
    // show its versions. enabled can then be true while the source is builtin, which is the case
    // marked as invalid below.
    const std::optional<RecipeRemoteRuleState> state =
        snapshot ? std::optional(snapshot->state) : readStateFile(folder + u"/"_s + kState);
    info.source = snapshot ? RecipeWebImporterRuleSource::remote : RecipeWebImporterRuleSource::builtin;
    info.enabled = snapshot ? true : (state && state->enabled);
    if (state) {
      info.manifestVersion = state->manifestVersion;
      info.rulesVersion = state->rulesVersion;
      info.sha256 = state->sha256;
      info.size = state->size;
      info.url = state->url;
      info.updatedAt = state->updatedAt;
      info.fallbackToBuiltinRules = state->fallbackToBuiltinRules;
    }
    info.error = lastError;
    if (!snapshot && !info.error && state && state->enabled) info.error = u"cached generation is invalid"_s;
  } catch (...) {
    const QString error = RuleJson::errorText(std::current_exception());
    logError(u"recipe web importer cache info load failed"_s, error);
    info.source = RecipeWebImporterRuleSource::builtin;
    info.enabled = false;
    info.fallbackToBuiltinRules = true;
    info.manifestVersion.reset();
    info.rulesVersion.reset();
    info.sha256.reset();
    info.size.reset();
    info.url.reset();
    info.updatedAt.reset();
    info.error = lastError ? lastError : std::optional<QString>(error);
  }
  co_return info;
}

std::function<QCoro::Task<RecipeRuleDownloadResponse>(QUrl, std::chrono::seconds)>
RecipeWebImporterRuleCache::networkDownloader(QNetworkAccessManager* network) {
  // The returned function holds network as a plain pointer and does not own it, so network must
  // outlive the downloads.
  return [network](QUrl address, std::chrono::seconds timeout) -> QCoro::Task<RecipeRuleDownloadResponse> {
    QNetworkRequest request(address);
    // Redirects are followed, but not from https to http, which keeps to the https rule that
    // update applies to the first address.
    request.setAttribute(QNetworkRequest::RedirectPolicyAttribute, QNetworkRequest::NoLessSafeRedirectPolicy);
    // Limits the time without any data arriving, not the length of the whole download.
    request.setTransferTimeout(static_cast<int>(std::chrono::milliseconds(timeout).count()));
    // deleteLater is used because the coroutine can resume from inside the reply's finished
    // signal, where the reply must not be deleted directly.
    std::unique_ptr<QNetworkReply, void (*)(QNetworkReply*)> reply(network->get(request),
                                                                   [](QNetworkReply* r) { r->deleteLater(); });
    // A reply that has already finished will not send the signal again, and waiting for it would
    // not end.
    if (!reply->isFinished()) {
      auto wait = qCoro(reply.get(), &QNetworkReply::finished);
      co_await std::move(wait);
    }
    // Qt ends a transfer that ran into its timeout as a cancelled operation, so both codes count
    // as a timeout.
    if (reply->error() == QNetworkReply::OperationCanceledError || reply->error() == QNetworkReply::TimeoutError)
      throw RecipeTimeoutError(u"remote rules download timed out"_s);
    const QVariant status = reply->attribute(QNetworkRequest::HttpStatusCodeAttribute);
    // No status means that no HTTP answer came. An answer such as 404 has a status and is
    // returned, so update makes the decision on it.
    if (!status.isValid()) throw std::runtime_error(reply->errorString().toStdString());
    co_return RecipeRuleDownloadResponse{status.toInt(), reply->readAll()};
  };
}

#include "moc_recipe_web_importer_rule_cache.cpp"
