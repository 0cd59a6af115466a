#pragma once

#include "app/shell/main_shell_ports.h"
#include "base/service/refresh_hub.h"
#include "base/service/telemetry.h"
#include "base/util/links.h"
#include "controller/buy_todo_controller.h"
#include "controller/plan_controller.h"
#include "controller/recipe_controller.h"
#include "controller/sync_requests.h"
#include "controller/tag_controller.h"
#include "data/info/home_card_info.h"
#include "pager/home_card/home_card_feed_model.h"
#include "pager/home_card/update_card_logic.h"

#include <QtQml/qqmlregistration.h>
#include <QCoroTask>
#include <QObject>
#include <QTimer>
#include <QPointer>
#include <QVariantList>

// The roles of a recipe row of the home cards: uid, name, cover, starred and the relative
// date of `when` as subtitle.
QVariantMap homeRecipeRow(const ShowRecipeInfo& row, const std::optional<MicroTime>& when);


// The home page's card list: the stored card order and visibility, one flat row model of
// every shown card, the pull-to-refresh, and the card actions that change holders. The
// holders are given by the page (the session's, bound in its QML), with the shell's ports
// (settings, analytics, the sync, the update card) and the refresh hub the plan card's
// settings are announced on.
class CardPagerLogic : public QObject {
  Q_OBJECT
  QML_ELEMENT
  Q_PROPERTY(MainShellPorts* ports READ ports WRITE setPorts NOTIFY portsChanged REQUIRED)
  Q_PROPERTY(RefreshHub* refreshHub READ refreshHub WRITE setRefreshHub NOTIFY portsChanged)
  // Where a failed pull-to-refresh is reported, and a sync asked for after a removed plan.
  Q_PROPERTY(Telemetry* telemetry MEMBER m_telemetry NOTIFY portsChanged)
  Q_PROPERTY(Links* links MEMBER m_links NOTIFY portsChanged)
  Q_PROPERTY(SyncRequests* syncs MEMBER m_syncs NOTIFY portsChanged)
  Q_PROPERTY(RecipeController* recipes READ recipes WRITE setRecipes NOTIFY holdersChanged)
  Q_PROPERTY(TagController* tags READ tags WRITE setTags NOTIFY holdersChanged)
  Q_PROPERTY(PlanController* plans READ plans WRITE setPlans NOTIFY holdersChanged)
  Q_PROPERTY(BuyTodoController* buyTodo READ buyTodo WRITE setBuyTodo NOTIFY holdersChanged)
  Q_PROPERTY(HomeCardFeedModel* model READ model CONSTANT)
  Q_PROPERTY(QVariantList cards READ cards NOTIFY cardsChanged)
  Q_PROPERTY(bool refreshing READ refreshing NOTIFY refreshingChanged)
  Q_PROPERTY(QString lastSyncText READ lastSyncText NOTIFY refreshingChanged)
  Q_PROPERTY(int planShowType READ planShowType NOTIFY planSettingsChanged)
  Q_PROPERTY(UpdateCardLogic* updateCard READ updateCard NOTIFY updateCardChanged)
public:
  explicit CardPagerLogic(QObject* parent = nullptr);
  explicit CardPagerLogic(MainShellPorts* ports, QObject* parent = nullptr);

  [[nodiscard]] MainShellPorts* ports() const { return m_ports; }
  // Takes the ports and reads the stored card list.
  void setPorts(MainShellPorts* ports);
  [[nodiscard]] RefreshHub* refreshHub() const { return m_hub; }
  void setRefreshHub(RefreshHub* hub);

  [[nodiscard]] RecipeController* recipes() const { return m_recipes; }
  void setRecipes(RecipeController* holder);
  [[nodiscard]] TagController* tags() const { return m_tags; }
  void setTags(TagController* holder);
  [[nodiscard]] PlanController* plans() const { return m_plans; }
  void setPlans(PlanController* holder);
  [[nodiscard]] BuyTodoController* buyTodo() const { return m_buyTodo; }
  void setBuyTodo(BuyTodoController* holder);
  [[nodiscard]] HomeCardFeedModel* model() { return &m_model; }
  // The rows that say how long ago show it anew (every RecipeRows::kClockMs).
  void rereadRelativeTimes();
  [[nodiscard]] QVariantList cards() const;
  [[nodiscard]] const QList<HomeCardInfo>& cardList() const { return m_cards; }
  [[nodiscard]] bool refreshing() const { return m_refreshing; }
  [[nodiscard]] QString lastSyncText() const;
  [[nodiscard]] int planShowType() const;
  [[nodiscard]] UpdateCardLogic* updateCard() const { return m_updateCard; }
  // Puts an update card logic in place of the session's (tests, the gallery).
  void setUpdateCard(UpdateCardLogic* logic);

