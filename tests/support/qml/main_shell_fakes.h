#pragma once

#include "app/navigation/navigator.h"
#include "app/shell/home_sync_ports.h"
#include "app/shell/main_shell_ports.h"
#include "base/file/app_file_manager.h"
#include "base/service/telemetry.h"
#include "base/time/clock.h"
#include "base/util/clipboard.h"
#include "controller/sync_requests.h"
#include "controller/i_analytics_recorder.h"
#include "data/settings/base_kv_data_data.h"
#include "data/settings/kv_data.h"
#include "data/settings/no_sql_data.h"
#include "view/kit/dialog_host.h"

#include <QCoroSignal>
#include <QStringList>
#include <QTimer>

#include <algorithm>
#include <functional>
#include <stdexcept>

// Records what would reach analytics, one line an event: name, action id, properties.
class FakeAnalyticsRecorder : public IAnalyticsRecorder {
public:
  QList<AnalyticsEventDraft> events;
  int nextId = 0;
  // Cleared: analytics does not run (the user declined it, or it has not started yet).
  bool started = true;
  [[nodiscard]] bool isStarted() const override { return started; }
  QString newActionId() override { return QStringLiteral("action-%1").arg(++nextId); }
  void record(const AnalyticsEventDraft& event) override { events << event; }

  static QString line(const AnalyticsEventDraft& event) {
    QStringList parts{event.name, event.actionId.value_or(QStringLiteral("-"))};
    for (const auto& [key, value] : event.properties.entries()) parts << key + u'=' + value.toString();
    return parts.join(u' ');
  }
  [[nodiscard]] QStringList lines() const {
    QStringList out;
    for (const auto& event : events) out << line(event);
    return out;
  }
};

// A sync port of nobody signed in: no pass runs and none can be made.
class IdleSyncPorts : public HomeSyncPorts {
public:
  [[nodiscard]] bool isSignedIn() const override { return false; }
  [[nodiscard]] std::optional<qint64> lastSyncTime() const override { return std::nullopt; }
  [[nodiscard]] bool isSyncRunning() const override { return false; }
  QCoro::Task<void> waitSyncEnd() override { co_return; }
  QCoro::Task<bool> manualSync() override { co_return false; }
  QCoro::Task<void> reloadAll() override { co_return; }
};

// The main window's neighbours as a test sets them, over the test's settings and navigator.
class FakeMainShellPorts : public MainShellPorts {
public:
  FakeMainShellPorts()
      : MainShellPorts(KVData::instance(), NoSqlData::instance(), *Navigator::instance(), AppFileManager::instance()) {}

  int startTaskRuns = 0;
  int count = 0;
  int adds = 0;
  int filePicks = 0;
  int guides = 0;
  QStringList guideDocTypes;
  QStringList importedTexts;
  std::function<std::optional<RecipeInfo>(const RecipeImportOptions&)> importer;
  // The importer's message when it gives no recipe.
  QString importMessage;
  // Held imports and file picks wait until release() (a press while one runs).
  bool hold = false;
  QTimer gate;
  QStringList details;
  QList<RecipeInfo> editors;
  // The home cards' sync; an idle one unless set.
  HomeSyncPorts* syncPort = nullptr;
  // The update card's outside parts: no notice unless set; what was forced.
  int build = 1;
  std::optional<UpdateInfo> notice;
  QList<UpdateInfo> forced;
  // The diagnostic log: stopped unless set; the files handed to the share step.
  bool diagnosticLog = false;
  QString bundlePath;
  // The version-1 folder and the hooks of a move from it (empty ones unless set).
  QString v1Folder;
  std::function<V1MigrationPorts()> v1Hooks;
  // The host's screen services; none unless set.
  IShareUi* screen = nullptr;

