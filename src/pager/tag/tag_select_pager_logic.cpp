/*
 * Holds the choice of tags while the picker sheet is open and works out which links to store when
 * it closes. Taps, removals and updates change m_selection, sort it and pass through
 * selectionEdited, which copies it to the shared recipe row and redraws the tree; a tap in the
 * home form instead announces the tag and asks to close. onClose sets m_closed, after which those
 * edits are ignored, and in the recipe form schedules the write.
 */
#include "pager/tag/tag_select_pager_logic.h"

#include "pager/tag/tag_uids.h"

#include <QSet>
#include <QTimer>

#include <algorithm>

using namespace Qt::StringLiterals;

namespace {
constexpr int kLinkWriteDelayMs = 300;
}  // namespace

TagSelectPagerLogic::LinkDiff TagSelectPagerLogic::closeDiff(const QList<TagInfo>& initial,
                                                            const QList<TagInfo>& selection) {
  // Each initial tag that is still chosen, by uid.
  QSet<QString> kept;
  for (const TagInfo& tag : initial)
    if (indexOfUid(selection, tag.uid) >= 0) kept.insert(tag.uid);
  LinkDiff diff;
  // Example: with initial A, B and selection B, C, kept is {B}; its size 1 differs from 2, so A is
  // removed and C added. Equal sizes mean the same uids in whatever order. A uid repeated in
  // initial fails this test, yet the loops then find nothing to remove or add for it.
  if (kept.size() == initial.size() && kept.size() == selection.size()) return diff;
  for (const TagInfo& tag : initial)
    if (!kept.contains(tag.uid)) diff.removed << tag;
  for (const TagInfo& tag : selection)
    if (!kept.contains(tag.uid)) diff.added << tag;
  return diff;
}

TagSelectPagerLogic::TagSelectPagerLogic(TagController& tags, RecipeController* recipes, SelectType type,
                                         QList<TagInfo> initial, ShowRecipeRow recipe, QObject* parent)
    : QObject(parent), m_tags(&tags), m_recipes(recipes), m_type(type), m_initial(std::move(initial)),
      m_recipe(std::move(recipe)) {
  // Each uid once.
  for (const TagInfo& tag : m_initial)
    if (indexOfUid(m_selection, tag.uid) < 0) m_selection << tag;
  sortSelection();
  connect(&tags, &TagController::pagerStateChanged, this, &TagSelectPagerLogic::loadStateChanged);
  connect(&tags, &TagController::treeChanged, this, [this] {
    rebuildTree();
    Q_EMIT treeChanged();
  });
  connect(&tags, &TagController::tagRemoved, this, [this](const TagInfo& tag) { removeSelectTag(tag.uid); });
  connect(&tags, &TagController::tagUpdated, this, &TagSelectPagerLogic::updateSelectTag);
  rebuildTree();
}

int TagSelectPagerLogic::loadState() const {
  // Without the controller this is an error, not loading: the pointer is set once, so no later
  // load could finish.
  return static_cast<int>(m_tags ? m_tags->pagerState() : PagerState::error);
}

bool TagSelectPagerLogic::treeEmpty() const { return !m_tags || m_tags->tagList().isEmpty(); }

QString TagSelectPagerLogic::recipeName() const { return m_recipe ? recipeNameShow(*m_recipe) : QString(); }

QVariantList TagSelectPagerLogic::selectionRows() const {
  QVariantList rows;
  for (const TagInfo& tag : m_selection) rows << QVariantMap{{u"uid"_s, tag.uid}, {u"name"_s, tag.tagName}};
  return rows;
}

bool TagSelectPagerLogic::onTagSelect(const QString& uid) const { return indexOfUid(m_selection, uid) >= 0; }

void TagSelectPagerLogic::onTagClick(const QString& uid) {
  if (m_closed || !m_tags) return;
  const TagInfo* held = m_tags->getTagPrioritizeMemory(uid);
  if (!held) return;
  if (onTagSelect(uid))
    m_selection.removeIf([&](const TagInfo& t) { return t.uid == uid; });
  else
    m_selection << *held;
  sortSelection();
  // Even a tap that has just unchosen the tag is announced here; selectionEdited is skipped, so no
  // selectionChanged follows.
  if (m_type == HomeRecipeList) {
    Q_EMIT homeTagChosen(uid);
    Q_EMIT closeRequested();
    return;
  }
  selectionEdited();
}

void TagSelectPagerLogic::removeSelectTag(const QString& uid) {
  if (m_closed) return;
  m_selection.removeIf([&](const TagInfo& t) { return t.uid == uid; });
  sortSelection();
  selectionEdited();
}

void TagSelectPagerLogic::updateSelectTag(const TagInfo& tag) {
  if (m_closed) return;
  const qsizetype at = indexOfUid(m_selection, tag.uid);
  if (at < 0) return;
  m_selection[at].copyVal(tag);
  // The new values may change the tag's place in the tree order, so the list is sorted again.
  sortSelection();
  selectionEdited();
}

void TagSelectPagerLogic::selectionEdited() {
  if (m_type == Recipe && m_recipe) m_recipe->tags = m_selection;
  rebuildTree();
  Q_EMIT selectionChanged();
}

void TagSelectPagerLogic::sortSelection() {
  if (!m_tags) return;
  // A negative result puts a first; tags that compare equal keep their present order.
  std::stable_sort(m_selection.begin(), m_selection.end(),
                   [this](const TagInfo& a, const TagInfo& b) { return m_tags->planInfoCompare(a, b) < 0; });
}

void TagSelectPagerLogic::rebuildTree() {
  QSet<QString> chosen;
  for (const TagInfo& tag : m_selection) chosen.insert(tag.uid);
  m_tree.setTags(m_tags ? m_tags->tagList() : QList<TagInfo>(), chosen);
}

void TagSelectPagerLogic::onClose() {
  if (m_closed) return;
  // Set before the final choice is copied to the recipe, so later controller signals can no longer
  // edit its tags through this object.
  m_closed = true;
  if (m_type != Recipe || !m_recipe || !m_tags) return;
  m_recipe->tags = m_selection;
  // The write outlives the sheet and this object: it runs on the tag holder, which lives as
  // long as the session.
  QTimer::singleShot(kLinkWriteDelayMs, m_tags.data(),
                     [tags = m_tags, recipes = m_recipes, recipe = m_recipe, initial = m_initial,
                      selection = m_selection] {
                       if (!tags) return;
                       // Runs even when the links are unchanged. The diff then compares the tags
                       // the sheet opened with and the final choice, both copies held by the
                       // timer.
                       if (recipes) recipes->modifyToNoTagRecipeList(recipe);
                       const LinkDiff diff = closeDiff(initial, selection);
                       if (diff.unchanged()) return;
                       tags->modifyTagRecipeLink(recipe->id, diff.removed, diff.added);
                     });
}
