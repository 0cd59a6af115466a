/*
 * Holds the recipes read from a recipe file as ticked or unticked rows and saves the ticked ones.
 * Each way of replacing the rows ends in setRows, which works out the cover addresses and tells
 * every output that depends on the rows, while tick changes go through updateRows and leave the
 * covers alone. save guards and marks the start, then runSave does the work as a detached
 * coroutine that may outlive the page. Progress and the outcome come back as signals, and a
 * failure is also thrown on after the page has been told.
 */
#include "pager/cb/cb_recipe_list_page_state.h"

#include "app/navigation/app_cook_file_pages.h"
#include "base/task/unhandled_task_error.h"
#include "controller/holder_share_recipe_store.h"
#include "data/db/storage_failure.h"
#include "functionality/share/cb_file_help.h"

using namespace Qt::StringLiterals;

namespace {

QList<ValueListModel<CookFileRecipeRow>::Role> cookFileRoles() {
  return {
      {"recipeId", [](const CookFileRecipeRow& r) { return QVariant(r.recipe.uid); }},
      // What RecipeItem reads of a recipe row.
      {"recipeRow",
       [](const CookFileRecipeRow& r) {
         const ShowRecipeInfo show = r.recipe.toShowRecipeInfo();
         return QVariant(QVariantMap{{u"recipeId"_s, show.id},
                                     {u"recipeNameShow"_s, r.recipe.recipeNameShow()},
                                     {u"coverUri"_s, r.coverAddress},
                                     {u"isStarred"_s, false},
                                     {u"lastCheckTime"_s, show.lastCheckTime.toWireMs()}});
       }},
      {"selected", [](const CookFileRecipeRow& r) { return QVariant(r.recipe.isSelect); }},
  };
}

}  // namespace

CookFileRecipeModel::CookFileRecipeModel(QObject* parent) : ValueListModel(cookFileRoles(), parent) {}

CBRecipeListPageState::CBRecipeListPageState(QObject* parent) : QObject(parent) {}

// Gives the recipes with their present ticks, not the list as it was first set.
QVariant CBRecipeListPageState::cookFileRecipes() const {
  QList<RecipeInfo> recipes;
  for (const auto& row : m_model.rows()) recipes << row.recipe;
  return QVariant::fromValue(recipes);
}

void CBRecipeListPageState::setCookFileRecipes(const QVariant& recipes) {
  setRecipeList(recipes.value<QList<RecipeInfo>>());
}

void CBRecipeListPageState::setRecipeList(const QList<RecipeInfo>& recipes) {
  QList<CookFileRecipeRow> rows;
  rows.reserve(recipes.size());
  // The cover address stays empty here because setRows fills it from the picture folder.
  for (const auto& recipe : recipes) rows.append({recipe, {}});
  setRows(std::move(rows));
}

void CBRecipeListPageState::setPictureFolder(const QString& folder) {
  if (m_pictureFolder == folder) return;
  m_pictureFolder = folder;
  // The folder may arrive after the recipes, so the rows are sent through setRows again to get new
  // cover addresses.
  setRows(m_model.rows());
}

void CBRecipeListPageState::setRows(QList<CookFileRecipeRow> rows) {
  for (auto& row : rows) row.coverAddress = CBFileHelp::pictureAddress(m_pictureFolder, row.recipe.coverUri);
  m_model.setRows(std::move(rows));
  Q_EMIT rowsChanged();
  Q_EMIT selectionChanged();
  // canSave depends on the ticks but is announced by savingChanged, so a change of rows or ticks
  // has to emit this as well.
  Q_EMIT savingChanged();
}

int CBRecipeListPageState::selectedCount() const {
  int count = 0;
  for (const auto& row : m_model.rows()) count += row.recipe.isSelect ? 1 : 0;
  return count;
}

bool CBRecipeListPageState::allSelected() const {
  // An empty list does not count as all selected.
  return !m_model.rows().isEmpty() && selectedCount() == m_model.rows().size();
}

