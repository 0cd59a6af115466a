/*
 * Runs the recipe editor: holds the recipe being edited, stores its changes and gives QML its
 * rows. start() builds the state from the route arguments, and edits are ignored without it.
 * Typing changes the record in memory and marks a field; the scheduler later passes the marked
 * fields to autoSaveUpdateRecipeFields(). pageClosing() writes what is still pending, while
 * completeEditing() drops the marks and saves the whole recipe. Adding, removing or moving lines
 * also rebuilds the row models, and picture changes update the holds. Coroutines check a QPointer
 * to this after a wait, as the page may be gone.
 */
#include "pager/edit_recipe/edit_recipe_logic.h"

#include "app/i18n/app_translation.h"
#include "base/task/unhandled_task_error.h"
#include "data/db/new_recipe_journal.h"
#include "data/db/storage_failure.h"
#include "data/info/record_limits.h"
#include "pager/edit_recipe/edit_recipe_rules.h"
#include "view/kit/write_failure.h"
#include "controller/i_analytics_recorder.h"
#include "view/popup/edit_graphic_page_opener.h"

#include <QQmlEngine>

#include <algorithm>
#include <exception>

using namespace Qt::StringLiterals;

namespace {

// While a save runs the record carries the ingredient list in its stored form; the page
// keeps its own, blank line for typing included.
class StoredFoods {
public:
  // Copies the page's list before the stored form replaces it. A recipe without a list is left as
  // it is.
  explicit StoredFoods(RecipeInfo& recipe) : m_recipe(recipe), m_shown(recipe.foodList) {
    if (m_shown) m_recipe.foodList = edit_recipe_rules::storedFoodList(*m_shown);
  }
  // Runs on a throw too, so the page gets its own list back after a failed save as well.
  ~StoredFoods() { m_recipe.foodList = std::move(m_shown); }
  StoredFoods(const StoredFoods&) = delete;
  StoredFoods& operator=(const StoredFoods&) = delete;

private:
  RecipeInfo& m_recipe;
  std::optional<QList<FoodInfo>> m_shown;
};

using Field = RecipeFieldUpdateType;

QString textOf(const std::optional<QString>& value) { return value.value_or(QString()); }

QString failureText(const std::exception& error) { return QString::fromUtf8(error.what()); }

}  // namespace

EditRecipeLogic::EditRecipeLogic(QObject* parent)
    : WindowCapabilityInputs(parent),
      m_scheduler(std::make_unique<EventLoopSaveClock>(),
                  [this](QList<RecipeFieldUpdateType> fields) { autoSaveUpdateRecipeFields(fields); }) {}

// pageClosing() returns early on a page that was already closed or never started, so the holds are
// released here as well; with none held that does nothing.
EditRecipeLogic::~EditRecipeLogic() {
  pageClosing();
  releasePictureHolds();
}

void EditRecipeLogic::setClock(std::unique_ptr<EditSaveClock> clock) {
  // The callback belongs to the scheduler that is being replaced, so the new one has to be given
  // it again.
  m_scheduler = EditSaveScheduler(std::move(clock),
                                  [this](QList<RecipeFieldUpdateType> fields) { autoSaveUpdateRecipeFields(fields); });
}

// Builds the ports on first use, since QML sets the inputs after construction. The lambdas fetch
// the navigator, dialogs and picker at the time of each call, so a later change of these inputs is
// seen, and they give null once the editor is gone.
EditRecipePorts& EditRecipeLogic::ports() {
  if (!m_ports) {
    if (!m_pagePorts) throw std::logic_error("the recipe editor was given no PagePorts");
    QPointer<EditRecipeLogic> self(this);
    m_ports = m_pagePorts->editRecipe(
        this, [self]() -> Navigator* { return self ? self->m_navigator.data() : nullptr; },
        [self]() -> DialogKit* { return self ? self->m_dialogs.data() : nullptr; },
        [self]() -> IStoredImagePicker* { return self ? self->m_picker.data() : nullptr; });
  }
  return *m_ports;
}

void EditRecipeLogic::start(QCoro::Task<void>&& task) { runDetached(std::move(task)); }

// ---- inputs ----

void EditRecipeLogic::setRecipes(RecipeController* recipes) {
  if (m_recipes == recipes) return;
  // The holder goes (a sign-out): what is pending is written to it while it still stands.
  if (m_recipes && m_state) pageClosing();
  // pageClosing() has set m_closed by now, so mark() ignores edits made after the holder changed,
  // even if a new holder follows.
  m_recipes = recipes;
  Q_EMIT inputsChanged();
}

void EditRecipeLogic::setRouteArguments(const QVariantMap& arguments) {
  if (m_arguments == arguments) return;
  m_arguments = arguments;
  Q_EMIT inputsChanged();
}

void EditRecipeLogic::setStepEditor(StepDocumentEditor* editor) {
  if (m_stepEditor == editor) return;
  m_stepEditor = editor;
  // The editor and the recipe may arrive in either order, so both this setter and start() load the
  // document; loadStepDocument() returns while one of the two is absent.
  if (m_stepEditor && stepTextMode()) loadStepDocument();
  Q_EMIT inputsChanged();
}

