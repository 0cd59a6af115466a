/*
 * Feeds the recipe lists and the tag bar from the recipe and tag controllers, and keeps the tag
 * page's tab and mode. Choosing all, untagged or one tag fills m_shown and then emits
 * contentChanged; a change of the tag tree goes through reloadBar, which renews the bar and the
 * chosen tag. Rows are shared pointers, so tag edits are made on the row itself and announceShown
 * passes them on. TagLogic works apart from the lists and starts a sync when destroyed.
 */
#include "pager/tag/tag_recipe_list_logic.h"

#include "app/navigation/app_page.h"
#include "base/task/unhandled_task_error.h"
#include "data/info/info_tr.h"
#include "pager/tag/tag_select_pop.h"
#include "view/kit/write_failure.h"

using namespace Qt::StringLiterals;

namespace {
bool sameRow(const ShowRecipeRow& a, const ShowRecipeRow& b) { return a->id == b->id; }
}  // namespace

TagRecipeListLogic::TagRecipeListLogic(QObject* parent) : QObject(parent) {}

void TagRecipeListLogic::setRecipes(RecipeController* recipes) {
  if (recipes == m_recipes) return;
  // The old controller must be cut off first, or its signals would go on reaching this object
  // after the swap.
  if (m_recipes) disconnect(m_recipes, nullptr, this, nullptr);
  m_recipes = recipes;
  if (recipes) {
    connect(recipes, &RecipeController::listsChanged, this, &TagRecipeListLogic::countsChanged);
    connect(recipes, &RecipeController::pagerStateChanged, this, &TagRecipeListLogic::countsChanged);
  }
  Q_EMIT inputsChanged();
  Q_EMIT countsChanged();
}

void TagRecipeListLogic::setTags(TagController* tags) {
  if (tags == m_tags) return;
  if (m_tags) disconnect(m_tags, nullptr, this, nullptr);
  m_tags = tags;
  if (tags) connect(tags, &TagController::treeChanged, this, &TagRecipeListLogic::reloadBar);
  Q_EMIT inputsChanged();
  reloadBar();
}

void TagRecipeListLogic::reloadBar() {
  m_bar.setRows(TagBarModel::chips(m_tags ? m_tags->getMapTagListAll() : QList<TagInfo>()));
  // The chosen tag follows the tree: a new name shows at once; once deleted, its list gives
  // way to all recipes rather than an empty page.
  if (m_contentType == Tag && m_chosen && m_tags) {
    // A null here does not settle that the tag is gone: the choice is dropped only when the bar,
    // rebuilt just above from the full tag list, lacks the uid as well.
    if (const TagInfo* held = m_tags->getTagPrioritizeMemory(m_chosen->uid)) {
      if (held->tagName != m_chosen->tagName) {
        m_chosen = *held;
        Q_EMIT contentChanged();
      }
    } else if (m_bar.indexOf(m_chosen->uid) < 0) {
      onAllClick();
    }
  }
  // The shown cards read their tags' names again.
  m_shown.updateRows(m_shown.rows(), sameRow);
  Q_EMIT countsChanged();
}

int TagRecipeListLogic::allCount() const { return m_recipes ? int(m_recipes->showRecipeList().size()) : 0; }
int TagRecipeListLogic::noTagCount() const { return m_recipes ? int(m_recipes->noTagRecipeList().size()) : 0; }
int TagRecipeListLogic::loadState() const {
  return static_cast<int>(m_recipes ? m_recipes->pagerState() : PagerState::loading);
}

void TagRecipeListLogic::onAllClick() {
  // The type, the choice and the rows are all set before contentChanged goes out, so a listener
  // that reads the properties sees one consistent state.
  m_contentType = All;
  m_chosen.reset();
  m_shown.setRows(m_recipes ? m_recipes->showRecipeList() : QList<ShowRecipeRow>());
  Q_EMIT contentChanged();
}

void TagRecipeListLogic::onNoTagClick() {
  m_contentType = NoTag;
  m_chosen.reset();
  m_shown.setRows(m_recipes ? m_recipes->noTagRecipeList() : QList<ShowRecipeRow>());
  Q_EMIT contentChanged();
}

void TagRecipeListLogic::onTagClick(const QString& uid) {
  if (!m_tags) return;
  const TagInfo* held = m_tags->getTagPrioritizeMemory(uid);
  if (held) m_chosen = *held;
  else {
    // An unknown uid is still kept as the choice, in a TagInfo that has only its uid filled in
    // here.
    TagInfo gone;
    gone.uid = uid;
    m_chosen = gone;
  }
  m_contentType = Tag;
  // The tag's own links; a tag that cannot be loaded shows nothing, still chosen.
  QList<ShowRecipeRow> rows;
  if (const std::optional<TagInfo> loaded = m_tags->getTag(uid); loaded && loaded->recipeList)
    for (const RecipeInfo& recipe : *loaded->recipeList) {
      // The held display copy carries the recipe's tags.
      ShowRecipeRow row = rowOf(recipe.uid);
      // rowOf also searches m_shown, which holds the previous rows until setRows below; a recipe
      // found in neither place gets a new row built from the loaded recipe.
      rows << (row ? row : std::make_shared<ShowRecipeInfo>(recipe.toShowRecipeInfo()));
    }
  m_shown.setRows(rows);
  Q_EMIT contentChanged();
}

