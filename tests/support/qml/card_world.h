#pragma once

#include "holder_fixture.h"

#include "app/session/session_parts.h"
#include "base/service/refresh_hub.h"
#include "base/service/service_registry.h"
#include "data/settings/box_kv_data_impl.h"
#include "data/settings/kv_data.h"
#include "data/settings/no_sql_objects.h"
#include "data/settings/preference_file.h"
#include "app/shell/home_sync_ports.h"
#include "main_shell_fakes.h"
#include "run_task.h"

#include <QCoroSignal>

// The sync as the card page sees it: a pass can be running, a manual pass can be asked for
// (and may fail), the holders reloaded; every call counted.
class FakeSyncPorts : public QObject, public HomeSyncPorts {
  Q_OBJECT
public:
  bool signedIn = true;
  std::optional<qint64> lastSync;
  bool running = false;
  bool syncResult = true;
  // What a failed pass said.
  QString failure;
  // A held manual pass runs until endPass().
  bool holdManual = false;
  int manualSyncs = 0;
  int reloads = 0;

  [[nodiscard]] bool isSignedIn() const override { return signedIn; }
  [[nodiscard]] std::optional<qint64> lastSyncTime() const override { return lastSync; }
  [[nodiscard]] bool isSyncRunning() const override { return running; }
  QCoro::Task<void> waitSyncEnd() override {
    while (running) {
      auto ended = qCoro(this, &FakeSyncPorts::passEnded);
      co_await std::move(ended);
    }
  }
  QCoro::Task<bool> manualSync() override {
    ++manualSyncs;
    if (holdManual) {
      running = true;
      auto ended = qCoro(this, &FakeSyncPorts::passEnded);
      co_await std::move(ended);
    }
    co_return syncResult;
  }
  [[nodiscard]] QString failureText() const override { return failure; }
  QCoro::Task<void> reloadAll() override {
    ++reloads;
    co_return;
  }
  // The running pass ends.
  void endPass() {
    running = false;
    Q_EMIT passEnded();
  }

Q_SIGNALS:
  void passEnded();
};

// A session for the home cards inside an existing test environment: an in-memory database,
// the seven holders on the registry's refresh hub (so pages hear their ids), the device
// preferences and the global box, and shell ports over the world's sync.
struct CardWorld {
  std::shared_ptr<FakeUsnSource> usn = std::make_shared<FakeUsnSource>();
  std::shared_ptr<FakeStorageSession> session = std::make_shared<FakeStorageSession>();
  std::unique_ptr<MyDatabase> db;
  DaoFactory daos;
  RecordingAnalytics analytics;
  MemoryHolderSettings settings;
  std::shared_ptr<BoxKvDataImpl> kv;
  std::shared_ptr<FakeSyncPorts> sync = std::make_shared<FakeSyncPorts>();
  // What the card pages are handed as their shell ports: the world's sync.
  std::shared_ptr<FakeMainShellPorts> ports = std::make_shared<FakeMainShellPorts>();
  std::unique_ptr<SessionHolders> h;

  // dbPath: a notebook file instead of one in memory.
  explicit CardWorld(const QString& dbPath = QStringLiteral(":memory:")) : db(std::make_unique<MyDatabase>(dbPath)) {
    auto& registry = ServiceRegistry::global();
    IUsnSource::registerInstance(usn);
    IStorageSession::registerInstance(session);
    auto protection = std::make_shared<DataProtection>(nullptr);
    protection->setKey(QByteArray(32, 'k'));
    DataProtection::registerInstance(protection);
    AppFileManager::instance().initPath();
    kv = std::make_shared<BoxKvDataImpl>();
    IKvData::registerInstance(kv);
    runTask(kv->init(registerNoSqlAdapters));
    KVData::instance().initWith(PreferenceFile::instance());
    ports->syncPort = sync.get();
    daos.setHolder([this] { return db.get(); });
    h = std::make_unique<SessionHolders>(HolderContext{daos, *registry.find<RefreshHub>(), analytics, settings});
    h->forEachHolder([](auto& holder) { ModelWatch::watchModelsOf(&holder); });
  }

  RecipeInfo addRecipe(const QString& name) {
    RecipeInfo r = RecipeInfo::newRecipe();
    r.recipeName = name;
    db->recipeDao().addBean(r);
    return r;
  }
  // A recipe with something in each section the recipe pages show: the description,
  // servings, a source address, a heading with two lines, and a step of text before one whose
  // picture file is gone (the pages show its tile instead of loading it). Not stored.
  static RecipeInfo sectionedRecipe() {
    RecipeInfo r = RecipeInfo::newRecipe();
    r.recipeName = QStringLiteral("红烧肉");
    r.recipeDescription = QStringLiteral("家常做法");
    r.people = QStringLiteral("×2");
    r.originUri = QStringLiteral("https://example.org/r");
    r.foodList = QList<FoodInfo>{FoodInfo(true, QStringLiteral("食材"), std::nullopt),
                                 FoodInfo(false, QStringLiteral("五花肉"), QStringLiteral("500 g")),
                                 FoodInfo(false, QStringLiteral("冰糖"), QStringLiteral("30 g"))};
    r.stepList = QList<StepInfo>{StepInfo(std::nullopt, QStringLiteral("切块")),
                                 StepInfo(QStringLiteral("local_missing.jpg"), QStringLiteral("炖"))};
    return r;
  }
  QStringList addRecipes(int n, const QString& prefix = QStringLiteral("r")) {
    QStringList ids;
    for (int i = 0; i < n; ++i) ids << addRecipe(prefix + QString::number(i)).uid;
    return ids;
  }
  TagInfo addTag(const QString& name) {
    TagInfo t = TagInfo::newData(name, QStringLiteral("1"), 0, std::nullopt);
    db->tagDao().addBean(t);
    return t;
  }
};

// A signed-in session over a world's holders, as the pages' Session singleton reads it.
class WorldSession : public SessionParts {
public:
  explicit WorldSession(CardWorld& w) : m_w(w) {}
  [[nodiscard]] bool isLogin() const override { return true; }
  [[nodiscard]] SessionHolders* holders() const override { return m_w.h.get(); }

private:
  CardWorld& m_w;
};