  // Asks for the session's update card unless one was given, and builds the rows.
  Q_INVOKABLE void start();
  Q_INVOKABLE void rebuild();
  Q_INVOKABLE void refreshedWith(const QString& id);
  Q_INVOKABLE void jumpToTop() { Q_EMIT jumpToTopRequested(); }

  // Pull-to-refresh: waits for the pass in flight or runs a manual one; ends the indicator.
  // Once at a time: a pull while one runs does nothing. A failed pass is told.
  Q_INVOKABLE void pullRefresh();
  QCoro::Task<void> refresh();

  // The card settings page's edits, each stored at once.
  Q_INVOKABLE void toggleCard(int index);
  Q_INVOKABLE void moveCard(int from, int to);
  void setCards(QList<HomeCardInfo> cards);
  [[nodiscard]] Q_INVOKABLE QString showCountText() const;
  [[nodiscard]] Q_INVOKABLE QString checkShowCount(const QString& text) const;
  Q_INVOKABLE void storeShowCount(const QString& text);

  // The welcome card.
  [[nodiscard]] Q_INVOKABLE bool firstTipShown() const;
  Q_INVOKABLE void recordWelcome(const QString& action) const;
  Q_INVOKABLE void closeFirstTip();

  // A planned recipe's "加入采购".
  Q_INVOKABLE void addRecipeToBuyList(const QString& uid, const QString& name);
  // "移除" on a starred recipe.
  Q_INVOKABLE void removeStar(const QString& uid);
  // The untagged card's tag button: keeps the card visible and gives the picker's tags.
  Q_INVOKABLE QVariantList tagButtonClicked(const QString& uid);
  // The picker's choice for a recipe: the link is stored and the untagged list follows.
  Q_INVOKABLE void fileRecipeTag(const QString& uid, const QString& tagId);
  [[nodiscard]] bool keepNoTagVisible() const { return m_keepNoTag; }
  void setKeepNoTagVisible(bool keep);

  // The plan card's note menu: "删除".
  Q_INVOKABLE void deletePlanEntry(const QString& uid);

Q_SIGNALS:
  void portsChanged();
  void holdersChanged();
  void cardsChanged();
  void refreshingChanged();
  void planSettingsChanged();
  void updateCardChanged();
  void jumpToTopRequested();
  // A pull-to-refresh whose sync failed: what the user is told.
  void refreshFailed(const QString& message);

private:
  void watch(QObject* holder);
  [[nodiscard]] RecipeController* recipeHolder() const;
  [[nodiscard]] TagController* tagHolder() const;
  [[nodiscard]] PlanController* planHolder() const;
  [[nodiscard]] bool updateCardShown() const;
  [[nodiscard]] BuyTodoController* buyHolder() const;
  QVariantMap rowOf(const HomeCardFeedModel::Run& run, qsizetype item) const;
  void setRefreshing(bool on);

  MainShellPorts* m_ports = nullptr;
  QPointer<RefreshHub> m_hub;
  QPointer<Telemetry> m_telemetry;
  QPointer<Links> m_links;
  QPointer<SyncRequests> m_syncs;
  QPointer<RecipeController> m_recipes;
  QPointer<TagController> m_tags;
  QPointer<PlanController> m_plans;
  QPointer<BuyTodoController> m_buyTodo;
  QList<HomeCardInfo> m_cards;
  HomeCardFeedModel m_model;
  // The starred and untagged rows say how long ago; they are read again now and then.
  QTimer m_relativeClock;
  bool m_refreshing = false;
  bool m_keepNoTag = true;
  bool m_started = false;
  QPointer<UpdateCardLogic> m_updateCard;
  // What the rows show, taken at each build.
  QList<ShowRecipeRow> m_recent, m_star, m_noTag;
  QList<QList<PlanInfo>> m_days;
  QList<QVariantMap> m_buyRows;
};
