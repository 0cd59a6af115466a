/*
 * Turns the user's ordered list of home cards into the rows of one feed. Ports, holders and the
 * update card are handed in through setters; nothing they announce rebuilds the feed until start
 * has run. A rebuild first fills the cached recipe, plan and shopping lists, then gives the model
 * runs of row kinds with their lengths, and the model gets a row's content from rowOf, which reads
 * those caches. Settings changes, holder announcements and a pull-to-refresh all end in such a
 * rebuild.
 */
#include "pager/home_card/card_pager_logic.h"

#include "app/i18n/app_translation.h"
#include "app/shell/home_sync_ports.h"
#include "base/task/unhandled_task_error.h"
#include "base/util/date_util.h"
#include "controller/buy_todo_controller.h"
#include "pager/buy_todo/buy_todo_pager_logic.h"
#include "controller/i_analytics_recorder.h"
#include "controller/plan_controller.h"
#include "controller/tag_controller.h"
#include "data/settings/kv_data.h"
#include "data/settings/no_sql_data.h"
#include "pager/home_card/home_card_rules.h"
#include "view/widget/recipe_list/recipe_rows.h"

#include <QDateTime>
#include <QTimeZone>

#include <algorithm>

using namespace Qt::StringLiterals;

namespace {

// What a failed pull-to-refresh says when the sync left no text of its own.
const QString kSyncFailedText = u"同步发生一些错误"_s;

// Makes a throwaway card only to ask for its name, which then serves as the translation id.
QString typeName(HomeCardType type) { return qtTrId(HomeCardInfo{type, 1}.name().toUtf8().constData()); }

QString hintOf(HomeCardType type) {
  switch (type) {
  case HomeCardType::star_recipe: return qtTrId("有星标菜谱时显示");
  case HomeCardType::no_tag_recipe: return qtTrId("大于设置数量时显示（用于快速设置分类）");
  default: return {};
  }
}

bool hasSettings(HomeCardType type) {
  return type == HomeCardType::plan || type == HomeCardType::buy_list || type == HomeCardType::no_tag_recipe;
}

}  // namespace

// The caller picks the time behind the subtitle: the star time for starred rows, the last check
// for untagged ones, and none for the recent strip, whose subtitle stays empty.
QVariantMap homeRecipeRow(const ShowRecipeInfo& r, const std::optional<MicroTime>& when) {
  return {{u"uid"_s, r.id},
          {u"name"_s, recipeNameShow(r)},
          {u"cover"_s, r.cover.value_or(QString())},
          {u"starred"_s, r.todoTime.has_value()},
          {u"subtitle"_s, when ? date_util::formatDateToDay(when->toLocalDateTime()) : QString()}};
}

namespace {

// The entries of one plan day as the card shows them: meal-time heads with recipes and notes
// with text or pictures; recipe, voice and empty entries show nothing.
QVariantList dayEntries(const QList<PlanInfo>& day, const RecipeController* recipes) {
  QVariantList out;
  for (const auto& entry : day) {
    if (entry.type == PlanInfo::kTypeHead) {
      // A meal time without recipes is left out together with its head.
      if (!entry.recipeList || entry.recipeList->isEmpty()) continue;
      QVariantList list;
      for (const auto& r : *entry.recipeList) {
        // The loaded recipe's cover when the recipe still exists; the plan's own name always.
        // A recipe deleted since it was planned shows as deleted and has no recipe to open.
        const bool gone = recipes && recipes->isRecipeGone(r.recipeId);
        QString cover;
        // The id must be present before it is dereferenced here. Without a holder, or for a
        // deleted recipe, the cover stays empty.
        if (recipes && r.recipeId && !gone)
          cover = recipes->fromMemory(r.recipeName.value_or(QString()), *r.recipeId, r).row.cover.value_or(QString());
        // The uid is that of the planned entry, not of the recipe; an empty recipeId tells the
        // card that there is nothing to open.
        list << QVariantMap{{u"uid"_s, r.uid},
                            {u"name"_s, r.recipeName.value_or(QString())},
                            {u"recipeId"_s, gone ? QString() : r.recipeId.value_or(QString())},
                            {u"cover"_s, cover},
                            {u"gone"_s, gone}};
      }
      out << QVariantMap{{u"type"_s, u"head"_s},
                         {u"uid"_s, entry.uid},
                         {u"mealTimeName"_s, entry.mealTimeName.value_or(QString())},
                         {u"recipes"_s, list}};
    } else if (entry.type == PlanInfo::kTypeNote) {
      const QString text = entry.note.value_or(QString());
      const QStringList images = entry.image.value_or(QStringList());
      if (text.isEmpty() && images.isEmpty()) continue;
      out << QVariantMap{{u"type"_s, u"note"_s}, {u"uid"_s, entry.uid}, {u"note"_s, text}, {u"images"_s, images}};
    }
  }
  return out;
}

}  // namespace

