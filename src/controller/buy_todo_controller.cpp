/*
 * Keeps the shopping list in two forms: m_list holds the entries (a recipe with its lines, or a
 * single line), and m_typeFoodList groups the same lines by name through raw pointers into m_list.
 * A change to the entries is followed by a rebuild of the rows, a refresh of both models and a
 * store of the list as text. The rebuild also writes each row's position into its lines, so it has
 * to come before the store. When the store fails, the last stored text is read back and the
 * exception goes on to the caller.
 */
#include "controller/buy_todo_controller.h"

#include "controller/holder_settings.h"
#include "controller/i_analytics_recorder.h"
#include "controller/inventory_controller.h"
#include "controller/recipe_controller.h"
#include "data/db/dao_factory.h"
#include "data/info/food_info.h"

#include <QHash>
#include <QSet>

#include <algorithm>

using namespace Qt::StringLiterals;

namespace {
QVariantMap lineRow(const TodoFoodInfo& l) {
  return {{u"name"_s, l.name.value_or(QString())},
          {u"proportion"_s, l.proportion.value_or(QString())},
          {u"isDone"_s, l.isDone}};
}

TodoFoodInfo singleLine(const QString& name, const std::optional<QString>& amount) {
  TodoFoodInfo line;
  line.isDone = false;
  line.name = name;
  line.proportion = amount;
  return line;
}

BuyTodoInfo singleEntry(const QString& name, const std::optional<QString>& amount) {
  BuyTodoInfo entry;
  entry.type = BuyTodoInfo::kTypeSingle;
  entry.singFoodInfo = singleLine(name, amount);
  return entry;
}

// Rows keep the order the user gave them (equal positions keep list order).
void sortByIndex(QList<TodoFoodGroupInfo>& rows) {
  std::stable_sort(rows.begin(), rows.end(),
                   [](const TodoFoodGroupInfo& a, const TodoFoodGroupInfo& b) { return a.index() < b.index(); });
}

// The position goes into every line of the row, so the next build can sort by it. Rows are
// numbered from 0 without gaps.
void renumber(QList<TodoFoodGroupInfo>& rows) {
  for (qsizetype i = 0; i < rows.size(); ++i) rows[i].setIndex(i);
}

// A copy of the list that shares no storage with it. The by-ingredient rows point at the
// holder's lines, and a copy that shared a line list with it would make the holder's next
// write detach, leaving the rows on the copy's lines (stale, then freed).
QList<BuyTodoInfo> unsharedCopy(const QList<BuyTodoInfo>& list) {
  QList<BuyTodoInfo> out;
  out.reserve(list.size());
  for (const auto& entry : list) {
    BuyTodoInfo copy = entry;
    if (copy.todoRecipeInfo && copy.todoRecipeInfo->todoFoodList) copy.todoRecipeInfo->todoFoodList->detach();
    out << std::move(copy);
  }
  return out;
}

// Members of a row in reverse order of their lines in the list (the newest first, as new
// lines join their row), so that a rebuild after the lines got their index shows them in the
// same order as the build before.
void orderMembers(QList<TodoFoodGroupInfo>& rows, const QHash<const TodoFoodInfo*, qsizetype>& place) {
  for (auto& row : rows)
    std::stable_sort(row.sonList.begin(), row.sonList.end(), [&](const TodoFoodSonInfo& a, const TodoFoodSonInfo& b) {
      // Descending places: a row with lines at places 0 and 3 of the list shows the one at 3
      // first.
      return place.value(a.singFoodInfo) > place.value(b.singFoodInfo);
    });
}

// The lines an entry counts when added: 1 for a single line, else its lines (at least 1).
qint64 addedCount(const BuyTodoInfo& entry) {
  if (entry.type != BuyTodoInfo::kTypeRecipe || !entry.todoRecipeInfo || !entry.todoRecipeInfo->todoFoodList) return 1;
  return std::max<qint64>(1, entry.todoRecipeInfo->todoFoodList->size());
}
}  // namespace

// ---------------------------------------------------------------- TodoFoodGroupInfo

TodoFoodGroupInfo TodoFoodGroupInfo::itemInfo(const TodoFoodSonInfo& member) {
  // The row takes the name of its first line; later lines join only under an equal name.
  // singFoodInfo must not be null.
  TodoFoodGroupInfo g;
  g.name = member.singFoodInfo->name;
  g.sonList << member;
  return g;
}

