/*
 * Keeps the home list, its tag sections and the tag bar in step with a recipe holder and a tag
 * holder. Signals from the holders lead to reload and reloadBar, which rebuild the models and the
 * parallel per-section lists (counts, uids, header rows, offsets) that scrolling relies on. Taps
 * change the chosen tag and ask the page to scroll, while scroll reports are turned into a section
 * and then into a chip to bring into view. The page has to pass its heights through
 * setSectionGeometry before the offsets mean anything.
 */
#include "pager/recipe_list/recipe_list_page_logic.h"

#include "controller/holder_settings.h"
#include "view/widget/recipe_list/recipe_grid_list_style.h"

#include <QTimer>

#include <cmath>

namespace {
// Identity is the id, not the contents, so an edited recipe still counts as the same row.
bool sameRecipe(const ShowRecipeRow& a, const ShowRecipeRow& b) { return a->id == b->id; }
// A tag's section as cards is the same section while its tag stays: the list keeps its entry,
// and the entry's cards change only where a recipe of them did (RecipeCardListModel).
bool sameSection(const RecipeSectionRow& a, const RecipeSectionRow& b) { return a.tagUid == b.tagUid; }
}  // namespace

RecipeListPageLogic::RecipeListPageLogic(QObject* parent) : QObject(parent) {}

void RecipeListPageLogic::setRecipes(RecipeController* recipes) {
  if (recipes == m_recipes) return;
  // The old holder may live on, so its signals are cut before the pointer changes; otherwise they
  // would still reload this page.
  if (m_recipes) disconnect(m_recipes, nullptr, this, nullptr);
  m_recipes = recipes;
  if (recipes) {
    connect(recipes, &RecipeController::listsChanged, this, [this](const QStringList& ids) {
      if (ids.contains(RecipeController::TAG_RECIPE_LIST)) reload();
    });
    connect(recipes, &RecipeController::pagerStateChanged, this, [this] {
      Q_EMIT loadStateChanged();
      // "全部" pressed while loading takes effect once the load has ended.
      if (m_waitingForLoad && m_recipes && m_recipes->pagerState() != PagerState::loading) showAllNow();
    });
    // A session that ends takes its holder along.
    connect(recipes, &QObject::destroyed, this, [this] { reload(); });
  }
  Q_EMIT recipesChanged();
  Q_EMIT loadStateChanged();
  // Runs for a null holder too, which empties the rows and sections of the previous one.
  reload();
}

void RecipeListPageLogic::setTags(TagController* tags) {
  if (tags == m_tags) return;
  if (m_tags) disconnect(m_tags, nullptr, this, nullptr);
  m_tags = tags;
  if (tags) {
    connect(tags, &TagController::treeChanged, this, &RecipeListPageLogic::reloadBar);
    connect(tags, &TagController::tagRemoved, this, &RecipeListPageLogic::onTagRemoved);
    // Qt clears a QPointer before it sends destroyed, so reloadBar sees no holder here and empties
    // the bar.
    connect(tags, &QObject::destroyed, this, [this] { reloadBar(); });
  }
  Q_EMIT tagsChanged();
  reloadBar();
}

void RecipeListPageLogic::setFilterText(const QString& text) {
  if (text == m_filterText) return;
  m_filterText = text;
  Q_EMIT filterTextChanged();
  // The filter must have its new text before listChanged goes out, because isFilteredEmpty reads
  // the filter's row count.
  m_filter.setText(text);
  Q_EMIT listChanged();
}

void RecipeListPageLogic::setClickGuardMs(int ms) {
  if (ms == m_clickGuardMs) return;
  m_clickGuardMs = ms;
  Q_EMIT clickGuardMsChanged();
}

int RecipeListPageLogic::loadState() const {
  // Without a holder the state reads as loading, yet onAllClick does not wait in that case, since
  // no load would ever end.
  return static_cast<int>(m_recipes ? m_recipes->pagerState() : PagerState::loading);
}

bool RecipeListPageLogic::gridLayout() const {
  return !m_recipes || m_recipes->settings().recipeListShowType() == RecipeListShowType::grid;
}

double RecipeListPageLogic::homeGridRecipeSize() const {
  return m_recipes ? m_recipes->settings().homeGridRecipeSize() : 0;
}