CardPagerLogic::CardPagerLogic(QObject* parent) : QObject(parent) {
  m_relativeClock.setInterval(RecipeRows::kClockMs);
  connect(&m_relativeClock, &QTimer::timeout, this, &CardPagerLogic::rereadRelativeTimes);
  m_relativeClock.start();
}

CardPagerLogic::CardPagerLogic(MainShellPorts* ports, QObject* parent) : CardPagerLogic(parent) { setPorts(ports); }

// Rereads one role of the two kinds of row whose subtitle comes from a time. The text is made
// afresh at each read, so the wording follows the clock without a rebuild.
void CardPagerLogic::rereadRelativeTimes() { m_model.rereadRole({u"starRow"_s, u"noTagRow"_s}, "subtitle"); }

void CardPagerLogic::setPorts(MainShellPorts* ports) {
  if (m_ports == ports) return;
  m_ports = ports;
  if (ports) {
    // Null ports skip this block, so the cards read last stay in place.
    m_cards = ports->settings().getHomeCardList();
    try {
      m_keepNoTag = ports->userSettings().showNoTagRecipe();
    } catch (const std::exception&) {
      m_keepNoTag = true;  // the box is not open: the setting's own default
    }
  }
  Q_EMIT portsChanged();
  Q_EMIT cardsChanged();
  // Before start the setters only store what they get, and start then builds the feed once from
  // all of it.
  if (m_started) rebuild();
}

void CardPagerLogic::setRefreshHub(RefreshHub* hub) {
  if (m_hub == hub) return;
  if (m_hub) disconnect(m_hub, nullptr, this, nullptr);
  m_hub = hub;
  // The plan card's settings and the plan holder's changes are announced on the hub; the
  // recipe lists come from the recipe holder itself.
  if (hub) {
    connect(hub, &RefreshHub::refreshed, this, [this](const QString& id) {
      // The hub announces other ids too. The recipe lists reach this page through watch, so
      // letting their ids through here would rebuild the feed twice.
      if (id == PlanController::tag_plan_card) refreshedWith(id);
    });
  }
  Q_EMIT portsChanged();
}

// There is no test for the same holder, and none is needed: the old connections are dropped before
// watch makes new ones, so setting a holder twice does not double its signals. The three setters
// below work the same way.
void CardPagerLogic::setRecipes(RecipeController* holder) {
  if (m_recipes) disconnect(m_recipes, nullptr, this, nullptr);
  m_recipes = holder;
  watch(holder);
  Q_EMIT holdersChanged();
  if (m_started) rebuild();
}
void CardPagerLogic::setTags(TagController* holder) {
  if (m_tags) disconnect(m_tags, nullptr, this, nullptr);
  m_tags = holder;
  watch(holder);
  Q_EMIT holdersChanged();
  if (m_started) rebuild();
}
void CardPagerLogic::setPlans(PlanController* holder) {
  if (m_plans) disconnect(m_plans, nullptr, this, nullptr);
  m_plans = holder;
  watch(holder);
  Q_EMIT holdersChanged();
  if (m_started) rebuild();
}
void CardPagerLogic::setBuyTodo(BuyTodoController* holder) {
  if (m_buyTodo) disconnect(m_buyTodo, nullptr, this, nullptr);
  m_buyTodo = holder;
  watch(holder);
  Q_EMIT holdersChanged();
  if (m_started) rebuild();
}

// Picks the signals by the holder's real type. A null holder matches none of the casts, so
// clearing a holder connects nothing.
void CardPagerLogic::watch(QObject* holder) {
  // A holder's load ending and the shopping list's views changing rebuild the cards.
  const auto changed = [this] {
    if (m_started) rebuild();
  };
  if (auto* recipes = qobject_cast<RecipeController*>(holder)) {
    connect(recipes, &RecipeController::pagerStateChanged, this, changed);
    // The recipe lists the cards show, as the holder announces them.
    connect(recipes, &RecipeController::listsChanged, this, [this](const QStringList& ids) {
      for (const QString& id : ids) refreshedWith(id);
    });
  }
  else if (auto* tags = qobject_cast<TagController*>(holder))
    connect(tags, &TagController::pagerStateChanged, this, changed);
  else if (auto* plans = qobject_cast<PlanController*>(holder))
    connect(plans, &PlanController::pagerStateChanged, this, changed);
  else if (auto* buy = qobject_cast<BuyTodoController*>(holder))
    connect(buy, &BuyTodoController::isTypeFoodChanged, this, changed);
}