qint64 TodoFoodGroupInfo::index() const {
  // The first line speaks for the row, since setIndex gives all its lines one position. When a
  // rename brings together lines with different stored positions, the one that comes first in the
  // list decides where the row sorts.
  if (sonList.isEmpty()) return 0;
  return sonList.first().singFoodInfo->index.value_or(0);
}

bool TodoFoodGroupInfo::isDone() const {
  // One open line keeps the whole row open. An empty row would count as done.
  return std::all_of(sonList.begin(), sonList.end(), [](const TodoFoodSonInfo& s) { return s.singFoodInfo->isDone; });
}

bool TodoFoodGroupInfo::isOpen() const {
  return std::any_of(sonList.begin(), sonList.end(),
                     [](const TodoFoodSonInfo& s) { return s.singFoodInfo->open.value_or(0) == 1; });
}

QList<ProportionInfo> TodoFoodGroupInfo::mergeAmounts(const QList<const TodoFoodInfo*>& lines) {
  QList<ProportionInfo> collected;
  for (const TodoFoodInfo* line : lines) {
    const QString text = line->proportion.value_or(QString());
    if (text.isEmpty()) continue;
    const ProportionInfo amount = ProportionInfo::decode(text);
    bool taken = false;
    // Each amount goes into the first collected one that accepts it, whose unit then stays:
    // "200g", "2个" and "1kg" give 1200 g and 2 个. An amount without a number, such as "适量", does
    // not merge and keeps its own place.
    for (auto& c : collected)
      if (c.merge(amount)) {
        taken = true;
        break;
      }
    if (!taken) collected << ProportionInfo::decode(text);
  }
  return collected;
}

QString TodoFoodGroupInfo::amountText(const QList<ProportionInfo>& amounts) {
  QStringList texts;
  for (const auto& a : amounts) {
    // A counted amount is written anew from its sum and unit, one without a number as the user
    // wrote it. 1200 g and 2 个 read "1200g+2个"; blank texts are left out, so no stray plus sign
    // appears.
    const QString t =
        (a.count ? ProportionInfo::_doubleToShowText(*a.count) + a.unit.value_or(QString()) : a.proportion).trimmed();
    if (!t.isEmpty()) texts << t;
  }
  return texts.join(u'+');
}

QString TodoFoodGroupInfo::proportion() const {
  QList<const TodoFoodInfo*> lines;
  // Only what is still to be bought counts: with 200g ticked and 300g open the row shows "300g".
  // Once both are ticked it falls back to all lines and shows "500g" instead of nothing.
  for (const auto& s : sonList)
    if (!s.singFoodInfo->isDone) lines << s.singFoodInfo;
  if (lines.isEmpty())
    for (const auto& s : sonList) lines << s.singFoodInfo;
  return amountText(mergeAmounts(lines));
}

QList<ProportionInfo> TodoFoodGroupInfo::noClearProportionList() const {
  // Ticked lines count here too, unlike in proportion().
  QList<const TodoFoodInfo*> lines;
  for (const auto& s : sonList) lines << s.singFoodInfo;
  return mergeAmounts(lines);
}

QString TodoFoodGroupInfo::noClearProportion() const { return amountText(noClearProportionList()); }

void TodoFoodGroupInfo::setIndex(qint64 position) {
  // Writes through the pointers into the lines the row was built from, so the position is stored
  // with the list; the row has no copy of its own. setDone and setOpen work the same way.
  for (auto& s : sonList) s.singFoodInfo->index = position;
}

void TodoFoodGroupInfo::setDone(bool done) {
  for (auto& s : sonList) s.singFoodInfo->isDone = done;
}

void TodoFoodGroupInfo::setOpen(bool open) {
  for (auto& s : sonList) s.singFoodInfo->open = open ? 1 : 0;
}

// ---------------------------------------------------------------- BuyTodoController

