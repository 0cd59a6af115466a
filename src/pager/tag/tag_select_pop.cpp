/*
 * Runs the tag picker sheet as coroutines: each form builds a TagSelectPagerLogic, hands it to the
 * QML sheet, waits for the route to close and then disposes of the logic. The home form passes the
 * chosen tag on through homeTagChosen, while the recipe form returns the tags left in the shared
 * row.
 */
#include "pager/tag/tag_select_pop.h"

#include "base/task/unhandled_task_error.h"
#include "pager/tag/tag_select_pager_logic.h"
#include "view/kit/dialog_kit.h"

#include <QUrl>

using namespace Qt::StringLiterals;

namespace {
const QUrl kSheet(u"qrc:/qt/qml/Savorlark/pager/tag/TagSelectSheet.qml"_s);
}

TagSelectPop::TagSelectPop(QObject* parent) : QObject(parent) {}

void TagSelectPop::setTags(TagController* tags) {
  if (tags == m_tags) return;
  m_tags = tags;
  Q_EMIT inputsChanged();
}

void TagSelectPop::setRecipes(RecipeController* recipes) {
  if (recipes == m_recipes) return;
  m_recipes = recipes;
  Q_EMIT inputsChanged();
}

QCoro::Task<void> TagSelectPop::showSelectTagPop(DialogKit& dialogs, TagSelectPagerLogic* logic) {
  // The logic may be destroyed with its parent during the wait; onClose, which schedules the link
  // write, is then skipped.
  QPointer<TagSelectPagerLogic> guard(logic);
  const int route = dialogs.showCupBottomSheetNoScroll(kSheet, {{u"logic"_s, QVariant::fromValue<QObject*>(logic)}});
  auto closed = dialogs.waitForRoute(route);
  co_await std::move(closed);
  if (guard) guard->onClose();
}

void TagSelectPop::showForHome(const QString& shownUid) { runDetached(showForHomeTask(shownUid)); }

QCoro::Task<void> TagSelectPop::showForHomeTask(QString shownUid) {
  if (!m_tags || !m_dialogs) co_return;
  QList<TagInfo> shown;
  if (const TagInfo* tag = m_tags->getTagPrioritizeMemory(shownUid)) shown << *tag;
  // Parented to this object, so it goes too if the page closes first. The signal is connected
  // before the sheet opens, so no tap is missed.
  auto* logic = new TagSelectPagerLogic(*m_tags, m_recipes, TagSelectPagerLogic::HomeRecipeList, shown, nullptr, this);
  connect(logic, &TagSelectPagerLogic::homeTagChosen, this, &TagSelectPop::homeTagChosen);
  QPointer<TagSelectPagerLogic> guard(logic);
  auto shownSheet = showSelectTagPop(*m_dialogs, logic);
  co_await std::move(shownSheet);
  // Gone with this object when the page went first.
  if (guard) guard->deleteLater();
}

void TagSelectPop::selectRecipeTagOf(const QString& recipeId) { runDetached(selectRecipeTagTask(recipeId)); }

QCoro::Task<void> TagSelectPop::selectRecipeTagTask(QString recipeId) {
  if (!m_tags || !m_recipes || !m_dialogs) co_return;
  ShowRecipeRow row = m_recipes->getShowRecipeInfoFormMemory(recipeId);
  if (!row) co_return;
  QPointer<TagSelectPop> self(this);
  auto picked = selectRecipeTag(*m_dialogs, *m_tags, m_recipes, row);
  co_await std::move(picked);
  if (self) Q_EMIT self->recipeEdited(recipeId);
}

QCoro::Task<QList<TagInfo>> TagSelectPop::selectRecipeTag(DialogKit& dialogs, TagController& tags,
                                                          RecipeController* recipes, ShowRecipeRow recipe) {
  const QList<TagInfo> current = tags.selectRecipeTag(*recipe);
  // No parent here: the logic must not depend on the object that asked, and deleteLater below is
  // what frees it.
  auto* logic = new TagSelectPagerLogic(tags, recipes, TagSelectPagerLogic::Recipe, current, recipe);
  auto shown = showSelectTagPop(dialogs, logic);
  co_await std::move(shown);
  logic->deleteLater();
  // onClose has already put the final selection into the shared row; an absent list comes back as
  // empty.
  co_return recipe->tags.value_or(QList<TagInfo>());
}