double RecipeListPageLogic::gridItemWidth(const IHolderSettings& settings, double width, double windowWidth) {
  const double stored = settings.homeGridRecipeSize();
  // A stored size of 180 is used as it is; 1 or less counts as no stored size and falls through to
  // the size class.
  if (stored > 1) return stored;
  return RecipeGridListStyle::itemWidthFormType(settings.recipeListSizeType(), width, windowWidth);
}

double RecipeListPageLogic::gridItemWidth(double width, double windowWidth) const {
  if (!m_recipes) return RecipeGridListStyle::recipeListSizeTypeSize(GridItemSize::medium, windowWidth);
  return gridItemWidth(m_recipes->settings(), width, windowWidth);
}

// Fills all the models and section lists in one go and announces once at the end, so a listener of
// listChanged finds them agreeing with each other.
void RecipeListPageLogic::reload() {
  m_rows.updateRows(m_recipes ? m_recipes->sortedShowRecipeInfoList() : QList<ShowRecipeRow>(), sameRecipe);
  QList<RecipeSectionRow> flat;
  QList<RecipeSectionRow> grid;
  m_sectionCounts.clear();
  m_headerRows.clear();
  m_sectionUids.clear();
  m_noTaggedRecipe = true;
  if (m_recipes) {
    const auto& map = m_recipes->tagRecipeMap();
    grid.reserve(map.size());
    int section = 0;
    for (const auto& entry : map) {
      RecipeSectionRow header{section, entry.tag.uid, entry.tag.tagName, !entry.rows.isEmpty(), nullptr, {}};
      // The header's index is taken before it is appended. Sections with 2, 0 and 1 recipes put
      // their headers at flat rows 0, 3 and 4.
      m_headerRows << int(flat.size());
      m_sectionUids << entry.tag.uid;
      m_sectionCounts << int(entry.rows.size());
      flat << header;
      for (const auto& row : entry.rows) flat.append({section, entry.tag.uid, entry.tag.tagName, true, row, {}});
      // The flat list already holds its copy of the header, so the recipes added now reach the
      // grid entry alone.
      header.recipes = entry.rows;
      grid << header;
      if (!entry.rows.isEmpty()) m_noTaggedRecipe = false;
      ++section;
    }
  }
  m_sections.setRows(std::move(flat));
  m_gridSections.updateRows(std::move(grid), sameSection);
  // Uses the geometry last given by the page, so a change of data needs no new call of
  // setSectionGeometry. Until the first call the heights are 0 and so are the offsets.
  m_offsets = layoutOffsets(m_sectionCounts, m_headerHeight, m_rowHeight, m_columns);
  Q_EMIT listChanged();
}

void RecipeListPageLogic::reloadBar() {
  m_bar.setRows(TagBarModel::chips(m_tags ? m_tags->getMapTagListAll() : QList<TagInfo>()));
  // A chosen tag follows its new name; one that is gone stays chosen by uid only.
  if (m_selectedTag && m_tags)
    if (const TagInfo* held = m_tags->getTagPrioritizeMemory(m_selectedTag->uid)) m_selectedTag = *held;
  Q_EMIT barChanged();
}

void RecipeListPageLogic::onTagRemoved() {
  reload();
  // The chosen tag, or the parent it lay under, is gone: the list shows all recipes.
  if (m_selectedTag && !(m_tags && m_tags->getTagPrioritizeMemory(m_selectedTag->uid))) showAllNow();
}

void RecipeListPageLogic::setContentType(int type) {
  // There is no equality check because selectedTagUid shares this signal: going from one tag to
  // another keeps the type at Tag but must still be announced.
  m_contentType = type;
  Q_EMIT contentTypeChanged();
}

void RecipeListPageLogic::setClickGuard(bool on) {
  if (on == m_clickGuard) return;
  m_clickGuard = on;
  Q_EMIT clickGuardChanged();
}

void RecipeListPageLogic::initOk() {
  const auto saved = m_recipes ? m_recipes->settings().homeSelectTag() : std::nullopt;
  if (saved && !saved->isEmpty()) {
    setContentType(Tag);
    return;
  }
  onAllClick();
}

void RecipeListPageLogic::onAllClick() {
  if (m_recipes && m_recipes->pagerState() == PagerState::loading) {
    // The pagerStateChanged handler picks this flag up when loading ends. Choosing a tag in the
    // meantime clears it, so the late load does not override that choice.
    m_waitingForLoad = true;
    return;
  }
  showAllNow();
}