void EditRecipeLogic::stepDocumentEdited() {
  // Filling the editor changes its document too. The flag keeps the page's own load from being
  // read back as typing.
  if (!m_loadingDocument && stepTextMode() && m_stepEditor) applyDocumentSteps(m_stepEditor->stepList());
}

// ---- outputs ----

int EditRecipeLogic::pagerType() const { return m_state ? static_cast<int>(m_state->pagerType) : -1; }
QString EditRecipeLogic::name() const { return recipe() ? textOf(recipe()->recipeName) : QString(); }
QString EditRecipeLogic::description() const { return recipe() ? textOf(recipe()->recipeDescription) : QString(); }
QString EditRecipeLogic::originUri() const { return recipe() ? textOf(recipe()->originUri) : QString(); }

QVariant EditRecipeLogic::cover() const {
  if (!recipe() || !recipe()->coverUri || recipe()->coverUri->isEmpty()) return {};
  return *recipe()->coverUri;
}

QStringList EditRecipeLogic::tagNames() const {
  QStringList names;
  if (recipe() && recipe()->tagList)
    for (const TagInfo& tag : *recipe()->tagList) names << tag.tagName;
  return names;
}

bool EditRecipeLogic::showFoodTextTip() const {
  // The cast is needed because ports() may have to build the ports first and so is not const.
  return foodTextMode() && const_cast<EditRecipeLogic*>(this)->ports().showFoodTextTip();
}

// ---- life ----

void EditRecipeLogic::start() {
  // Runs once: a page that is ready or closed is not started again.
  if (m_state || m_closed) return;
  std::optional<EditRecipeState> state = EditRecipeState::fromRoute(m_arguments);
  if (!state) {
    // No caller passes another page type: the page closes again.
    m_closed = true;
    Q_EMIT closeRequested({});
    return;
  }
  if (state->pagerType == EditRecipeState::PagerType::create) {
    try {
      if (!m_recipes) throw std::runtime_error("no recipe holder");
      if (!m_stamps) throw std::runtime_error("no record stamps");
      // A new recipe is stored at once, still blank, so the field saves that follow have a record
      // to update. pageClosing() and doneOnClick() delete it again if it stays empty.
      state->recipeInfo = m_stamps->newRecipe();
      {
        // The inner scope ends right after the insert, so the page's own ingredient list is back
        // before the state is used further.
        const StoredFoods stored(state->recipeInfo);
        m_recipes->insertRecipe(state->recipeInfo);
      }
      // Noted only after the insert has succeeded. The note stays if the blank recipe cannot be
      // deleted later, which leaves that to the next session.
      NewRecipeJournal::opened(state->recipeInfo.uid);
    } catch (const std::exception& error) {
      reportError(u"EditRecipe insertRecipe"_s, failureText(error));
      // The page goes again, but not without a word: the user pressed "+" for a recipe.
      showSaveFailure(error);
      m_closed = true;
      Q_EMIT closeRequested({});
      return;
    }
  }
  // The setters and row builders use foodList and stepList without testing them, so both have to
  // be present before the state becomes visible.
  state->fillAbsentLists();
  state->foodTextMode = ports().foodTextMode();
  state->stepTextMode = ports().stepTextMode();
  m_state = std::move(state);
  m_foodText = m_state->recipeInfo.toSupFoodText();
  // Remembers the text the page itself produced, so setFoodText() can tell an unchanged text from
  // typing and has something to go back to after a refusal.
  m_lastFoodText = m_foodText;
  refreshAll();
  Q_EMIT readyChanged();
  Q_EMIT modesChanged();
  Q_EMIT foodTextReset();
  if (stepTextMode()) loadStepDocument();
}

void EditRecipeLogic::firstFrameShown() {
  // Records the view once, however often the call comes, and not at all for a page that start()
  // could not open.
  if (m_surfaceRecorded || !m_state) return;
  m_surfaceRecorded = true;
  if (m_telemetry) m_telemetry->screenViewed(u"recipe_editor"_s);
}

void EditRecipeLogic::pageClosing() {
  if (m_closed || !m_state) return;
  // Set first, so that a second call, for instance from the destructor, does nothing. It does not
  // stop the flush below, because autoSaveUpdateRecipeFields() does not look at it.
  m_closed = true;
  // Comes before the delete below, while the record that the pending fields belong to still
  // exists.
  m_scheduler.flush();
  bool leftEmpty = false;
  if (m_state->pagerType == EditRecipeState::PagerType::create && m_recipes && m_state->recipeInfo.isNullRecipe()) {
    try {
      m_recipes->delRecipe(m_state->recipeInfo.uid);
    } catch (const std::exception& error) {
      reportError(u"EditRecipe delRecipe"_s, failureText(error));
      leftEmpty = true;  // the note stays: the next session deletes it
    }
    finishRecipeCapture(u"cancel"_s);
  }
  // The journal entry ends when the recipe is kept or its delete went through. After a failed
  // delete it has to stay.
  if (m_state->pagerType == EditRecipeState::PagerType::create && !leftEmpty)
    NewRecipeJournal::closed(m_state->recipeInfo.uid);
  releasePictureHolds();
}