BuyTodoController::BuyTodoController(HolderContext context, QObject* parent)
    : QObject(parent),
      m_ctx(context),
      m_recipeModel({"type", "name", "recipeId", "picUrl", "isDone", "lines"}),
      m_foodModel({"name", "proportion", "isDone", "isOpen", "isSelect", "index", "memberCount"}),
      m_load(this, [this]() -> MyDatabase& { return m_ctx.daos.db(); }, u"shopping list load error"_s,
             {.started =
                  [this] {
                    updateIsTypeFood();
                    setPagerState(PagerState::loading);
                  },
              .read =
                  [] {
                    // The text only: it is read as a list here, where a damaged one is logged.
                    return HolderLoad<std::optional<QString>>::Read(
                        [](ReadSnapshot& on) { return on.first().otherDao().contentOf(OtherInfo::kShoppingList); });
                  },
              .swapIn = [this](const std::optional<QString>& stored) { swapIn(stored); },
              .failed = [this] { setPagerState(PagerState::error); }}) {}

QVariantMap BuyTodoController::toRow(const BuyTodoInfo& entry) {
  // Both kinds of entry get the same shape, a single line appearing as an entry with one line. The
  // keys must match the names given to m_recipeModel in the constructor.
  QVariantList lines;
  QString nameText;
  QString recipeId;
  QString picUrl;
  bool done = false;
  if (entry.type == BuyTodoInfo::kTypeRecipe && entry.todoRecipeInfo) {
    const auto& g = *entry.todoRecipeInfo;
    nameText = g.name.value_or(QString());
    recipeId = g.recipeId.value_or(QString());
    picUrl = g.picUrl.value_or(QString());
    done = g.isDone();
    if (g.todoFoodList)
      for (const auto& l : *g.todoFoodList) lines << lineRow(l);
  } else if (entry.singFoodInfo) {
    nameText = entry.singFoodInfo->name.value_or(QString());
    done = entry.singFoodInfo->isDone;
    lines << lineRow(*entry.singFoodInfo);
  }
  return {{u"type"_s, entry.type}, {u"name"_s, nameText}, {u"recipeId"_s, recipeId},
          {u"picUrl"_s, picUrl},   {u"isDone"_s, done},   {u"lines"_s, lines}};
}

QVariantMap BuyTodoController::toRow(const TodoFoodGroupInfo& g) {
  // The amount and the flags are worked out now, while the pointers in the row are valid. The keys
  // must match the names given to m_foodModel.
  return {{u"name"_s, g.name.value_or(QString())},
          {u"proportion"_s, g.proportion()},
          {u"isDone"_s, g.isDone()},
          {u"isOpen"_s, g.isOpen()},
          {u"isSelect"_s, g.isSelect},
          {u"index"_s, g.index()},
          {u"memberCount"_s, g.sonList.size()}};
}

void BuyTodoController::setPagerState(PagerState state) {
  if (m_pagerState == state) return;
  m_pagerState = state;
  Q_EMIT pagerStateChanged();
}

void BuyTodoController::refreshViews() {
  m_load.edited();
  // Mapped at once: the by-ingredient rows point into the list, so no view may keep a
  // share of the list or of the rows past the next change.
  QList<QVariantMap> entries, groups;
  // as_const keeps the loop from detaching the list; a detach would move the lines that the rows
  // point at.
  for (const auto& e : std::as_const(m_list)) entries << toRow(e);
  for (const auto& g : std::as_const(m_typeFoodList)) groups << toRow(g);
  const auto same = [](const QVariantMap& r) { return r; };
  m_recipeModel.setList(entries, same);
  m_foodModel.setList(groups, same);
  // Signalled on each refresh, even when the flag itself has not changed.
  Q_EMIT isTypeFoodChanged();
}

void BuyTodoController::swapIn(const std::optional<QString>& stored) {
  m_stored.read(stored, &BuyTodoInfo::fromJson, u"shopping list"_s);
  m_list = m_stored.values();
  // modifySave returns to this text when a later store fails.
  m_lastStored = stored;
  // The old rows point into the list just replaced, so they are rebuilt before refreshViews maps
  // them.
  loadFoodGroupList();
  updateIsExistDone();
  // A damaged text sets the error state, yet the views are still filled with the values that
  // m_stored gives.
  setPagerState(m_stored.isDamaged() ? PagerState::error : PagerState::ok);
  refreshViews();
}

