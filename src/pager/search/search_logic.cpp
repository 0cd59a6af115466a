/*
 * Runs the recipe search from text in the box to grouped results in SearchState. A text change
 * goes through textListener, which first checks for a developer command and then either shows the
 * normal page or starts an asynchronous search. Each search takes a number from m_searchSeq, and a
 * result is dropped when a later text or tag search has moved that number on. Tag searches skip
 * the searcher and fill the results directly, keeping the listener quiet while they set the box.
 * The rest maintains the recent searches, both in the state and in the holder's settings.
 */
#include "pager/search/search_logic.h"

#include "app/navigation/app_page.h"
#include "base/task/unhandled_task_error.h"
#include "base/util/common_util.h"
#include "base/util/text_util.h"
#include "controller/holder_settings.h"
#include "data/info/info_tr.h"
#include "recipe_db_v1_to_v2/support_exports.h"

#include <QClipboard>
#include <QGuiApplication>
#include <QTimer>

using namespace Qt::StringLiterals;

namespace {
// How long, in milliseconds, text changes go unhandled after a tag search has filled the box.
constexpr int kTagSearchQuietMs = 1000;
}  // namespace

// The title joins label and count, so a group "A" with 3 recipes reads "A(3)".
SearchGroupModel::SearchGroupModel(QObject* parent)
    : ValueListModel({{"label", [](const SearchGroupRow& g) { return QVariant(g.label); }},
                      {"count", [](const SearchGroupRow& g) { return QVariant(g.count); }},
                      {"title", [](const SearchGroupRow& g) { return QVariant(g.label + u"("_s + QString::number(g.count) + u")"_s); }}},
                     parent) {}

void SearchState::setPagerType(int type) {
  if (type == m_pagerType) return;
  m_pagerType = type;
  Q_EMIT pagerTypeChanged();
}

void SearchState::setHistory(QStringList history) {
  m_history = std::move(history);
  Q_EMIT historyChanged();
}

void SearchState::setCurrentTab(int tab) {
  if (tab == m_currentTab) return;
  m_currentTab = tab;
  Q_EMIT currentTabChanged();
}

RecipeListModel* SearchState::rowsOf(int group) const {
  // The index is checked for a negative value before the cast to an unsigned size, where -1 would
  // turn into a huge number.
  return group >= 0 && group < int(m_rows.size()) ? m_rows.at(std::size_t(group)).get() : nullptr;
}

// Replaces all the row models, so a pointer got earlier from rowsOf must not be kept across this
// call. The current tab survives when the number of groups is unchanged; otherwise it goes back to
// 0, since the old index may no longer exist.
void SearchState::setResults(const QList<QPair<QString, QList<ShowRecipeRow>>>& groups) {
  const bool sameCount = groups.size() == m_groups.count();
  QList<SearchGroupRow> rows;
  m_rows.clear();
  for (const auto& [label, recipes] : groups) {
    rows.append({label, int(recipes.size())});
    auto model = std::make_unique<RecipeListModel>();
    model->setRows(recipes);
    m_rows.push_back(std::move(model));
  }
  m_groups.setRows(rows);
  if (!sameCount) setCurrentTab(0);
  Q_EMIT resultsChanged();
}

// Row models and group rows are matched by index. A group that loses its last recipe stays with a
// count of 0, so the indexes and the current tab remain valid.
void SearchState::removeRecipe(const QString& recipeId) {
  QList<SearchGroupRow> rows = m_groups.rows();
  bool changed = false;
  for (std::size_t i = 0; i < m_rows.size(); ++i) {
    QList<ShowRecipeRow> kept = m_rows[i]->rows();
    if (kept.removeIf([&](const ShowRecipeRow& r) { return r->id == recipeId; }) == 0) continue;
    m_rows[i]->updateRows(kept, [](const ShowRecipeRow& a, const ShowRecipeRow& b) { return a->id == b->id; });
    rows[qsizetype(i)].count = int(kept.size());
    changed = true;
  }
  if (!changed) return;
  m_groups.updateRows(rows, [](const SearchGroupRow& a, const SearchGroupRow& b) { return a.label == b.label; });
  Q_EMIT resultsChanged();
}