RecipeController* CardPagerLogic::recipeHolder() const { return m_recipes; }
TagController* CardPagerLogic::tagHolder() const { return m_tags; }
PlanController* CardPagerLogic::planHolder() const { return m_plans; }
BuyTodoController* CardPagerLogic::buyHolder() const { return m_buyTodo; }

void CardPagerLogic::setUpdateCard(UpdateCardLogic* logic) {
  if (m_updateCard) disconnect(m_updateCard, nullptr, this, nullptr);
  m_updateCard = logic;
  // The card's row is in the list only while it shows something.
  if (logic) {
    connect(logic, &UpdateCardLogic::changed, this, [this] {
      // Rebuilds only when the row has to appear or vanish. A change from one visible state to
      // another leaves both sides true and the feed as it is.
      if (m_started && updateCardShown() != (m_model.firstRowOf(u"update"_s) >= 0)) rebuild();
    });
  }
  Q_EMIT updateCardChanged();
  if (m_started) rebuild();
}

bool CardPagerLogic::updateCardShown() const {
  return m_updateCard && m_updateCard->showType() != UpdateCardLogic::ShowType::hide;
}

void CardPagerLogic::start() {
  // A card logic set beforehand wins over the session's. This comes before m_started is set, so
  // setUpdateCard does not rebuild and the feed is built once, below.
  if (!m_updateCard && m_ports) setUpdateCard(UpdateCardLogic::sessionLogic(*m_ports, m_links));
  m_started = true;
  rebuild();
}

void CardPagerLogic::refreshedWith(const QString& id) {
  static const QStringList ids{RecipeController::TAG_CHECK_LIST, RecipeController::TAG_TODO_LIST,
                               RecipeController::TAG_NO_TAG_LIST, RecipeController::TAG_LIST_STATE,
                               PlanController::tag_plan_card};
  if (!m_started) return;
  if (ids.contains(id)) {
    // Sent before the rebuild because this id also stands for the plan card's settings, such as
    // the value planShowType reads.
    if (id == PlanController::tag_plan_card) Q_EMIT planSettingsChanged();
    rebuild();
  }
}

// A stored value other than 1, or no ports at all, gives 0.
int CardPagerLogic::planShowType() const { return m_ports && m_ports->settings().homeCardShowType() == 1 ? 1 : 0; }

// Lists hidden cards as well, with their flags, in the stored order. That keeps an index in this
// list valid for toggleCard and moveCard.
QVariantList CardPagerLogic::cards() const {
  QVariantList out;
  for (const auto& card : m_cards) {
    out << QVariantMap{{u"type"_s, static_cast<int>(card.type)},
                       {u"show"_s, card.show},
                       {u"isShow"_s, card.isShow()},
                       {u"name"_s, typeName(card.type)},
                       {u"hint"_s, hintOf(card.type)},
                       {u"hasSettings"_s, hasSettings(card.type)}};
  }
  return out;
}