void BuyTodoController::updateIsTypeFood(std::optional<bool> value) {
  // With a value the setting is changed first; without one it is only read again. Either way the
  // signal goes out only when the cached flag differs.
  if (value) m_ctx.settings.setIsBuyTodoTypeFood(*value);
  const bool v = m_ctx.settings.isBuyTodoTypeFood();
  if (v == m_isTypeFood) return;
  m_isTypeFood = v;
  Q_EMIT isTypeFoodChanged();
}

// Needed after each change to which lines m_list holds or where they lie in memory, as the old
// rows would point at lines that are gone. It also writes the row positions into the lines.
void BuyTodoController::loadFoodGroupList() { m_typeFoodList = getTypeFoodList(m_list); }

void BuyTodoController::updateIsExistDone() {
  bool done = false;
  // One ticked line anywhere is enough, in a recipe or on its own. Only m_list is read, so this
  // may run before the rows are rebuilt.
  for (const auto& e : std::as_const(m_list)) {
    if (e.type == BuyTodoInfo::kTypeRecipe && e.todoRecipeInfo && e.todoRecipeInfo->todoFoodList)
      done = done || std::any_of(e.todoRecipeInfo->todoFoodList->begin(), e.todoRecipeInfo->todoFoodList->end(),
                                 [](const TodoFoodInfo& l) { return l.isDone; });
    else if (e.type == BuyTodoInfo::kTypeSingle && e.singFoodInfo)
      done = done || e.singFoodInfo->isDone;
  }
  if (done == m_isExistDone) return;
  m_isExistDone = done;
  Q_EMIT isExistDoneChanged();
}

void BuyTodoController::refreshAndSave() {
  // The views change before the store; if that fails, modifySave refreshes them a second time with
  // the stored state.
  refreshViews();
  modifySave();
}

void BuyTodoController::modifySave() {
  m_load.edited();
  const std::optional<QString> text = m_stored.textFor(unsharedCopy(m_list));
  // Without a text nothing is written, and m_lastStored stays as it was.
  if (!text) return;
  try {
    m_ctx.daos.otherDao().updateBuyTodo(*text);
  } catch (...) {
    // What is shown stays what is stored; the caller tells the user.
    const std::exception_ptr failure = std::current_exception();
    // List, rows, flag and views all go back to the last stored text. This replaces the lines, so
    // references and pointers into the old list must not be used after a failure.
    m_stored.read(m_lastStored, &BuyTodoInfo::fromJson, u"shopping list"_s);
    m_list = m_stored.values();
    loadFoodGroupList();
    updateIsExistDone();
    refreshViews();
    std::rethrow_exception(failure);
  }
  // Set only after the write went through, so the fallback is a text that storage has taken.
  m_lastStored = text;
}

void BuyTodoController::runShoppingAdd(const std::optional<QString>& source, const std::function<qint64()>& step) {
  // The step makes and stores the whole change and returns the number of lines added. If the store
  // throws, the exception leaves the step before there is a count.
  runCountedAdd(m_ctx.analytics, source, &ProductAnalyticsEventDraft::shoppingItemAddStarted,
                &ProductAnalyticsEventDraft::shoppingItemAddFinished, false, step);
}

void BuyTodoController::addFoodToList(const BuyTodoInfo& entry, const std::optional<QString>& analyticsSource) {
  m_load.beforeEdit();
  runShoppingAdd(analyticsSource, [&] {
    // New entries go on top, which is where topLineKey() looks.
    m_list.prepend(entry);
    loadFoodGroupList();
    refreshAndSave();
    return qint64(1);
  });
}

qint64 BuyTodoController::insertRecipe(const RecipeInfo& recipe) {
  m_load.beforeEdit();
  BuyTodoInfo entry;
  // A recipe without ingredients still gets a place on the list: one line with its own name and
  // the amount "1".
  if (FoodInfo::isNull(recipe.foodList)) {
    entry = singleEntry(recipe.recipeNameShow(), u"1"_s);
  } else {
    entry.type = BuyTodoInfo::kTypeRecipe;
    entry.todoRecipeInfo = TodoRecipeInfo::recipe(recipe);
  }
  m_list.prepend(entry);
  loadFoodGroupList();
  refreshAndSave();
  // Counted on the local entry, so a recipe with five lines reports 5 and the single line above
  // reports 1.
  return addedCount(entry);
}