SearchLogic::SearchLogic(QObject* parent) : QObject(parent) {
  m_searcher = [this](QStringList words) -> QCoro::Task<RecipeSearchGroups> {
    QPointer<RecipeController> recipes = m_recipes;
    // Without a holder the search gives no groups, which onSearchTask shows as the empty page.
    if (!recipes) co_return RecipeSearchGroups();
    // Read on the reader pool; nothing of this object is touched once it is under way.
    auto found = recipes->searchRecipeTypeInBackground(std::move(words));
    RecipeSearchGroups groups = co_await std::move(found);
    co_return groups;
  };
}

void SearchLogic::setRecipes(RecipeController* recipes) {
  if (recipes == m_recipes) return;
  if (m_recipes) disconnect(m_recipes, nullptr, this, nullptr);
  m_recipes = recipes;
  if (recipes) {
    // A deleted recipe leaves every tab.
    connect(recipes, &RecipeController::recipeRemoved, this,
            [this](const QString& recipeId) { m_state.removeRecipe(recipeId); });
    // The history is read once, when the page's logic gets its session.
    m_state.setHistory(recipes->settings().searchHistory());
  }
  Q_EMIT inputsChanged();
}

void SearchLogic::setBoxText(const QString& text) {
  if (text == m_boxText) return;
  m_boxText = text;
  Q_EMIT boxTextChanged();
  // The listener runs inside this call, so a search may be under way, or the box may already hold
  // another text, when setBoxText returns.
  textListener();
}

void SearchLogic::textListener() {
  if (m_listenerSuppressed) return;
  // m_lastText has no value until the first text is handled, so an unset value never counts as a
  // repeat.
  if (m_lastText && *m_lastText == m_boxText) return;
  // Recorded before the command check, because a command can call setBoxText and enter this
  // listener again.
  m_lastText = m_boxText;
  const QString handled = m_boxText;
  checkDevCommand();
  // A developer code changed the text, which this listener has handled already.
  if (m_boxText != handled) return;
  if (m_boxText.isEmpty())
    m_state.setPagerType(SearchState::Normal);
  else
    onSearch(m_boxText);
}

void SearchLogic::onSearch(const QString& text, bool addToHistory, bool addToInput) {
  runDetached(onSearchTask(text, addToHistory, addToInput));
}

// The text is taken by value: the coroutine goes on after its caller has returned, when a
// reference could be dangling.
QCoro::Task<void> SearchLogic::onSearchTask(QString text, bool addToHistory, bool addToInput) {
  if (text.isEmpty()) {
    Q_EMIT snackBar(infoTr(u"请先搜索输入关键词"_s));
    co_return;
  }
  if (addToInput) setBoxText(text);
  if (addToHistory) addHistory(text);
  // Taken after setBoxText, which can start a search of its own through the listener. This search
  // then has the higher number, and the inner one's results are dropped.
  const quint64 seq = ++m_searchSeq;
  // The page may be closed during the wait, so self is tested before any member is touched again.
  QPointer<SearchLogic> self(this);
  auto search = m_searcher(TextUtil::getSearchTextList(text));
  const RecipeSearchGroups found = co_await std::move(search);
  // A newer search (or a tag search) has started meanwhile: its results stand.
  if (!self || seq != self->m_searchSeq) co_return;
  if (found.isEmpty()) {
    m_state.setResults({});
    m_state.setPagerType(SearchState::Empty);
    co_return;
  }
  QList<QPair<QString, QList<ShowRecipeRow>>> groups;
  for (const auto& group : found.groups()) groups.append({group.label, rowsOf(group.hits)});
  // The results are in place before the page type switches, so the result page does not open on
  // the groups of the last search.
  m_state.setResults(groups);
  m_state.setPagerType(SearchState::SearchResult);
}

QList<ShowRecipeRow> SearchLogic::rowsOf(const QList<RecipeInfo>& recipes) const {
  QList<ShowRecipeRow> rows;
  rows.reserve(recipes.size());
  for (const RecipeInfo& recipe : recipes) rows << std::make_shared<ShowRecipeInfo>(recipe.toShowRecipeInfo());
  return rows;
}

