#pragma once

#include "data/info/recipe_web_importer_config.h"
#include "recipe_web_importer/recipe_import_cancellation.h"
#include "recipe_web_importer/recipe_remote_rule_package.h"
#include "recipe_web_importer/recipe_web_importer_runtime.h"

#include <QByteArray>
#include <QCoroTask>
#include <QDateTime>
#include <QString>

#include <chrono>
#include <functional>
#include <optional>

class QNetworkAccessManager;

enum class RecipeWebImporterRuleUpdateStatus { updated, upToDate, disabled, rejected, incompatibleBuild, failed };
QString recipeRuleUpdateStatusName(RecipeWebImporterRuleUpdateStatus status);

struct RecipeWebImporterRuleUpdateResult {
  RecipeWebImporterRuleUpdateStatus status = RecipeWebImporterRuleUpdateStatus::failed;
  QString message;
  QDateTime time;
  std::optional<QString> error;
};

struct RecipeRuleDownloadResponse {
  int statusCode = 0;
  QByteArray bodyBytes;
};

// The cache report for the developer page.
struct RecipeWebImporterRuleCacheInfo {
  RecipeWebImporterRuleSource source = RecipeWebImporterRuleSource::builtin;
  bool enabled = false;
  std::optional<qint64> manifestVersion;
  std::optional<qint64> rulesVersion;
  std::optional<QString> sha256;
  std::optional<qint64> size;
  std::optional<QString> url;
  std::optional<QString> updatedAt;
  bool fallbackToBuiltinRules = true;
  std::optional<RecipeWebImporterRuleUpdateStatus> lastUpdateStatus;
  std::optional<QString> lastUpdateMessage;
  std::optional<QDateTime> lastUpdateTime;
  std::optional<QString> error;

  [[nodiscard]] QString shortSha256() const;
};

// The state of the cache folder's "state.json"; see the cache for its rules.
struct RecipeRemoteRuleState {
  qint64 manifestVersion = 1;
  bool enabled = false;
  std::optional<QString> generation;
  std::optional<qint64> rulesVersion;
  std::optional<QString> sha256;
  std::optional<qint64> size;
  std::optional<QString> url;
  QString updatedAt;
  bool fallbackToBuiltinRules = true;

  [[nodiscard]] QByteArray toJsonText() const;
  // RecipeImportFormatError for an invalid state.
  static RecipeRemoteRuleState fromJson(const OrderedJson& value);
};

// Downloaded rule packages, verified and kept in generations with a state file and its backup.
// Updates run one at a time; loads verify the active generation each time.
class RecipeWebImporterRuleCache : public QObject {
  Q_OBJECT
public:
  struct Settings {
    // The cache folder ("recipe_web_importer" in the support folder); not created by it.
    std::function<QString()> directory;
    std::function<QCoro::Task<RecipeRuleDownloadResponse>(QUrl address, std::chrono::seconds timeout)> downloader;
    std::function<qint64()> appBuildNumber;
  };

  explicit RecipeWebImporterRuleCache(Settings settings, QObject* parent = nullptr);
  // The program's settings: the support folder's "recipe_web_importer", a download over the
  // network manager and the build number of the registered configuration.
  static Settings defaultSettings(QNetworkAccessManager* network);

  QCoro::Task<RecipeWebImporterRuleUpdateResult> updateFromManifest(std::optional<RecipeWebImporterConfig> manifest);
  void recordManifestFetchFailure(const QString& error, const QString& stackTrace = {});
  QCoro::Task<std::optional<RecipeWebImporterCachedRules>> loadCachedRules();
  QCoro::Task<RecipeWebImporterRuleCacheInfo> loadCacheInfo();
  [[nodiscard]] const std::optional<RecipeWebImporterRuleUpdateResult>& lastUpdateResult() const { return m_last; }

  // A plain GET over the network manager, bounded by the time-out.
  static std::function<QCoro::Task<RecipeRuleDownloadResponse>(QUrl, std::chrono::seconds)> networkDownloader(
      QNetworkAccessManager* network);

Q_SIGNALS:
  void updateFinished();

private:
  struct Snapshot {
    RecipeRemoteRuleState state;
    RecipeRemoteRulePackage package;
    QByteArray bytes;
  };
  QCoro::Task<RecipeWebImporterRuleUpdateResult> update(std::optional<RecipeWebImporterConfig> manifest);
  [[nodiscard]] std::optional<Snapshot> loadActiveSnapshot(const QString& folder) const;
  [[nodiscard]] std::optional<Snapshot> validateState(const QString& folder, const RecipeRemoteRuleState& state) const;
  [[nodiscard]] std::optional<RecipeRemoteRuleState> readStateFile(const QString& path) const;
  void writeGeneration(const QString& folder, const QByteArray& bytes, const QString& digest, qint64 version,
                       const QString& name) const;

  Settings m_settings;
  std::optional<RecipeWebImporterRuleUpdateResult> m_last;
  bool m_updating = false;
};