void CBRecipeListPageState::toggleAll() {
  // With two of three rows ticked, allSelected is false and all three become ticked; the next call
  // finds them all ticked and clears them.
  const bool select = !allSelected();
  QList<CookFileRecipeRow> rows = m_model.rows();
  for (auto& row : rows) row.recipe.isSelect = select;
  // Rows are paired by uid, so a changed tick counts as a change to the same row and not as a new
  // row.
  m_model.updateRows(std::move(rows), [](const auto& a, const auto& b) { return a.recipe.uid == b.recipe.uid; });
  Q_EMIT selectionChanged();
  Q_EMIT savingChanged();
}

void CBRecipeListPageState::setSelected(int row, bool selected) {
  // An unchanged tick returns here too, so no signal goes out without a change.
  if (row < 0 || row >= m_model.rows().size() || m_model.rows().at(row).recipe.isSelect == selected) return;
  QList<CookFileRecipeRow> rows = m_model.rows();
  rows[row].recipe.isSelect = selected;
  m_model.updateRows(std::move(rows), [](const auto& a, const auto& b) { return a.recipe.uid == b.recipe.uid; });
  Q_EMIT selectionChanged();
  Q_EMIT savingChanged();
}

void CBRecipeListPageState::toggle(int row) {
  if (row < 0 || row >= m_model.rows().size()) return;
  setSelected(row, !m_model.rows().at(row).recipe.isSelect);
}

QVariantMap CBRecipeListPageState::detailArguments(int row) const {
  // Without m_stamps there is no id for the new page, so the result is empty just as for a row out
  // of range.
  if (row < 0 || row >= m_model.rows().size() || !m_stamps) return {};
  return AppCookFilePages::detailArguments(m_model.rows().at(row).recipe, m_stamps->newId(), m_pictureFolder,
                                           AppCookFilePages::DetailMode::listCookFile);
}

QUrl CBRecipeListPageState::detailPage() const { return AppCookFilePages::detailPage(); }

void CBRecipeListPageState::save() {
  if (!canSave()) return;
  m_saving = true;
  // Set at the start and never cleared, so canSave stays false after the save ends, also when it
  // failed.
  m_saved = true;
  Q_EMIT savingChanged();
  runDetached(runSave());
}

QCoro::Task<void> CBRecipeListPageState::runSave() {
  // The page may go while the save runs (it closes when the save ends): what the run needs
  // is copied first, and the state is only touched while it is still there.
  QPointer<CBRecipeListPageState> self(this);
  const QString folder = m_pictureFolder;
  auto store = std::make_shared<HolderShareRecipeStore>(m_recipes.data());
  QList<RecipeInfo> ticked;
  for (const auto& row : m_model.rows()) {
    if (row.recipe.isSelect) ticked << row.recipe;
  }
  m_savedCount = 0;
  m_saveTotal = static_cast<int>(ticked.size());
  Q_EMIT saveProgressChanged();
  CookFileSaved result;
  std::exception_ptr failure;
  try {
    // Thrown inside the try so that having no saver ends in saveFailed like any other failure.
    if (!m_saver) throw std::logic_error("no recipe file saver");
    // The progress callback can be called after the page has gone, so it tests self before it
    // writes the count.
    auto save = m_saver->save(ticked, folder, store, [self](int done) {
      if (!self) return;
      self->m_savedCount = done;
      Q_EMIT self->saveProgressChanged();
    });
    result = co_await std::move(save);
  } catch (...) {
    failure = std::current_exception();
  }
  if (self) {
    // Cleared before the outcome is signalled, so a handler of saved or saveFailed already reads
    // saving as false.
    self->m_saving = false;
    Q_EMIT self->savingChanged();
    if (failure) {
      QString reason;
      // An exception_ptr cannot be inspected directly; it is rethrown here to reach the
      // exception's type. Something that is not a std::exception gets the reason text of a plain
      // runtime_error.
      try {
        std::rethrow_exception(failure);
      } catch (const std::exception& e) {
        reason = StorageFailure::reasonText(e);
      } catch (...) {
        reason = StorageFailure::reasonText(std::runtime_error("unknown"));
      }
      Q_EMIT self->saveFailed(reason);
    } else {
      Q_EMIT self->saved(result.skippedPictures, result.alreadyHeld);
    }
  }
  // Passed on to the program's error handling, which logs it.
  if (failure) std::rethrow_exception(failure);
}