// The text was already searched while it was typed; this run also puts it into the history.
void SearchLogic::onEditingComplete() {
  Q_EMIT dropFocus();
  onSearch(m_boxText, true);
}

void SearchLogic::addHistory(const QString& word) {
  if (word.isEmpty()) return;
  QStringList history = m_state.history();
  // Removing before prepending moves a known word to the front: a, b, c with c searched again
  // becomes c, a, b.
  history.removeAll(word);
  history.prepend(word);
  m_state.setHistory(history);
  if (m_recipes) m_recipes->settings().saveSearchHistory(word);
}

void SearchLogic::clearHistory() {
  m_state.setHistory({});
  if (m_recipes) m_recipes->settings().clearSearchHistory();
}

void SearchLogic::onResultScrolled() {
  Q_EMIT dropFocus();
  // Scrolling can report many times; once the word heads the history, further reports change and
  // save nothing.
  if (!m_state.history().isEmpty() && m_state.history().constFirst() == m_boxText) return;
  addHistory(m_boxText);
}

void SearchLogic::tagSearch(const QString& tagUid) {
  if (tagUid.isEmpty() || !m_tags) return;
  const std::optional<TagInfo> tag = m_tags->getTag(tagUid, true);
  if (!tag || !tag->recipeList || tag->recipeList->isEmpty()) {
    Q_EMIT snackBar(infoTr(u"没有匹配搜索结果"_s));
    return;
  }
  // Older text searches still running must not replace these results.
  ++m_searchSeq;
  Q_EMIT dropFocus();
  // The tag's name goes into the box without being searched as typed text.
  m_listenerSuppressed = true;
  QTimer::singleShot(kTagSearchQuietMs, this, [this] { m_listenerSuppressed = false; });
  setBoxText(tag->tagName);
  // The quiet listener did not record this text. If "soup" was searched before the tag, m_lastText
  // would still be "soup", and typing "soup" again later would be taken for a repeat and ignored.
  m_lastText = tag->tagName;
  // Shown as written: the tag search's one group is not looked up.
  m_state.setResults({{u"分类"_s, rowsOf(*tag->recipeList)}});
  m_state.setPagerType(SearchState::SearchResult);
}

// The connection is kept in a shared pointer because the lambda has to cut it, but its handle
// exists only after connect has returned. The box is read when the page closes, not at the tap.
void SearchLogic::recipeOnClick(const QString& recipeId) {
  if (!m_navigator || recipeId.isEmpty()) return;
  const int route = m_navigator->openPage(AppPage::recipeDetailsPage(), AppPage::recipeDetailsArguments(recipeId));
  // The word joins the recent searches once the detail page has closed.
  auto once = std::make_shared<QMetaObject::Connection>();
  *once = connect(m_navigator, &Navigator::routeFinished, this, [this, route, once](int finished, const QVariant&) {
    // Other pages may finish first; they leave the connection waiting for its own route.
    if (finished != route) return;
    disconnect(*once);
    addHistory(m_boxText);
  });
}

void SearchLogic::topBarCancelOnClick() {
  Q_EMIT dropFocus();
  // Lifted before the box is cleared, so the listener handles the empty text even within the quiet
  // time of a tag search.
  m_listenerSuppressed = false;
  setBoxText(QString());
  // Needed when the box was already empty: setBoxText then returns early and the listener does not
  // run.
  m_state.setPagerType(SearchState::Normal);
}

// The first four characters of the hash of the day at midnight. A failed hash gives an empty code,
// which turns off the commands that start with the day code.
QString SearchLogic::dayCode(QDate date) {
  const QString text = date.toString(u"yyyy-MM-dd"_s) + u" 00:00:00.000Z"_s;
  return generateMd5V1(text).value_or(QString()).left(4);
}