// ---- saving ----

void EditRecipeLogic::mark(RecipeFieldUpdateType field) {
  if (!m_state || m_closed) return;
  m_scheduler.mark(field);
}

// Writes only the named fields. The scheduler calls it for typing, while picture edits call it
// directly and do not wait. A failure is reported and shown, and the edit stays in the record in
// memory.
void EditRecipeLogic::autoSaveUpdateRecipeFields(const QList<RecipeFieldUpdateType>& fields) {
  if (fields.isEmpty() || !m_state || m_state->insertionFailed || !m_recipes) return;
  try {
    const StoredFoods stored(m_state->recipeInfo);
    m_recipes->updateRecipeFields(m_state->recipeInfo, fields);
  } catch (const std::exception& error) {
    reportError(u"EditRecipe updateRecipeFields"_s, failureText(error));
    showSaveFailure(error);
  }
}

// Writes the whole recipe and tells whether it was stored. Unlike the field save, it treats an
// absent recipe holder as a failure the user is told about.
bool EditRecipeLogic::autoSaveUpdateRecipe() {
  if (!m_state || m_state->insertionFailed) return false;
  try {
    if (!m_recipes) throw std::runtime_error("no recipe holder");
    const StoredFoods stored(m_state->recipeInfo);
    m_recipes->updateRecipe(m_state->recipeInfo);
    return true;
  } catch (const std::exception& error) {
    reportError(u"EditRecipe updateRecipe"_s, failureText(error));
    showSaveFailure(error);
    return false;
  }
}

void EditRecipeLogic::completeEditing() { start(completeEditingTask()); }

QCoro::Task<void> EditRecipeLogic::completeEditingTask() {
  // A second press while the first is still running ends here, so the recipe is not saved twice.
  if (m_completing || m_closed || !m_state) co_return;
  QPointer<EditRecipeLogic> self(this);
  m_completing = true;
  Q_EMIT completingChanged();
  // What is pending goes with the full save below.
  m_scheduler.clear();
  // The exception is kept and thrown again at the end, so that m_completing is reset first and the
  // page does not stay busy after a failure.
  std::exception_ptr failure;
  try {
    auto done = doneOnClick(true);
    co_await std::move(done);
  } catch (...) {
    failure = std::current_exception();
  }
  if (self) {
    m_completing = false;
    Q_EMIT completingChanged();
  }
  if (failure) std::rethrow_exception(failure);
}

// Saves the recipe and, with leave set, closes the page. Returns false if nothing was stored; the
// page then stays open with its edits.
QCoro::Task<bool> EditRecipeLogic::doneOnClick(bool leave) {
  if (!m_state || m_closed) co_return false;
  RecipeInfo& recipe = m_state->recipeInfo;
  // A new recipe that is still empty is deleted instead of saved. A failed delete is only
  // reported, and the page closes all the same.
  if (m_state->pagerType == EditRecipeState::PagerType::create && recipe.isNullRecipe()) {
    try {
      if (m_recipes) m_recipes->delRecipe(recipe.uid);
    } catch (const std::exception& error) {
      reportError(u"EditRecipe delRecipe"_s, failureText(error));
    }
    finishRecipeCapture(u"cancel"_s);
    m_closed = true;
    releasePictureHolds();
    Q_EMIT closeRequested({});
    co_return true;
  }
  const bool saved = autoSaveUpdateRecipe();
  if (saved) finishRecipeCapture(u"success"_s);
  else finishRecipeCapture(u"failure"_s, u"storage"_s);
  if (!saved) co_return false;
  if (m_syncs) m_syncs->request();
  Q_EMIT focusDropped();
  if (leave) {
    // Set before the signals go out, so a pageClosing() that follows neither saves nor deletes a
    // second time.
    m_closed = true;
    releasePictureHolds();
    // An edited recipe goes back to the page that opened the editor; a new one is shown on its
    // details page, found by its uid.
    if (m_state->pagerType == EditRecipeState::PagerType::edit) Q_EMIT closeRequested(QVariant::fromValue(recipe));
    else Q_EMIT openDetailsRequested(recipe.uid);
  }
  co_return true;
}

void EditRecipeLogic::finishRecipeCapture(const QString& outcome, const std::optional<QString>& failureCategory) {
  // A capture has one outcome, that of the first call. A recipe without an action id or a capture
  // method records none.
  if (!m_state || m_state->captureFinished || !m_state->analyticsActionId || !m_state->captureMethod) return;
  m_state->captureFinished = true;
  if (m_telemetry)
    m_telemetry->event(ProductAnalyticsEventDraft::recipeCaptureFinished(*m_state->analyticsActionId,
                                                                          *m_state->captureMethod, outcome, failureCategory));
}

// ---- the top fields ----

void EditRecipeLogic::showSaveFailure(const std::exception& error) {
  // A bound's refusal says so; anything else is the general failure bar.
  if (dynamic_cast<const RecordLimitError*>(&error))
    snack(RecordLimitError::userText(), SnackBarColor::error);
  else if (StorageFailure::of(error) != StorageFailure::Reason::other)
    snack(write_failure::text(error), SnackBarColor::error);  // why: busy, no permission, full, damaged
  else
    showFailureBar();
}