int TagRecipeListLogic::barIndexOf(const QString& uid) const { return m_bar.indexOf(uid); }

// The controller's row comes first, so that edits land on the object it shares; m_shown covers
// recipes the controller does not hold. Null means neither has the id.
ShowRecipeRow TagRecipeListLogic::rowOf(const QString& recipeId) const {
  if (m_recipes)
    if (ShowRecipeRow held = m_recipes->getShowRecipeInfoFormMemory(recipeId)) return held;
  for (const ShowRecipeRow& row : m_shown.rows())
    if (row->id == recipeId) return row;
  return nullptr;
}

void TagRecipeListLogic::announceShown() {
  m_shown.updateRows(m_shown.rows(), sameRow);
  Q_EMIT countsChanged();
}

void TagRecipeListLogic::onRecipeClick(const QString& recipeId) { runDetached(onRecipeClickTask(recipeId)); }

// The id is taken by value because the coroutine may go on after the caller's string is gone.
QCoro::Task<void> TagRecipeListLogic::onRecipeClickTask(QString recipeId) {
  ShowRecipeRow row = rowOf(recipeId);
  if (!row || !m_tags || !m_dialogs) co_return;
  // This object may be destroyed while the picker is open, so after the await it is reached only
  // through the guard. The picker edits the same row, which is why announcing is enough.
  QPointer<TagRecipeListLogic> self(this);
  auto picked = TagSelectPop::selectRecipeTag(*m_dialogs, *m_tags, m_recipes, row);
  co_await std::move(picked);
  if (self) self->announceShown();
}

void TagRecipeListLogic::onRecipeLongClick(const QString& recipeId) {
  if (!m_navigator || recipeId.isEmpty()) return;
  m_navigator->openPage(AppPage::recipeDetailsPage(), AppPage::recipeDetailsArguments(recipeId));
}

bool TagRecipeListLogic::recipeHasTag(const QString& recipeId, const QString& tagUid) const {
  const ShowRecipeRow row = rowOf(recipeId);
  if (!row || !row->tags) return false;
  for (const TagInfo& t : *row->tags)
    if (t.uid == tagUid) return true;
  return false;
}

void TagRecipeListLogic::onToRecipeModifyTagClick(const QString& recipeId, const QString& tagUid) {
  ShowRecipeRow row = rowOf(recipeId);
  if (!row || !m_tags || tagUid.isEmpty()) return;
  if (!row->tags) row->tags = QList<TagInfo>();
  // The link is stored first: a refused write leaves the row's tags as stored.
  const bool written = write_failure::guarded(m_dialogs, "tag link", [&] {
    if (recipeHasTag(recipeId, tagUid)) {
      m_tags->delLinkRecipeTag(recipeId, tagUid);
      row->tags->removeIf([&](const TagInfo& t) { return t.uid == tagUid; });
    } else if (const TagInfo* held = m_tags->getTagPrioritizeMemory(tagUid)) {
      // Copied before the link call, so the append does not rely on held staying valid while the
      // controller works.
      const TagInfo tag = *held;
      m_tags->linkRecipeTag(recipeId, tagUid);
      row->tags->append(tag);
    }
  });
  if (!written) return;
  if (m_recipes) m_recipes->modifyToNoTagRecipeList(row);
  m_tags->refreshTagList();
  announceShown();
}

TagLogic::TagLogic(QObject* parent) : QObject(parent) {}

TagLogic::~TagLogic() {
  // Leaving the page asks for one automatic sync, whatever was done on it.
  if (m_user) {
    QPointer<UserController> user = m_user;
    // The pointer is passed as a parameter, not captured: a coroutine keeps its parameters in its
    // frame, while captures would die with the temporary lambda at the end of this statement.
    // Nothing in it uses this object, which is being destroyed.
    runDetached([](QPointer<UserController> u) -> QCoro::Task<void> {
      if (!u) co_return;
      auto sync = u->sync();
      co_await std::move(sync);
    }(user));
  }
}

void TagLogic::setCurrentTab(int tab) {
  if (tab == m_currentTab) return;
  m_currentTab = tab;
  Q_EMIT currentTabChanged();
}

void TagLogic::setMode(int mode) {
  if (mode == m_mode) return;
  m_mode = mode;
  Q_EMIT modeChanged();
}

QString TagLogic::tagListTip() const {
  if (m_mode == Rename) return infoTr(u"点击分类即可重命名，右击分类也可以直接编辑分类"_s);
  if (m_mode == Del) return infoTr(u"点击分类即可删除分类，右击分类也可以直接编辑分类"_s);
  return {};
}

void TagLogic::onTabCallback(int index) {
  if (index == 0) setMode(Del);
  else if (index == 1) setMode(Rename);
}

void TagLogic::onEditClick() { setMode(m_mode == Common ? Del : Common); }

int TagLogic::onTagClick() {
  if (m_mode == Common) setCurrentTab(1);
  return m_mode;
}