// Depends on its arguments alone. With the day code "ab12" and a suffix "x", "ab12x" matches and
// "ab12xy" does not, as the whole remainder is compared.
SearchLogic::DevCommand SearchLogic::devCommandOf(const QString& text, const QString& day,
                                                  const SearchDevCodes& codes) {
  if (text == codes.dayCodeCommand) return DayCode;
  // Every string starts with an empty one, so without the first test a bare suffix would pass as a
  // command when there is no day code.
  if (!day.isEmpty() && text.startsWith(day)) {
    const QString suffix = text.mid(day.size());
    if (suffix == codes.syncErrorSuffix) return SyncErrorZip;
    if (suffix == codes.v1Suffix) return V1Zip;
    if (suffix == codes.v2Suffix) return V2Zip;
    if (suffix == codes.allSuffix) return AllZip;
    if (suffix == codes.logSuffix) return DiagnosticLog;
    if (suffix == codes.resetSuffix) return ResetMigration;
  }
  if (text == codes.ruleTest) return RuleTest;
  if (text == codes.rootMode) return RootMode;
  if (!day.isEmpty() && text == day + codes.countersSuffix) return SyncCounters;
  return NoCommand;
}

void SearchLogic::checkDevCommand() {
  const QString day = dayCode(m_today.isValid() ? m_today : QDate::currentDate());
  // Decided before the box is touched: clearing it runs the listener, and with it this method,
  // again for the empty text.
  const DevCommand command = devCommandOf(m_boxText, day, m_codes);
  // The zips and the log page clear the box before they start.
  const auto clearBox = [this] { setBoxText(QString()); };
  // Commands that leave the box as it is return to textListener with the text unchanged, so that
  // text is then searched like any other.
  switch (command) {
    case NoCommand: return;
    // The listener handles the day code inside this call; the outer run then sees a changed text
    // and stops.
    case DayCode: setBoxText(day); return;
    case SyncErrorZip: clearBox(); runDetached(SupportExports::shareSyncErrorFile(this)); return;
    case V1Zip: clearBox(); runDetached(SupportExports::shareV1File(this)); return;
    case V2Zip: clearBox(); runDetached(SupportExports::shareV2File(this)); return;
    case AllZip: clearBox(); runDetached(SupportExports::shareAllFile(this)); return;
    case DiagnosticLog:
      clearBox();
      if (m_navigator) m_navigator->openPage(AppPage::modulePage(u"pager/my/DiagnosticLogPager.qml"_s));
      return;
    // Asks for confirmation and resets nothing itself; resetMigrationConfirmed does the work.
    case ResetMigration: Q_EMIT confirmResetRequested(); return;
    case RuleTest:
      if (m_navigator) m_navigator->openPage(AppPage::modulePage(u"pager/output_test/OutputTestPage.qml"_s));
      return;
    case RootMode:
      if (m_recipes) m_recipes->settings().switchOnRootMode();
      return;
    case SyncCounters: {
      // Stays empty when no user is present, and the clipboard is then set to the empty text.
      QString text;
      if (m_user && m_user->user()) {
        // Read as they are: working out the next usn here must not take one.
        const UserInfo& u = *m_user->user();
        const qint64 server = u.serverMaxUsn.value_or(0);
        // Local 12 and server 10 give 12, while local 10 and server 10 give 11. A missing server
        // value counts as 0 here but is printed as null.
        const qint64 next = u.localMaxUsn > server ? u.localMaxUsn : server + 1;
        text = u"nextUsn="_s + QString::number(next) + u" lastSyncUsn="_s + QString::number(u.lastSyncUsn) +
               u" localMaxUsn="_s + QString::number(u.localMaxUsn) + u" serverMaxUsn="_s +
               (u.serverMaxUsn ? QString::number(*u.serverMaxUsn) : u"null"_s);
      }
      if (auto* clipboard = QGuiApplication::clipboard()) clipboard->setText(text);
      Q_EMIT snackBar(infoTr(u"已复制到粘贴板"_s));
      return;
    }
  }
}

void SearchLogic::resetMigrationConfirmed() {
  // Without m_devPorts the confirmation has no effect.
  if (m_devPorts) m_devPorts->resetMigration();
}