// A size equal to the limit passes. On a refusal recipeChanged() makes the inputs read the kept
// value again. Texts are measured in UTF-16 units, so an emoji usually counts as two or more.
bool EditRecipeLogic::withinLimit(qsizetype size, qsizetype limit, const QString& field) {
  if (size <= limit) return true;
  // Refused at the door: stored, the over-long text would make every later save of the
  // recipe fail, and what is typed afterwards would be lost.
  snack(AppTranslation::fill(AppTranslation::tr(u"%s过长（最多 %s），未保存"_s), {field, QString::number(limit)}),
                SnackBarColor::error);
  Q_EMIT textRefused();
  Q_EMIT recipeChanged();
  return false;
}

void EditRecipeLogic::setName(const QString& text) {
  // An unchanged text is not marked, so a value that QML merely writes back causes no save.
  if (!recipe() || text == name()) return;
  if (!withinLimit(text.size(), RecordLimits::kMaxName, AppTranslation::tr(u"名称"_s))) return;
  recipe()->recipeName = text;
  mark(Field::recipeName);
}

void EditRecipeLogic::setDescription(const QString& text) {
  if (!recipe() || text == description()) return;
  if (!withinLimit(text.size(), RecordLimits::kMaxDescription, AppTranslation::tr(u"描述"_s))) return;
  recipe()->recipeDescription = text;
  mark(Field::recipeDescription);
}

void EditRecipeLogic::setOriginUri(const QString& text) {
  if (!recipe() || text == originUri()) return;
  if (!withinLimit(text.size(), RecordLimits::kMaxAddress, AppTranslation::tr(u"网址"_s))) return;
  recipe()->originUri = text;
  mark(Field::originUri);
}

void EditRecipeLogic::openOrigin() {
  const auto address = edit_recipe_rules::openableAddress(originUri());
  if (address && m_links && m_links->openLink(*address)) return;
  // Reached when the address cannot be opened, when no link opener is set, and when the opener
  // refuses.
  snack(AppTranslation::tr(u"当前网址不能打开"_s), SnackBarColor::error);
}

void EditRecipeLogic::coverEdited(const QVariant& reference) {
  if (!recipe()) return;
  const QString value = reference.isNull() ? QString() : reference.toString();
  // A null or empty reference both mean that the cover was removed, and both are stored as an
  // absent value.
  recipe()->coverUri = value.isEmpty() ? std::nullopt : std::optional<QString>(value);
  autoSaveUpdateRecipeFields({Field::coverUri});
  updatePictureHolds();
  Q_EMIT recipeChanged();
}

void EditRecipeLogic::jumpToSelectTagPager() { start(selectTagsTask()); }

QCoro::Task<void> EditRecipeLogic::selectTagsTask() {
  if (!recipe()) co_return;
  Q_EMIT focusDropped();
  QPointer<EditRecipeLogic> self(this);
  // The tag page works on a copy, so the recipe here changes only by the returned list, and only
  // if the editor is still there.
  auto picked = ports().selectTags(m_tags, m_recipes, recipe()->copy());
  QList<TagInfo> tags = co_await std::move(picked);
  if (!self || !recipe()) co_return;
  recipe()->tagList = tags;
  Q_EMIT recipeChanged();
}

// ---- ingredients ----

void EditRecipeLogic::setFoodName(const QString& key, const QString& text) {
  if (!recipe()) return;
  auto& foods = *recipe()->foodList;
  const qsizetype i = edit_recipe_rules::indexOfFood(foods, key);
  // The line is found by key, not by place, as lines can move. A key whose line has gone gives a
  // negative index and its late text is dropped. The rows are not rebuilt, because the input
  // already shows what was typed.
  if (i < 0 || textOf(foods[i].name) == text) return;
  if (!withinLimit(text.size(), RecordLimits::kMaxIngredientText, AppTranslation::tr(u"食材"_s))) return;
  foods[i].name = text;
  mark(Field::foodList);
}

void EditRecipeLogic::setFoodAmount(const QString& key, const QString& text) {
  if (!recipe()) return;
  auto& foods = *recipe()->foodList;
  const qsizetype i = edit_recipe_rules::indexOfFood(foods, key);
  // A group line has a name only, so an amount for it is ignored.
  if (i < 0 || foods[i].isGroup || textOf(foods[i].proportion) == text) return;
  if (!withinLimit(text.size(), RecordLimits::kMaxIngredientText, AppTranslation::tr(u"食材"_s))) return;
  foods[i].proportion = text;
  mark(Field::foodList);
}

void EditRecipeLogic::removeFood(const QString& key) {
  if (!recipe()) return;
  auto& foods = *recipe()->foodList;
  const qsizetype i = edit_recipe_rules::indexOfFood(foods, key);
  // The first line is never removed.
  if (i <= 0) return;
  Q_EMIT focusDropped();
  foods.removeAt(i);
  // The add row may have stood under the last line: of three lines, index 2 no longer exists once
  // one is removed, and -1 means no line is chosen.
  if (m_addFoodIndex >= foods.size()) m_addFoodIndex = -1;
  mark(Field::foodList);
  rebuildFood();
}