void BuyTodoController::addRecipeToList(const RecipeInfo& recipe, const std::optional<QString>& analyticsSource) {
  runShoppingAdd(analyticsSource, [&] { return insertRecipe(recipe); });
}

void BuyTodoController::addUidRecipeToList(const std::optional<QString>& recipeId, const QString& name) {
  // The recipe's ingredients are added only when it can be looked up. With no id, no recipe
  // controller or no such recipe, one line with the given name and the amount "1" takes its place.
  if (recipeId && m_recipes) {
    if (auto recipe = m_recipes->getRecipe(recipeId, false)) {
      addRecipeToList(*recipe);
      return;
    }
  }
  addFoodToList(singleEntry(name, u"1"_s));
}

void BuyTodoController::addSelectRecipeListToList(const QList<RecipeAddToTodoItem>& picks) {
  m_load.beforeEdit();
  if (picks.isEmpty()) return;
  // A list that could not be stored is put back, so the screen and storage agree and the
  // caller can say so.
  const QList<BuyTodoInfo> before = unsharedCopy(m_list);
  try {
    runShoppingAdd(u"meal_plan"_s, [&] {
      qint64 count = 0;
      // Going backwards while prepending keeps the order of the picks: for A, B, C the list gets
      // C, then B, then A on top, and reads A, B, C.
      for (auto it = picks.crbegin(); it != picks.crend(); ++it) {
        BuyTodoInfo entry = BuyTodoInfo::recipeSelect(*it);
        count += addedCount(entry);
        m_list.prepend(entry);
      }
      loadFoodGroupList();
      refreshAndSave();
      return count;
    });
  } catch (...) {
    // After a failed store modifySave has already gone back to the stored text; this also covers a
    // failure before the store, when some picks may be in the list already. The rows are rebuilt
    // because the assignment replaces the lines they point at.
    m_list = before;
    loadFoodGroupList();
    refreshViews();
    throw;
  }
}

qsizetype BuyTodoController::selectToBuyTodo(const QList<std::shared_ptr<InventoryInfo>>& items) {
  m_load.beforeEdit();
  if (items.isEmpty()) return 0;
  runShoppingAdd(u"inventory"_s, [&] {
    // Prepending in forward order puts the last item on top: A, B ends up as B, A. The lines carry
    // no amount, and each item loses its selection mark.
    for (const auto& item : items) {
      m_list.prepend(singleEntry(item->name.value_or(QString()), std::nullopt));
      item->isSelect = false;
    }
    loadFoodGroupList();
    refreshAndSave();
    return qint64(items.size());
  });
  return items.size();
}

void BuyTodoController::recordCompletion(bool done, const QString& source) {
  if (!m_ctx.analytics.isStarted()) return;
  m_ctx.analytics.record(
      ProductAnalyticsEventDraft::shoppingItemCompletionChanged(source, done ? u"completed"_s : u"reopened"_s));
}

void BuyTodoController::afterTick(bool done, const QString& source) {
  // The tick is already set in the line when this runs. The completion is recorded last, so a
  // store that throws leaves no record of it.
  updateIsExistDone();
  loadFoodGroupList();
  refreshAndSave();
  recordCompletion(done, source);
}

void BuyTodoController::updateSingFood(TodoFoodInfo& line) {
  m_ctx.settings.switchOffDoneBuyTodoTip();
  // The line must be one inside m_list, as from lineByKey(); a changed copy would not be stored.
  line.isDone = !line.isDone;
  afterTick(line.isDone, u"single_item"_s);
}

void BuyTodoController::updateFoodGroupItemState(TodoFoodInfo& line) {
  line.isDone = !line.isDone;
  afterTick(line.isDone, u"food_group"_s);
}

void BuyTodoController::reversalAllRecipeDoneState(TodoRecipeInfo& group) {
  if (group.todoFoodList) {
    // Read before the loop changes the lines. If any line is ticked, all become open; only a group
    // with none ticked becomes fully ticked. With one of three ticked, the first call leaves 0
    // ticked and the next one 3.
    const bool anyDone = std::any_of(group.todoFoodList->begin(), group.todoFoodList->end(),
                                     [](const TodoFoodInfo& l) { return l.isDone; });
    for (auto& l : *group.todoFoodList) l.isDone = !anyDone;
  }
  afterTick(group.isDone(), u"recipe_group"_s);
}