// Fills the caches first and hands over the runs last, because rowOf answers from the caches with
// the index the model passes in. A run longer than its cached list would make rowOf read past the
// end.
void CardPagerLogic::rebuild() {
  using Run = HomeCardFeedModel::Run;
  QList<Run> runs{{u"gap"_s}};
  if (firstTipShown()) runs << Run{u"firstTip"_s};
  // Most starts have no update card: no row is made for it then.
  if (updateCardShown()) runs << Run{u"update"_s};
  // Only the lists of the cards shown: each is sorted or filtered from every recipe.
  RecipeController* recipes = recipeHolder();
  const auto shown = [this](HomeCardType type) {
    return std::any_of(m_cards.cbegin(), m_cards.cend(),
                       [type](const HomeCardInfo& card) { return card.type == type && card.isShow(); });
  };
  // A hidden card or a missing holder gives an empty list, which also drops the rows cached by the
  // rebuild before.
  m_recent = recipes && shown(HomeCardType::recipe) ? recipes->checkShowRecipeList() : QList<ShowRecipeRow>();
  m_star = recipes && shown(HomeCardType::star_recipe) ? recipes->todoShowRecipeList() : QList<ShowRecipeRow>();
  m_noTag = recipes && shown(HomeCardType::no_tag_recipe) ? recipes->noTagRecipeList() : QList<ShowRecipeRow>();
  m_days.clear();
  m_buyRows.clear();
  // The order of the cards on the page is the order of this list; gap, first tip and update card
  // stay ahead of them.
  for (const auto& card : std::as_const(m_cards)) {
    if (!card.isShow()) continue;
    const int type = static_cast<int>(card.type);
    switch (card.type) {
    case HomeCardType::recipe: runs << Run{u"recent"_s, type}; break;
    case HomeCardType::plan: {
      runs << Run{u"planHead"_s, type};
      PlanController* plans = planHolder();
      // Without a plan holder the state counts as ok with no days, so the card shows its empty row
      // rather than a loading one.
      const PagerState state = plans ? plans->pagerState() : PagerState::ok;
      // A state that is neither loading nor ok adds no row of its own, which leaves the card with
      // its head and foot.
      if (state == PagerState::loading) {
        runs << Run{u"planLoading"_s, type};
      } else if (state == PagerState::ok) {
        m_days = plans ? plans->cardShowList() : QList<QList<PlanInfo>>();
        if (m_days.isEmpty())
          runs << Run{u"planEmpty"_s, type};
        else
          runs << Run{u"planDay"_s, type, m_days.size()};
      }
      runs << Run{u"cardFoot"_s, type};
      break;
    }
    case HomeCardType::buy_list: {
      // The card's rows are mapped by the card's own logic; a row names its place only.
      const int count = buyHolder() ? BuyTodoCardLogic::cardRowCount(*buyHolder()) : 0;
      // Three rows give the items 0, 1 and 2. With none, the head and the foot are still shown,
      // unlike the starred card below, which leaves the feed when it is empty.
      for (int i = 0; i < count; ++i) m_buyRows << QVariantMap{{u"item"_s, i}};
      runs << Run{u"buyHead"_s, type} << Run{u"buyRow"_s, type, m_buyRows.size()} << Run{u"cardFoot"_s, type};
      break;
    }
    case HomeCardType::star_recipe:
      if (m_star.isEmpty()) break;
      runs << Run{u"starHead"_s, type} << Run{u"starRow"_s, type, m_star.size()} << Run{u"cardFoot"_s, type};
      break;
    case HomeCardType::no_tag_recipe: {
      TagController* tags = tagHolder();
      const bool hasTags = tags && !tags->tagList().isEmpty();
      const qint64 threshold = m_ports ? m_ports->settings().showNoTagRecipeCount() : 0;
      // The rule weighs the number of untagged recipes, the user's threshold (0 without ports),
      // whether there are tags to file under, and the keep flag that tagButtonClicked sets.
      if (!home_card::noTagCardVisible(m_noTag.size(), threshold, hasTags, m_keepNoTag))
        break;
      runs << Run{u"noTagHead"_s, type} << Run{u"noTagRow"_s, type, m_noTag.size()} << Run{u"cardFoot"_s, type};
      break;
    }
    }
  }
  m_model.setRuns(std::move(runs), [this](const Run& run, qsizetype item) { return rowOf(run, item); });
}