void EditRecipeLogic::insertFood(const QString& afterKey, bool isGroup) {
  if (!recipe() || m_closed) return;
  auto& foods = *recipe()->foodList;
  // An empty key appends at the end. A key that is given but not found inserts nothing.
  qsizetype at = foods.size();
  if (!afterKey.isEmpty()) {
    const qsizetype i = edit_recipe_rules::indexOfFood(foods, afterKey);
    if (i < 0) return;
    at = i + 1;
  }
  FoodInfo line;
  line.isGroup = isGroup;
  foods.insert(at, line);
  const QString key = foods.at(at).key();
  mark(Field::foodList);
  // The rows are rebuilt before the focus is requested, so the new line's row exists when its key
  // is looked for.
  rebuildFood();
  Q_EMIT focusRequested(key, false);
}

// Enter goes from a name to its amount, and from an amount to a new line below. On a group it goes
// to the line below, and adds an ingredient only if the group is last.
void EditRecipeLogic::foodEnter(const QString& key, bool amount) {
  if (!recipe()) return;
  const auto& foods = *recipe()->foodList;
  const qsizetype i = edit_recipe_rules::indexOfFood(foods, key);
  if (i < 0) return;
  const FoodInfo& line = foods.at(i);
  if (line.isGroup) {
    if (i == foods.size() - 1) insertFood(line.key(), false);
    else Q_EMIT focusRequested(foods.at(i + 1).key(), false);
  } else if (!amount) {
    Q_EMIT focusRequested(line.key(), true);
  } else {
    insertFood(line.key(), false);
  }
}

void EditRecipeLogic::foodFocused(const QString& key) {
  if (!recipe()) return;
  const qsizetype i = edit_recipe_rules::indexOfFood(*recipe()->foodList, key);
  if (i < 0 || i == m_addFoodIndex) return;
  m_addFoodIndex = int(i);
  Q_EMIT addRowsChanged();
}

void EditRecipeLogic::toggleFoodMode() {
  if (!m_state) return;
  Q_EMIT focusDropped();
  if (!m_state->foodTextMode) {
    // The free text shows the lines as they are now; showing it converts nothing.
    m_foodText = m_state->recipeInfo.toSupFoodText();
    m_lastFoodText = m_foodText;
    Q_EMIT foodTextReset();
  } else {
    rebuildFood();
  }
  // The mode changes after the lines or the text are up to date, so the view that modesChanged()
  // brings up reads current content.
  m_state->foodTextMode = !m_state->foodTextMode;
  ports().setFoodTextMode(m_state->foodTextMode);
  Q_EMIT modesChanged();
}

void EditRecipeLogic::setFoodText(const QString& text) {
  if (!recipe() || text == m_lastFoodText) return;
  // The lines are counted before any row is made: a paste of many thousand lines made a row
  // for each on this thread.
  const QString food = AppTranslation::tr(u"食材"_s);
  qsizetype lines = 1, longest = 0;
  // Runs one step past the end so that the last line is measured too. For "ab\nc" lines end at 2
  // and 4, which gives two lines with a longest of 2.
  for (qsizetype at = 0, from = 0; at <= text.size(); ++at) {
    if (at < text.size() && text.at(at) != u'\n') continue;
    longest = std::max(longest, at - from);
    from = at + 1;
    if (at < text.size()) ++lines;
  }
  if (!withinLimit(lines, RecordLimits::kMaxIngredients, food) ||
      !withinLimit(longest, RecordLimits::kMaxIngredientText, food)) {
    // Goes back to the last accepted text, and foodTextReset() makes the input show it. The lines
    // in the recipe were not touched.
    m_foodText = m_lastFoodText;
    Q_EMIT foodTextReset();
    return;
  }
  m_lastFoodText = text;
  // An emptied text starts the list over rather than keeping the lines it no longer shows.
  if (text.trimmed().isEmpty()) recipe()->foodList = FoodInfo::defFoodList();
  else recipe()->supFoodTextToFoodList(text);
  // The whole list has been replaced, so the index of the formerly focused line says nothing about
  // the new one.
  m_addFoodIndex = -1;
  mark(Field::foodList);
  rebuildFood();
}

// ---- steps ----

void EditRecipeLogic::setStepText(const QString& key, const QString& text) {
  if (!recipe()) return;
  auto& steps = *recipe()->stepList;
  const qsizetype i = edit_recipe_rules::indexOfStep(steps, key);
  if (i < 0 || textOf(steps[i].description) == text) return;
  if (!withinLimit(text.size(), RecordLimits::kMaxStepText, AppTranslation::tr(u"步骤"_s))) return;
  steps[i].description = text;
  mark(Field::stepList);
}

void EditRecipeLogic::removeStep(const QString& key) {
  if (!recipe()) return;
  auto& steps = *recipe()->stepList;
  const qsizetype i = edit_recipe_rules::indexOfStep(steps, key);
  // Unlike the first ingredient line, the first step may be removed.
  if (i < 0) return;
  Q_EMIT focusDropped();
  steps.removeAt(i);
  mark(Field::stepList);
  rebuildSteps();
  // The removed step may have been the last to show its picture, whose hold then has to go.
  updatePictureHolds();
}