void BuyTodoController::renameTodoFood(TodoFoodInfo& line, const QString& name, const QString& amount) {
  // The stored position stays, so the line is placed as a known one in the rebuild. It may leave
  // its row and join the one that has the new name.
  line.name = name;
  line.proportion = amount;
  updateIsExistDone();
  loadFoodGroupList();
  refreshAndSave();
}

void BuyTodoController::renameRecipeTodo(TodoRecipeInfo& group, const QString& name) {
  group.name = name;
  updateIsExistDone();
  loadFoodGroupList();
  refreshAndSave();
}

void BuyTodoController::typeFoodReorder(int from, int to) {
  m_load.beforeEdit();
  // Positions outside the rows change nothing.
  if (from < 0 || from >= m_typeFoodList.size() || to < 0 || to >= m_typeFoodList.size()) return;
  m_typeFoodList.move(from, to);
  // Without the new numbers the next rebuild would sort the rows back. Moving the first of A, B, C
  // to the end gives B 0, C 1, A 2. The lines stay where they are in memory, so the rows need no
  // rebuild.
  setTodoFoodListIndex();
  refreshAndSave();
}

void BuyTodoController::setTodoFoodListIndex() { renumber(m_typeFoodList); }

void BuyTodoController::removeFoodList(const QList<TodoFoodGroupInfo>& groups) {
  m_load.beforeEdit();
  // Lines are recognised by address, not by name or key, so the groups must have been built from
  // the current m_list.
  QSet<const TodoFoodInfo*> members;
  for (const auto& g : groups)
    for (const auto& s : g.sonList) members.insert(s.singFoodInfo);
  QList<BuyTodoInfo> kept;
  // The loop must not detach the list: its lines would get new addresses and no longer be found
  // among the members.
  for (const auto& entry : std::as_const(m_list)) {
    if (entry.type == BuyTodoInfo::kTypeRecipe) {
      BuyTodoInfo copy = entry;
      QList<TodoFoodInfo> left;
      if (entry.todoRecipeInfo && entry.todoRecipeInfo->todoFoodList)
        for (const auto& l : *entry.todoRecipeInfo->todoFoodList)
          if (!members.contains(&l)) left << l;
      // A recipe with no line left goes away as a whole. This also catches an entry without recipe
      // data, which the next line could not handle.
      if (left.isEmpty()) continue;
      copy.todoRecipeInfo->todoFoodList = left;
      kept << copy;
    } else if (entry.type == BuyTodoInfo::kTypeSingle) {
      if (entry.singFoodInfo && members.contains(&*entry.singFoodInfo)) continue;
      kept << entry;
    } else {
      kept << entry;
    }
  }
  // From here on the groups and the old rows point at lines that are gone; only m_list is read
  // until the rows are rebuilt.
  m_list = kept;
  updateIsExistDone();
  loadFoodGroupList();
  refreshViews();
  modifySave();
}

void BuyTodoController::clearDoneList() {
  m_load.beforeEdit();
  // Copies of the ticked lines, which outlive the replaced list and are offered to the inventory
  // below.
  QList<TodoFoodInfo> removed;
  QList<BuyTodoInfo> kept;
  for (const auto& entry : std::as_const(m_list)) {
    if (entry.type == BuyTodoInfo::kTypeRecipe) {
      BuyTodoInfo copy = entry;
      QList<TodoFoodInfo> left;
      if (entry.todoRecipeInfo && entry.todoRecipeInfo->todoFoodList)
        for (const auto& l : *entry.todoRecipeInfo->todoFoodList) (l.isDone ? removed : left) << l;
      // A recipe whose lines were all ticked disappears with them; otherwise it stays with its
      // open lines.
      if (left.isEmpty()) continue;
      copy.todoRecipeInfo->todoFoodList = left;
      kept << copy;
    } else if (entry.type == BuyTodoInfo::kTypeSingle && entry.singFoodInfo && entry.singFoodInfo->isDone) {
      removed << *entry.singFoodInfo;
    } else {
      kept << entry;
    }
  }
  m_list = kept;
  m_ctx.settings.switchOffClearBuyTodoTip();
  addToBuyTodoToInventory(removed);
  updateIsExistDone();
  loadFoodGroupList();
  refreshViews();
  modifySave();
}