// The item counts within its run, not within the whole feed: the third starred row asks for item 2
// wherever the card stands.
QVariantMap CardPagerLogic::rowOf(const HomeCardFeedModel::Run& run, qsizetype item) const {
  const QString& kind = run.kind;
  if (kind == u"starRow"_s) return homeRecipeRow(*m_star.at(item), m_star.at(item)->todoTime);
  if (kind == u"noTagRow"_s) return homeRecipeRow(*m_noTag.at(item), m_noTag.at(item)->lastCheckTime);
  if (kind == u"buyRow"_s) return m_buyRows.at(item);
  if (kind == u"planDay"_s) {
    const QList<PlanInfo>& day = m_days.at(item);
    // The day is named by its first entry, and an empty day falls back to 0 so that first() is not
    // called on an empty list. The time is read as UTC, since in a zone five hours behind,
    // midnight UTC would show as the day before.
    const qint64 key = day.isEmpty() ? 0 : day.first().planTimeUtc;
    return {
        {u"caption"_s, date_util::getPlanDateFormatUtc(QDateTime::fromMSecsSinceEpoch(key, QTimeZone::utc()), true)},
        {u"entries"_s, dayEntries(day, recipeHolder())},
        {u"isFirst"_s, item == 0}};
  }
  // The recent recipes are one row holding the whole strip, not a row for each recipe.
  if (kind == u"recent"_s) {
    QVariantList strip;
    for (const auto& r : m_recent) strip << homeRecipeRow(*r, std::nullopt);
    return {{u"title"_s, qtTrId("最近")}, {u"strip"_s, strip}};
  }
  // The count is in days, not entries, and is 0 while the plans load because rebuild clears the
  // days first.
  if (kind == u"planHead"_s) return {{u"title"_s, qtTrId("计划")}, {u"count"_s, m_days.size()}};
  if (kind == u"starHead"_s) return {{u"title"_s, qtTrId("星标菜谱")}, {u"count"_s, m_star.size()}};
  if (kind == u"noTagHead"_s) {
    const QString title = qtTrId("无分类菜谱列表") + u"("_s + QString::number(m_noTag.size()) + u")"_s;
    return {{u"title"_s, title}, {u"count"_s, m_noTag.size()}};
  }
  if (kind == u"buyHead"_s) return {{u"title"_s, qtTrId("采购清单")}, {u"count"_s, m_buyRows.size()}};
  // Kinds without data of their own, such as the gap, the loading row and the card foot, need no
  // more than their name.
  return {};
}

QString CardPagerLogic::lastSyncText() const {
  // Without ports the text is the one for a user who is not signed in.
  if (!m_ports) return home_card::lastSyncText(false, std::nullopt);
  const HomeSyncPorts& port = m_ports->homeSync();
  return home_card::lastSyncText(port.isSignedIn(), port.lastSyncTime());
}

void CardPagerLogic::setRefreshing(bool on) {
  if (m_refreshing == on) return;
  m_refreshing = on;
  Q_EMIT refreshingChanged();
}

void CardPagerLogic::pullRefresh() {
  // The mark is set inside refresh before its first wait, so a second pull during the pass stops
  // here.
  if (m_refreshing || !m_ports) return;
  runDetached(refresh());
}

QCoro::Task<void> CardPagerLogic::refresh() {
  QPointer<CardPagerLogic> self(this);
  setRefreshing(true);
  // Takes back the flag tagButtonClicked set, so the rebuild at the end judges the untagged card
  // without it.
  setKeepNoTagVisible(false);
  std::exception_ptr error;
  QString failure;
  try {
    HomeSyncPorts* const port = &m_ports->homeSync();  // the root's, which outlives the page
    // A pass already under way is waited for instead of starting a second one. Its result is not
    // asked for, so this path leaves no failure text.
    if (port->isSyncRunning()) {
      auto wait = port->waitSyncEnd();
      co_await std::move(wait);
    } else {
      auto pass = port->manualSync();
      const bool ok = co_await std::move(pass);
      if (!ok) {
        // Signed out, the text stays empty and no failure is shown. The lists are reloaded either
        // way.
        if (port->isSignedIn()) failure = port->failureText();
        if (failure.isEmpty() && port->isSignedIn()) failure = kSyncFailedText;
        auto reload = port->reloadAll();
        co_await std::move(reload);
      }
    }
  } catch (...) {
    error = std::current_exception();
  }
  // The indicator ends whatever happened to the pass.
  if (self) {
    setRefreshing(false);
    // Comes after the sync or reload so that the caches take in what it changed; the failure
    // signal follows once the feed is up to date.
    rebuild();
    if (!failure.isEmpty()) {
      // The report gets the text as it came, while the signal for the user carries its
      // translation.
      if (m_telemetry) m_telemetry->error(u"pull-to-refresh sync failed"_s, failure);
      Q_EMIT refreshFailed(AppTranslation::tr(failure));
    }
  }
  // Outside the page test, since the error is held in the coroutine's frame: it reaches the
  // detached runner even when the page has gone.
  if (error) std::rethrow_exception(error);
}

void CardPagerLogic::setKeepNoTagVisible(bool keep) {
  // Set before the try, so a settings box that is not open costs only the storing. Nothing is
  // rebuilt here; the callers see to that when the feed has to change.
  m_keepNoTag = keep;
  try {
    if (m_ports) runDetached(m_ports->userSettings().setShowNoTagRecipe(keep));
  } catch (const std::exception&) {
    // Without an open box the flag lives for this page only.
  }
}