void EditRecipeLogic::addStep(const QString& afterKey) {
  if (!recipe() || m_closed) return;
  auto& steps = *recipe()->stepList;
  // Tested with the count after the insert; the length is 0 because the new step is blank.
  if (!stepsWithinLimits(steps.size() + 1, 0)) return;
  qsizetype at = steps.size();
  if (!afterKey.isEmpty()) {
    const qsizetype i = edit_recipe_rules::indexOfStep(steps, afterKey);
    if (i < 0) return;
    at = i + 1;
  }
  steps.insert(at, StepInfo());
  const QString key = steps.at(at).key();
  // Makes the new step the focused one before the rows are rebuilt, so the add row already belongs
  // under it.
  m_focusedStep = key;
  mark(Field::stepList);
  rebuildSteps();
  Q_EMIT addRowsChanged();
  Q_EMIT focusRequested(key, false);
}

void EditRecipeLogic::addPictureSteps(const QString& afterKey) { start(addPictureStepsTask(afterKey)); }

QCoro::Task<void> EditRecipeLogic::addPictureStepsTask(QString afterKey) {
  if (!recipe()) co_return;
  QPointer<EditRecipeLogic> self(this);
  const std::function<void()> closeLoading = showKitLoading(m_dialogs, this, false);
  QStringList names;
  try {
    auto picked = ports().pickPictures(20);
    names = co_await std::move(picked);
  } catch (const std::exception& error) {
    if (self) reportError(u"EditRecipe getMultiImage"_s, failureText(error));
  }
  // Stands outside the try and before the check of self, so the loading sign goes away after a
  // pick, after a failure and when the editor is gone.
  closeLoading();
  if (!self || !recipe() || names.isEmpty()) co_return;
  auto& steps = *recipe()->stepList;
  // Tests the whole batch at once: either all picked pictures become steps or none does.
  if (!stepsWithinLimits(steps.size() + names.size(), 0)) co_return;
  qsizetype at = steps.size();
  if (!afterKey.isEmpty()) {
    const qsizetype i = edit_recipe_rules::indexOfStep(steps, afterKey);
    // The step may have been removed while the picker was open; the pictures then go to the end
    // rather than being lost.
    if (i >= 0) at = i + 1;
  }
  // Raising the index with each insert keeps the picked order: after the step at index 1, three
  // pictures land at 2, 3 and 4.
  for (const QString& name : names) steps.insert(at++, StepInfo(name, std::nullopt));
  mark(Field::stepList);
  rebuildSteps();
  updatePictureHolds();
}

void EditRecipeLogic::stepFocused(const QString& key, bool focused) {
  // The add row stays under the last focused step, so a click on it still lands after the
  // input has lost the focus to it.
  if (!focused || key == m_focusedStep) return;
  m_focusedStep = key;
  Q_EMIT addRowsChanged();
}

void EditRecipeLogic::stepPictureEdited(const QString& key, const QVariant& reference) {
  if (!recipe()) return;
  auto& steps = *recipe()->stepList;
  const qsizetype i = edit_recipe_rules::indexOfStep(steps, key);
  if (i < 0) return;
  const QString value = reference.isNull() ? QString() : reference.toString();
  steps[i].imageUri = value.isEmpty() ? std::nullopt : std::optional<QString>(value);
  // A new picture is saved at once, not through the scheduler as typed text is.
  autoSaveUpdateRecipeFields({Field::stepList});
  rebuildSteps();
  updatePictureHolds();
}

void EditRecipeLogic::toggleStepMode() {
  if (!m_state) return;
  Q_EMIT focusDropped();
  const bool on = !m_state->stepTextMode;
  m_state->stepTextMode = on;
  ports().setStepTextMode(on);
  if (on) loadStepDocument();
  else rebuildSteps();
  Q_EMIT modesChanged();
  // Comes after modesChanged(), when the page has already been told to switch to the document.
  if (on) Q_EMIT stepDocumentShown();
}

void EditRecipeLogic::loadStepDocument() {
  if (!m_stepEditor || !recipe()) return;
  QVariantList steps;
  for (const StepInfo& step : *recipe()->stepList) {
    QVariantMap map;
    // An absent description or picture is left out of the map, so the editor can tell it from an
    // empty one.
    if (step.description) map.insert(u"description"_s, *step.description);
    if (step.imageUri) map.insert(u"imageUri"_s, *step.imageUri);
    steps << map;
  }
  m_loadingDocument = true;
  m_stepEditor->load(steps);
  m_loadingDocument = false;
}

bool EditRecipeLogic::stepsWithinLimits(qsizetype count, qsizetype longest) {
  const QString field = AppTranslation::tr(u"步骤"_s);
  // The second test runs only if the first passes, so a list that breaks both limits shows one
  // message.
  return withinLimit(count, RecordLimits::kMaxSteps, field) && withinLimit(longest, RecordLimits::kMaxStepText, field);
}