void BuyTodoController::clearAllList() {
  m_load.beforeEdit();
  // All lines are collected, ticked or not, and copied before the list is emptied.
  QList<TodoFoodInfo> lines;
  for (const auto& entry : std::as_const(m_list)) {
    if (entry.type == BuyTodoInfo::kTypeRecipe && entry.todoRecipeInfo && entry.todoRecipeInfo->todoFoodList)
      lines << *entry.todoRecipeInfo->todoFoodList;
    else if (entry.type == BuyTodoInfo::kTypeSingle && entry.singFoodInfo)
      lines << *entry.singFoodInfo;
  }
  m_list.clear();
  // The rows go together with the list, since they hold pointers into it.
  m_typeFoodList.clear();
  addToBuyTodoToInventory(lines);
  updateIsExistDone();
  refreshAndSave();
}

void BuyTodoController::addToBuyTodoToInventory(QList<TodoFoodInfo> lines) {
  // Nothing reaches the inventory unless the setting is mach and an inventory controller is
  // present.
  if (m_ctx.settings.todoDelAddInventoryType() != TodoDelAddInventoryType::mach || !m_inventory) return;
  // The rows point into the parameter, which is this method's own copy, so the positions written
  // while grouping do not touch the caller's lines. The rows are valid only until the method
  // returns.
  const QList<TodoFoodGroupInfo> groups = getTypeFoodListByTodoFoodInfo(lines);
  QList<TodoFoodGroupInfo> kept;
  for (const auto& g : groups)
    if (m_inventory->hasItemNamed(g.name)) kept << g;
  m_inventory->addTodoFoodToInventory(kept);
}

QList<BuyTodoInfo> BuyTodoController::listCopy() const { return unsharedCopy(m_list); }

QList<BuyTodoInfo> BuyTodoController::shareFoodTypeList() const {
  QList<BuyTodoInfo> out;
  // One plain entry for each row with its merged amount: flour 200g and flour 300g, both open,
  // become flour "500g".
  for (const auto& g : m_typeFoodList) out << singleEntry(g.name.value_or(QString()), g.proportion());
  return out;
}

TodoFoodInfo* BuyTodoController::lineByKey(qint64 key) {
  // The result points into m_list and is good only until the list next changes. Null means that no
  // line has the key.
  for (auto& entry : m_list) {
    if (entry.type == BuyTodoInfo::kTypeSingle && entry.singFoodInfo && entry.singFoodInfo->key == key)
      return &*entry.singFoodInfo;
    if (entry.type == BuyTodoInfo::kTypeRecipe && entry.todoRecipeInfo && entry.todoRecipeInfo->todoFoodList)
      for (auto& l : *entry.todoRecipeInfo->todoFoodList)
        if (l.key == key) return &l;
  }
  return nullptr;
}

TodoRecipeInfo* BuyTodoController::recipeOfLine(qint64 key) {
  for (auto& entry : m_list)
    if (entry.type == BuyTodoInfo::kTypeRecipe && entry.todoRecipeInfo && entry.todoRecipeInfo->todoFoodList)
      for (const auto& l : *entry.todoRecipeInfo->todoFoodList)
        if (l.key == key) return &*entry.todoRecipeInfo;
  return nullptr;
}

qint64 BuyTodoController::topLineKey() const {
  // 0 stands for no line: an empty list, or a top entry that holds none. For a recipe the key is
  // that of its first line.
  if (m_list.isEmpty()) return 0;
  const BuyTodoInfo& top = m_list.first();
  if (top.type == BuyTodoInfo::kTypeSingle && top.singFoodInfo) return top.singFoodInfo->key;
  if (top.type == BuyTodoInfo::kTypeRecipe && top.todoRecipeInfo && top.todoRecipeInfo->todoFoodList &&
      !top.todoRecipeInfo->todoFoodList->isEmpty())
    return top.todoRecipeInfo->todoFoodList->first().key;
  return 0;
}

// ---------------------------------------------------------------- the by-ingredient view