// Toggling and moving both end here, so a new order or flag is stored, announced and shown in one
// step.
void CardPagerLogic::setCards(QList<HomeCardInfo> list) {
  m_cards = std::move(list);
  if (m_ports) m_ports->settings().setHomeCardList(m_cards);
  Q_EMIT cardsChanged();
  rebuild();
}

void CardPagerLogic::toggleCard(int index) {
  // The rules work on a copy, and setCards replaces the stored list only once the change is
  // complete.
  QList<HomeCardInfo> list = m_cards;
  home_card::toggleCard(list, index);
  setCards(std::move(list));
}

void CardPagerLogic::moveCard(int from, int to) {
  QList<HomeCardInfo> list = m_cards;
  // Nothing is stored or rebuilt when the rule reports that no move was made.
  if (home_card::moveCard(list, from, to)) setCards(std::move(list));
}

QString CardPagerLogic::showCountText() const {
  return m_ports ? QString::number(m_ports->settings().showNoTagRecipeCount()) : QString();
}

QString CardPagerLogic::checkShowCount(const QString& text) const { return home_card::checkShowCountText(text); }

void CardPagerLogic::storeShowCount(const QString& text) {
  // Runs the same check as the input field: an empty answer means the text is accepted, any other
  // is an error message. The conversion below therefore sees accepted text only.
  if (!home_card::checkShowCountText(text).isEmpty() || !m_ports) return;
  m_ports->settings().setShowNoTagRecipeCount(text.trimmed().toLongLong());
  rebuild();
}

// The setting reads the other way round from its name: true means the tip is still shown, and
// closeFirstTip writes false to put it away.
bool CardPagerLogic::firstTipShown() const { return m_ports && m_ports->settings().isFirstTipClose(); }

void CardPagerLogic::recordWelcome(const QString& action) const {
  if (m_telemetry) m_telemetry->event(ProductAnalyticsEventDraft::welcomeGuideAction(action));
}

void CardPagerLogic::closeFirstTip() {
  recordWelcome(u"dismissed"_s);
  if (m_ports) m_ports->settings().setIsFirstTipClose(false);
  Q_EMIT cardsChanged();
  rebuild();
}

void CardPagerLogic::addRecipeToBuyList(const QString& uid, const QString& name) {
  if (BuyTodoController* buy = buyHolder()) buy->addUidRecipeToList(uid, name);
}

void CardPagerLogic::removeStar(const QString& uid) {
  // An empty time takes the star off, the counterpart of homeRecipeRow, where having a time means
  // starred.
  if (RecipeController* recipes = recipeHolder()) recipes->updateRecipeTodo(uid, std::nullopt);
  rebuild();
}

QVariantList CardPagerLogic::tagButtonClicked(const QString& uid) {
  Q_UNUSED(uid);
  // Filing recipes shrinks the untagged list, whose size is one of the inputs of the card's
  // visibility rule. The flag is another, set and stored before the first recipe is filed.
  setKeepNoTagVisible(true);
  QVariantList out;
  if (TagController* tags = tagHolder()) {
    // Flattens the two levels with each parent ahead of its children: a tag A with B and C below
    // it, then D, gives A, B, C, D.
    for (const auto& tag : tags->tagList()) {
      out << QVariantMap{{u"uid"_s, tag.uid}, {u"name"_s, tag.tagName}};
      for (const auto& son : tag.sonTagList.value_or(QList<TagInfo>()))
        out << QVariantMap{{u"uid"_s, son.uid}, {u"name"_s, son.tagName}};
    }
  }
  return out;
}

void CardPagerLogic::fileRecipeTag(const QString& uid, const QString& tagId) {
  RecipeController* recipes = recipeHolder();
  TagController* tags = tagHolder();
  if (!recipes || !tags || tagId.isEmpty()) return;
  tags->linkRecipeTag(uid, tagId);
  // The link is made in any case. Only a recipe the holder has in memory is also passed on to the
  // tag holder's selection and the untagged list.
  if (ShowRecipeRow row = recipes->getShowRecipeInfoFormMemory(uid)) {
    tags->selectRecipeTag(*row);
    recipes->modifyToNoTagRecipeList(row);
  }
  rebuild();
}

void CardPagerLogic::deletePlanEntry(const QString& uid) {
  PlanController* plans = planHolder();
  if (!plans) return;
  // An unknown uid deletes nothing and asks for no sync, so a second press on an entry already
  // removed has no effect.
  if (const auto entry = plans->getPlan(uid)) {
    plans->delPlan(*entry);
    if (m_syncs) m_syncs->request();
  }
}