void EditRecipeLogic::applyDocumentSteps(const QList<StepInfo>& steps) {
  // Steps equal to the kept ones change nothing, which spares a save and new rows when the
  // document reports an edit without effect.
  if (!recipe() || edit_recipe_rules::sameSteps(*recipe()->stepList, steps)) return;
  // Checked before any row is made: a paste past the bounds would be refused at every save.
  qsizetype longest = 0;
  for (const StepInfo& step : steps) longest = std::max(longest, step.description ? step.description->size() : 0);
  if (!stepsWithinLimits(steps.size(), longest)) {
    // The document shows again what is kept, once its own change has ended.
    QMetaObject::invokeMethod(this, [self = QPointer<EditRecipeLogic>(this)] {
      if (self) self->loadStepDocument();
    }, Qt::QueuedConnection);
    return;
  }
  recipe()->stepList = steps;
  mark(Field::stepList);
  rebuildSteps();
  updatePictureHolds();
}

void EditRecipeLogic::pickDocumentPicture() { start(pickDocumentPictureTask()); }

QCoro::Task<void> EditRecipeLogic::pickDocumentPictureTask() {
  QPointer<EditRecipeLogic> self(this);
  std::optional<QString> name;
  try {
    auto picked = ports().pickPicture();
    name = co_await std::move(picked);
  } catch (const std::exception& error) {
    if (self) reportError(u"EditRecipe getSingleImage"_s, failureText(error));
    co_return;
  }
  if (!self || !name || name->isEmpty()) co_return;
  // The picker already stored the picture: its stored name is what the document embeds.
  if (m_telemetry) m_telemetry->info(u"onImagePickCallback="_s + *name);
  // Only the name is announced here. The steps change when stepDocumentEdited() reads them from
  // the document.
  Q_EMIT documentPicturePicked(*name);
}

// ---- dragging ----

bool EditRecipeLogic::dragMove(const QString& dragged, const QString& other) {
  if (!recipe()) return false;
  const QList<FoodInfo> foodsBefore = *recipe()->foodList;
  const QList<StepInfo> stepsBefore = *recipe()->stepList;
  const bool accepted = edit_recipe_rules::dragMove(dragged, other, *recipe()->foodList, *recipe()->stepList);
  // A line dropped on itself is accepted but has not moved, so nothing is saved.
  if (!accepted || dragged == other) return accepted;
  // The key's prefix tells which of the two lists the move has changed, and only that one is
  // marked and rebuilt.
  if (dragged.startsWith(edit_recipe_rules::kFoodKeyPrefix)) {
    m_addFoodIndex = -1;
    mark(Field::foodList);
    rebuildFood();
  } else if (dragged.startsWith(edit_recipe_rules::kStepKeyPrefix)) {
    mark(Field::stepList);
    rebuildSteps();
  }
  return accepted;
}

// ---- records ----

void EditRecipeLogic::addNoteOnClick() { start(addNoteTask()); }

QCoro::Task<void> EditRecipeLogic::addNoteTask() {
  if (!recipe()) co_return;
  QPointer<EditRecipeLogic> self(this);
  auto opened = ports().newRecord(recipe()->uid);
  const std::optional<ExperienceInfo> record = co_await std::move(opened);
  if (!self || !recipe()) co_return;
  if (record) {
    ExperienceInfo stored = *record;
    try {
      // The holder stores the record first, and what it returns is shown. If it throws, the page's
      // list stays as it was, so no record appears that was not stored.
      if (m_recipes) stored = m_recipes->addExpFromData(*record);
      if (!recipe()->expList) recipe()->expList = QList<ExperienceInfo>();
      recipe()->expList->prepend(stored);
      if (m_syncs) m_syncs->request();
    } catch (const std::exception& error) {
      reportError(u"EditRecipe addExpFromData"_s, failureText(error));
      showFailureBar();
    }
  }
  rebuildRecords();
}

void EditRecipeLogic::openExperience(const QString& uid) { start(openExperienceTask(uid)); }

QCoro::Task<void> EditRecipeLogic::openExperienceTask(QString uid) {
  if (!recipe() || !recipe()->expList || !m_recipes) co_return;
  std::optional<ExperienceInfo> record;
  for (const ExperienceInfo& e : *recipe()->expList)
    if (e.uid == uid) record = e;
  if (!record) co_return;
  QPointer<EditRecipeLogic> self(this);
  auto opened = ports().updateRecord(*m_recipes, *record);
  const std::optional<ExperienceInfo> changed = co_await std::move(opened);
  if (!self || !recipe()) co_return;
  if (changed && recipe()->expList) {
    // The changed record replaces the one with its uid and moves to the front of the list.
    recipe()->expList->removeIf([&](const ExperienceInfo& e) { return e.uid == changed->uid; });
    recipe()->expList->prepend(*changed);
  }
  rebuildRecords();
}

void EditRecipeLogic::delExperience(const QString& uid) {
  if (!recipe() || !recipe()->expList) return;
  for (const ExperienceInfo& e : *recipe()->expList) {
    if (e.uid != uid) continue;
    try {
      if (m_recipes) m_recipes->delExp(e);
      if (m_syncs) m_syncs->request();
    } catch (const std::exception& error) {
      reportError(u"EditRecipe delExp"_s, failureText(error));
    }
    break;
  }
  // Done after the loop, because removing an element inside it would invalidate the loop's
  // iterators.
  recipe()->expList->removeIf([&](const ExperienceInfo& e) { return e.uid == uid; });
  rebuildRecords();
}