void BuyTodoController::addToTypeFoodList(QList<TodoFoodGroupInfo>& rows, TodoFoodInfo* line, bool secondPass,
                                          TodoRecipeInfo* group) {
  // The first pass takes the lines that have a position, the second those without, so each line is
  // placed exactly once.
  if (!line || line->index.has_value() == secondPass) return;
  const TodoFoodSonInfo member{line, group};
  const QString key = line->name.value_or(QString());
  for (auto& row : rows)
    if (row.name.value_or(QString()) == key) {
      row.sonList << member;
      return;
    }
  const TodoFoodGroupInfo fresh = TodoFoodGroupInfo::itemInfo(member);
  for (qsizetype i = 0; i < rows.size(); ++i) {
    const QString n = rows[i].name.value_or(QString());
    // A new name goes right after the first row whose name contains it or is contained in it: "egg
    // yolk" lands behind "egg". An empty name matches any row.
    if (key.contains(n) || n.contains(key)) {
      rows.insert(i + 1, fresh);
      return;
    }
  }
  // Names without a related row go to the top when they are new, and to the end when they already
  // have a position, as the sort then settles their place.
  if (secondPass)
    rows.prepend(fresh);
  else
    rows << fresh;
}

QList<TodoFoodGroupInfo> BuyTodoController::getTypeFoodList(QList<BuyTodoInfo>& list) {
  QList<TodoFoodGroupInfo> rows;
  // In the second pass both the entries and the lines of a recipe are taken backwards, because
  // unrelated new rows are prepended: C, B, A end up as A, B, C.
  const auto place = [&](BuyTodoInfo& entry, bool secondPass) {
    if (entry.type == BuyTodoInfo::kTypeSingle && entry.singFoodInfo) {
      addToTypeFoodList(rows, &*entry.singFoodInfo, secondPass);
    } else if (entry.type == BuyTodoInfo::kTypeRecipe && entry.todoRecipeInfo && entry.todoRecipeInfo->todoFoodList) {
      auto& lines = *entry.todoRecipeInfo->todoFoodList;
      if (!secondPass)
        for (auto& l : lines) addToTypeFoodList(rows, &l, false, &*entry.todoRecipeInfo);
      else
        for (auto it = lines.rbegin(); it != lines.rend(); ++it)
          addToTypeFoodList(rows, &*it, true, &*entry.todoRecipeInfo);
    }
  };
  // Maps the address of each line to its place in the list, counted from 0 across all entries, for
  // orderMembers.
  QHash<const TodoFoodInfo*, qsizetype> order;
  for (auto& entry : list) {
    place(entry, false);
    if (entry.type == BuyTodoInfo::kTypeSingle && entry.singFoodInfo) order.insert(&*entry.singFoodInfo, order.size());
    else if (entry.type == BuyTodoInfo::kTypeRecipe && entry.todoRecipeInfo && entry.todoRecipeInfo->todoFoodList)
      for (auto& l : *entry.todoRecipeInfo->todoFoodList) order.insert(&l, order.size());
  }
  // Has to run between the passes. A new line has no position and would read as 0, so sorting
  // afterwards would lose the place chosen for it.
  sortByIndex(rows);
  for (auto it = list.rbegin(); it != list.rend(); ++it) place(*it, true);
  orderMembers(rows, order);
  // New lines get their position here and count as known in the next build: bread on top of egg 0
  // and milk 1 gives bread 0, egg 1, milk 2.
  renumber(rows);
  return rows;
}

QList<TodoFoodGroupInfo> BuyTodoController::getTypeFoodListByTodoFoodInfo(QList<TodoFoodInfo>& lines) {
  // The same two passes over a flat list, without recipe groups. The rows point into the given
  // lines, which must outlive them and stay where they are.
  QList<TodoFoodGroupInfo> rows;
  QHash<const TodoFoodInfo*, qsizetype> order;
  for (auto& l : lines) {
    addToTypeFoodList(rows, &l, false);
    order.insert(&l, order.size());
  }
  sortByIndex(rows);
  // Backwards for the same reason as in getTypeFoodList: prepended rows then keep the order of the
  // lines.
  for (auto it = lines.rbegin(); it != lines.rend(); ++it) addToTypeFoodList(rows, &*it, true);
  orderMembers(rows, order);
  renumber(rows);
  return rows;
}