  qint64 nowMs() const override { return Clock::current().nowMs(); }
  QCoro::Task<void> startAppOKInit() override {
    ++startTaskRuns;
    co_return;
  }
  int recipeCount() override { return count; }
  void addRecipe() override { ++adds; }
  QCoro::Task<ImportOutcome> importRecipe(QString text, RecipeImportOptions options) override {
    importedTexts << text;
    auto wait = longWork();
    co_await std::move(wait);
    ImportOutcome outcome;
    outcome.recipe = importer ? importer(options) : std::nullopt;
    if (!outcome.recipe) outcome.message = importMessage;
    co_return outcome;
  }
  void openRecipeDetail(const QString& recipeId) override { details << recipeId; }
  void openEditRecipe(const RecipeInfo& recipe) override { editors << recipe; }
  QCoro::Task<void> pickRecipeFile() override {
    ++filePicks;
    auto wait = longWork();
    co_await std::move(wait);
  }
  void release() {
    gate.setSingleShot(true);
    gate.start(0);
  }
  void openUsageGuide(const QString& docType) override {
    ++guides;
    guideDocTypes << docType;
  }
  bool diagnosticLogRunning() const override { return diagnosticLog; }
  QCoro::Task<QString> exportDiagnosticBundle() override { co_return bundlePath; }
  IShareUi* shareUi() override { return screen; }
  QString v1Root() override { return v1Folder; }
  QCoro::Task<void> appInit() override { co_return; }
  QCoro::Task<bool> loginLocal() override { co_return false; }
  QCoro::Task<SignInOutcome> touristSignIn() override { co_return SignInOutcome{false, QStringLiteral("offline")}; }
  PrivacyTimes privacyTimes() override {
    return {BaseKvDataData::instance().allowPrivacyTime(), BaseKvDataData::instance().updatePrivacyTime()};
  }
  V1MigrationPorts v1MigrationPorts() override { return v1Hooks ? v1Hooks() : V1MigrationPorts{}; }
  HomeSyncPorts& homeSync() override { return syncPort ? *syncPort : m_idle; }
  int buildNumber() const override { return build; }
  QString versionName() const override { return QStringLiteral("1.0.0"); }
  QCoro::Task<Result<UpdateInfo>> fetchUpdateInfo() override {
    if (notice) co_return Result<UpdateInfo>{0, std::nullopt, *notice};
    co_return Result<UpdateInfo>{Result<UpdateInfo>::kTransport, std::nullopt, std::nullopt};
  }
  void forceUpdate(const UpdateInfo& info) override { forced << info; }

private:
  IdleSyncPorts m_idle;
  // At least one turn of the loop, as real work never completes at once; while held, until
  // release().
  QCoro::Task<void> longWork() {
    if (hold) {
      co_await qCoro(&gate, &QTimer::timeout);
      co_return;
    }
    QTimer timer;
    timer.setSingleShot(true);
    timer.start(0);
    co_await qCoro(&timer, &QTimer::timeout);
  }
};

// The window's capability services a shell test reads back: telemetry over a recorder, the
// clipboard holding `clipboardText` (or, with clipboardThrows, failing to be read as a busy
// desktop clipboard does) and the sync requests. useClipboard() reads through a clipboard
// made elsewhere (the composition root's) instead of its own.
struct ShellServices {
  std::shared_ptr<FakeAnalyticsRecorder> recorder = std::make_shared<FakeAnalyticsRecorder>();
  Telemetry telemetry{recorder};
  Clipboard ownClipboard;
  Clipboard* clipboard = &ownClipboard;
  SyncRequests syncs;
  QString clipboardText;
  bool clipboardThrows = false;

  ShellServices() { useClipboard(ownClipboard); }
  void useClipboard(Clipboard& target) {
    clipboard = &target;
    target.setReader([this] {
      if (clipboardThrows) throw std::runtime_error("clipboard is busy");
      return clipboardText;
    });
  }
  // Sets the logic's inputs of those names.
  void handTo(QObject* logic) {
    logic->setProperty("telemetry", QVariant::fromValue(&telemetry));
    logic->setProperty("clipboard", QVariant::fromValue(clipboard));
    logic->setProperty("syncs", QVariant::fromValue(&syncs));
  }
  [[nodiscard]] QStringList events() const { return recorder->lines(); }
};

// Dialog routes without a window: what was pushed, which are open, and the snack bars.
class FakeDialogHost : public DialogHost {
public:
  struct Pushed {
    int id;
    Route route;
  };
  QList<Pushed> routes;  // the open ones, bottom first
  QList<Route> everPushed;
  QList<QVariantMap> snacks;
  qreal width = 1000;
  int nextId = 1;

  int push(const Route& route) override {
    routes << Pushed{nextId, route};
    everPushed << route;
    return nextId++;
  }
  bool remove(int routeId, const QVariant& result = {}) override {
    for (int i = 0; i < routes.size(); ++i) {
      if (routes[i].id != routeId) continue;
      routes.removeAt(i);
      Q_EMIT routeClosed(routeId, result);
      return true;
    }
    return false;
  }
  [[nodiscard]] int routeForKey(const QString& key) const override {
    for (const auto& r : routes)
      if (!key.isEmpty() && r.route.key == key) return r.id;
    return -1;
  }
  [[nodiscard]] int topRouteId() const override { return routes.isEmpty() ? -1 : routes.constLast().id; }
  [[nodiscard]] bool isActive(int routeId) const override {
    return std::any_of(routes.begin(), routes.end(), [routeId](const Pushed& r) { return r.id == routeId; });
  }
  [[nodiscard]] bool isKitDialogOnTop() const override {
    return !routes.isEmpty() && routes.constLast().route.kitRoute;
  }
  [[nodiscard]] bool isBottomSheetOnTop() const override {
    return !routes.isEmpty() && routes.constLast().route.bottomSheet;
  }
  void back(const QVariant& result = {}) override {
    if (!routes.isEmpty()) remove(routes.constLast().id, result);
  }
  [[nodiscard]] qreal windowWidth() const override { return width; }
  void enqueueSnack(const QVariantMap& bar) override { snacks << bar; }
  [[nodiscard]] bool hasOverlaySnack() const override { return false; }
  void closeShowingSnack() override {}
  void clearSnacks() override {}
  void showPageSnack(const QVariantMap& bar) override { snacks << bar; }
  void afterNextFrame(std::function<void()> fn) override { QTimer::singleShot(0, this, std::move(fn)); }
  void enqueueToast(const QString& text) override { toasts << text; }
  QStringList toasts;
};