void RecipeListPageLogic::showAllNow() {
  m_waitingForLoad = false;
  // The tag is dropped before setContentType, whose signal makes the page read selectedTagUid
  // again.
  m_selectedTag.reset();
  setContentType(All);
  if (m_recipes) m_recipes->settings().setHomeSelectTag(std::nullopt);
}

void RecipeListPageLogic::onTagClick(const QString& uid, bool fromPicker) {
  const TagInfo* held = m_tags ? m_tags->getTagPrioritizeMemory(uid) : nullptr;
  if (!held) return;
  m_waitingForLoad = false;
  if (!fromPicker) {
    setClickGuard(true);
    // Each tap has its own timer; an earlier one may end a later tap's guard.
    QTimer::singleShot(m_clickGuardMs, this, [this] { setClickGuard(false); });
  }
  m_selectedTag = *held;
  if (m_recipes) m_recipes->settings().setHomeSelectTag(uid);
  setContentType(Tag);
  // A tag can have a chip but no section in the recipe map; it is then chosen without any
  // scrolling.
  const int section = sectionOf(uid);
  if (section >= 0) Q_EMIT scrollToSectionRequested(section);
}

void RecipeListPageLogic::scrollToIndex(const QString& uid) {
  if (uid.isEmpty()) return;
  const int chip = chipOf(uid);
  if (chip < 0) return;
  // The highlight reads the content type and the chosen tag, and neither changes here: telling
  // of a change at every scroll step only had every chip's binding read them again.
  Q_EMIT barScrollRequested(chip);
}

void RecipeListPageLogic::setSectionGeometry(double headerHeight, double rowHeight, int columns) {
  m_headerHeight = headerHeight;
  m_rowHeight = rowHeight;
  m_columns = columns;
  m_offsets = layoutOffsets(m_sectionCounts, headerHeight, rowHeight, columns);
}

// While the guard is on, reaching a section other than the chosen one just sets
// m_barScrollPending. The first scroll report after the guard ends then brings the chosen tag's
// chip into view, not the chip of the section under the line, and uses up the flag.
void RecipeListPageLogic::onListScrolled(double line) {
  if (m_barScrollPending && !m_clickGuard) {
    m_barScrollPending = false;
    if (m_selectedTag) scrollToIndex(m_selectedTag->uid);
    return;
  }
  const int section = currentSection(m_offsets, line);
  if (section < 0 || section >= m_sectionUids.size()) return;
  const QString& uid = m_sectionUids.at(section);
  if (m_selectedTag && m_selectedTag->uid == uid) return;
  if (m_clickGuard)
    m_barScrollPending = true;
  else
    scrollToIndex(uid);
}

int RecipeListPageLogic::headerRow(int section) const {
  return section >= 0 && section < m_headerRows.size() ? m_headerRows.at(section) : -1;
}

// With offsets 0, 300, 700 a line at 350 first meets 700 at index 2 and gives section 1. A line
// exactly at 300 still gives section 0.
int RecipeListPageLogic::currentSection(const QList<double>& offsets, double line) {
  for (qsizetype i = 0; i < offsets.size(); ++i)
    if (offsets.at(i) >= line) return i == 0 ? 0 : int(i - 1);
  return -1;
}

// Counts 3, 0, 5 with a header of 40, rows of 100 and 2 columns give 0, 240, 240: three cards take
// two rows, and the empty section adds nothing, so it shares its y with the next one.
QList<double> RecipeListPageLogic::layoutOffsets(const QList<int>& recipeCounts, double headerHeight,
                                                 double rowHeight, int columns) {
  QList<double> offsets;
  offsets.reserve(recipeCounts.size());
  double y = 0;
  for (const int count : recipeCounts) {
    offsets << y;
    if (count == 0) continue;
    // Rounds up, so a partly filled last row counts in full. With columns at 0 each recipe has its
    // own row, which also avoids a division by zero.
    const int rows = columns > 0 ? (count + columns - 1) / columns : count;
    y += headerHeight + rows * rowHeight;
  }
  return offsets;
}

int RecipeListPageLogic::sectionOf(const QString& uid) const { return int(m_sectionUids.indexOf(uid)); }

int RecipeListPageLogic::chipOf(const QString& uid) const { return m_bar.indexOf(uid); }