void EditRecipeLogic::copyExperience(const QString& uid) {
  if (!recipe() || !recipe()->expList) return;
  for (const ExperienceInfo& e : *recipe()->expList) {
    if (e.uid != uid) continue;
    // A record without text copies nothing and shows no message.
    if (e.content && !e.content->isEmpty()) {
      if (m_clipboard) m_clipboard->copy(*e.content);
      snack(AppTranslation::tr(u"复制成功"_s), SnackBarColor::ok);
    }
    return;
  }
}

void EditRecipeLogic::toTextDoc() {
  // The tip is cleared before modesChanged(), so that the page finds it gone when it reads its
  // values again.
  ports().clearFoodTextTip();
  Q_EMIT modesChanged();
  ports().openTextGuide();
}

// ---- rows ----

void EditRecipeLogic::rebuildFood() {
  QList<EditFoodRow> rows;
  if (recipe()) {
    const auto& foods = *recipe()->foodList;
    for (qsizetype i = 0; i < foods.size(); ++i) {
      const FoodInfo& f = foods.at(i);
      rows << EditFoodRow{f.key(), f.proportionKey(), f.isGroup, textOf(f.name), textOf(f.proportion), int(i),
                          i == foods.size() - 1};
    }
  }
  // Rows with equal keys count as the same line, even if the text or the place differs. Without a
  // recipe the new list is empty and the model is emptied with it.
  m_foodModel.updateRows(rows, [](const EditFoodRow& a, const EditFoodRow& b) { return a.key == b.key; });
  Q_EMIT addRowsChanged();
}

void EditRecipeLogic::rebuildSteps() {
  QList<EditStepRow> rows;
  if (recipe()) {
    const auto& steps = *recipe()->stepList;
    for (qsizetype i = 0; i < steps.size(); ++i) {
      const StepInfo& s = steps.at(i);
      rows << EditStepRow{s.key(), textOf(s.description), textOf(s.imageUri), int(i), i == steps.size() - 1};
    }
  }
  // Steps are matched by key for the same reason as ingredients: an insert above a step changes
  // its index but not which step it is.
  m_stepModel.updateRows(rows, [](const EditStepRow& a, const EditStepRow& b) { return a.key == b.key; });
  Q_EMIT addRowsChanged();
}

void EditRecipeLogic::rebuildRecords() {
  QList<DetailsRecordRow> rows;
  if (recipe() && recipe()->expList)
    for (const ExperienceInfo& record : *recipe()->expList) rows << detailsRecordRow(record);
  m_recordModel.updateRows(rows, [](const DetailsRecordRow& a, const DetailsRecordRow& b) { return a.uid == b.uid; });
}

void EditRecipeLogic::refreshAll() {
  rebuildFood();
  rebuildSteps();
  rebuildRecords();
  // Comes with every full refresh, so the pictures of a recipe just opened are held from the
  // start.
  updatePictureHolds();
  Q_EMIT recipeChanged();
}

// ---- picture holds ----

void EditRecipeLogic::updatePictureHolds() {
  // Holds follow the difference between the pictures shown and those held. With {a, b} held and
  // {b, c} shown, c is held and then a released. A picture used in two places is held once, and a
  // closed page shows none, which releases everything.
  QSet<QString> shown;
  if (recipe() && !m_closed) {
    if (recipe()->coverUri && !recipe()->coverUri->isEmpty()) shown.insert(*recipe()->coverUri);
    for (const StepInfo& s : *recipe()->stepList)
      if (s.imageUri && !s.imageUri->isEmpty()) shown.insert(*s.imageUri);
  }
  for (const QString& reference : shown)
    if (!m_heldPictures.contains(reference)) ports().holdPicture(reference);
  for (const QString& reference : std::as_const(m_heldPictures))
    if (!shown.contains(reference)) ports().releasePicture(reference);
  m_heldPictures = shown;
}

// Gives back all holds at once. The set is cleared afterwards, so a second call releases nothing
// twice.
void EditRecipeLogic::releasePictureHolds() {
  if (m_heldPictures.isEmpty()) return;
  for (const QString& reference : std::as_const(m_heldPictures)) ports().releasePicture(reference);
  m_heldPictures.clear();
}

void EditRecipeLogic::reportError(const QString& what, const QString& detail) const {
  if (m_telemetry) m_telemetry->error(what, detail);
}

void EditRecipeLogic::snack(const QString& text, SnackBarColor colour) {
  showKitSnack(m_dialogs, qmlEngine(this), text, static_cast<int>(colour));
}

void EditRecipeLogic::showFailureBar() {
  // Stays at the bottom until dismissed: the user has to know the edit was not stored.
  if (m_dialogs) m_dialogs->showFailureBar(AppTranslation::tr(u"抱歉，发生了未知异常，可以重新尝试。如还是失败，请联系客服。"_s));
}
