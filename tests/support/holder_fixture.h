/*
 * Sets up a session's holders for a test and fills the database under them. The constructor
 * connects the database, the refresh recording and the model checks, in that order around the
 * creation of h. The add and link helpers then write rows straight through the database's DAOs,
 * not through the holders, and a test reads the effects from h, named and analytics.events.
 */
#pragma once

#include "model_watch.h"
#include "storage_fixture.h"

#include "base/service/refresh_hub.h"
#include "controller/holder_settings.h"
#include "controller/i_analytics_recorder.h"
#include "controller/session_holders.h"
#include "data/db/dao_factory.h"
#include "data/info/recipe_tag_link_info.h"

#include <QStringList>

// An analytics recorder that is started and keeps what it is given.
class RecordingAnalytics : public IAnalyticsRecorder {
public:
  // Only reported through isStarted(); record() keeps events even when this is false.
  bool started = true;
  int nextId = 0;
  QList<AnalyticsEventDraft> events;
  [[nodiscard]] bool isStarted() const override { return started; }
  // Ids are predictable: action-1, then action-2 and so on.
  QString newActionId() override { return QStringLiteral("action-%1").arg(++nextId); }
  void record(const AnalyticsEventDraft& event) override { events << event; }
  [[nodiscard]] QStringList names() const {
    QStringList out;
    for (const auto& e : events) out << e.name;
    return out;
  }
};

// The seven holders of one session over an in-memory database, with the refresh ids they
// name recorded in order.
struct HolderFixture : StorageFixture {
  DaoFactory daos;
  RefreshHub hub;
  RecordingAnalytics analytics;
  MemoryHolderSettings settings;
  QStringList named;
  // Declared last so that it is destroyed before the members handed to it.
  std::unique_ptr<SessionHolders> h;

  HolderFixture() {
    // The lambda looks up db at each call instead of keeping the pointer from construction.
    daos.setHolder([this] { return db.get(); });
    // Connected before the holders exist, so ids named while they are being built are recorded
    // too.
    QObject::connect(&hub, &RefreshHub::refreshed, [this](const QString& id) { named << id; });
    h = std::make_unique<SessionHolders>(HolderContext{daos, hub, analytics, settings});
    h->forEachHolder([](auto& holder) { ModelWatch::watchModelsOf(&holder); });
  }

  RecipeInfo addRecipe(const QString& name, qint64 createdS = 0, std::optional<QString> pinyin = std::nullopt) {
    RecipeInfo r = RecipeInfo::newRecipe();
    r.recipeName = name;
    r.recipeNamePingYin = pinyin;
    // Zero keeps the times set by newRecipe(); any other value sets both creation and last check
    // to that second.
    if (createdS) {
      r.createTime = MicroTime::fromSeconds(createdS);
      r.lastCheckTime = r.createTime;
    }
    db->recipeDao().addBean(r);
    return r;
  }
  TagInfo addTag(const QString& name, const QString& index, const std::optional<QString>& parent = std::nullopt) {
    // The third argument is 1 for a tag with a parent and 0 for one without.
    TagInfo t = TagInfo::newData(name, index, parent ? 1 : 0, parent);
    db->tagDao().addBean(t);
    return t;
  }
  void link(const QString& recipeId, const QString& tagId) {
    RecipeTagLinkInfo l = RecipeTagLinkInfo::newData(recipeId, tagId);
    db->recipeTagLinkTableDao().addBean(l);
  }
  // Keeps the order of the rows, so a test can compare sorting as well as content.
  QStringList ids(const QList<ShowRecipeRow>& rows) const {
    QStringList out;
    for (const auto& r : rows) out << r->id;
    return out;
  }
};
