/*
 * Holds the rules that pick recipes and works out which recipes a rule matches. Edits go to the
 * database first, then to m_list and the row model. Matching is done by RuleWalk, which goes
 * through a rule's terms, follows terms that name other rules, and combines the recipe lists they
 * give. A path set stops rules that refer to each other, and a memo keyed by uid saves complete
 * results for reuse. The same walk runs directly on the session's database or, through
 * matchInBackground, on a snapshot with copies of the rules.
 */
#include "controller/plan_condition_controller.h"

#include "controller/meal_time_controller.h"
#include "controller/tag_controller.h"
#include "data/db/dao_factory.h"
#include "data/db/db_reader.h"
#include "data/db/plan_condition_dao.h"
#include "data/db/recipe_dao.h"
#include "data/db/recipe_search.h"
#include "data/db/tag_dao.h"

#include <algorithm>
#include <functional>

using namespace Qt::StringLiterals;

PlanConditionController::PlanConditionController(HolderContext context, QObject* parent)
    : QObject(parent),
      m_ctx(context),
      m_model({"uid", "name", "mealTimeName", "isOpen", "count", "combineType", "index", "autoName"}),
      m_load(this, [this]() -> MyDatabase& { return m_ctx.daos.db(); }, u"pc cont load error"_s,
             {.started = [this] { setPagerState(PagerState::loading); },
              .read =
                  [] {
                    return HolderLoad<QList<PlanConditionInfo>>::Read([](ReadSnapshot& on) {
                      QList<PlanConditionInfo> loaded = on.first().planConditionDao().queryAllBean();
                      std::stable_sort(loaded.begin(), loaded.end(), SortInfo::Less{});
                      return loaded;
                    });
                  },
              .swapIn =
                  [this](QList<PlanConditionInfo> loaded) {
                    // The list is replaced before the state changes, so a slot run by
                    // pagerStateChanged already finds the new rules.
                    m_list = std::move(loaded);
                    setPagerState(PagerState::ok);
                    refreshList();
                  },
              .failed =
                  [this] {
                    setPagerState(PagerState::error);
                    refreshList();
                  }}) {}

QVariantMap PlanConditionController::toRow(const PlanConditionInfo& r) {
  return {{u"uid"_s, r.uid},
          {u"name"_s, r.name.value_or(QString())},
          {u"mealTimeName"_s, r.mealTimeName.value_or(QString())},
          {u"isOpen"_s, r.isOpen},
          {u"count"_s, r.count},
          {u"combineType"_s, r.combineType},
          {u"index"_s, r.index.value_or(QString())},
          {u"autoName"_s, r.autoNameText()}};
}

PlanConditionDao& PlanConditionController::dao() { return m_ctx.daos.planConditionDao(); }

void PlanConditionController::setPagerState(PagerState state) {
  if (m_pagerState == state) return;
  m_pagerState = state;
  Q_EMIT pagerStateChanged();
}

void PlanConditionController::refreshList() {
  m_load.edited();
  m_model.setList(m_list, &PlanConditionController::toRow);
}

void PlanConditionController::addBean(PlanConditionInfo& rule) {
  // Stored first: if the write throws, the held list stays as it was.
  dao().addBean(rule);
  m_list << rule;
  refreshList();
}

void PlanConditionController::updateBean(PlanConditionInfo& rule) {
  auto held = std::find_if(m_list.begin(), m_list.end(), [&](const PlanConditionInfo& r) { return r.uid == rule.uid; });
  // A rule that is not held is not written either.
  if (held == m_list.end()) return;
  dao().updateBean(rule);
  // The caller may pass the held element itself, which then needs no copy.
  if (&*held != &rule) *held = rule;
  refreshList();
}

void PlanConditionController::removeBean(const PlanConditionInfo& rule) {
  // Copied because rule may be an element of m_list, which removeIf moves or destroys while the
  // uid is still being compared.
  const QString uid = rule.uid;
  dao().delBean(uid);
  m_list.removeIf([&](const PlanConditionInfo& r) { return r.uid == uid; });
  refreshList();
}

void PlanConditionController::checkSortAndSave() {
  if (m_list.isEmpty() || !SortInfo::isNeedResortList(m_list)) return;
  SortInfo::resortList(m_list);
  // All held rules are written, not just those whose place changed.
  for (auto& rule : m_list) dao().updateBean(rule);
  refreshList();
}

QList<PlanConditionInfo> PlanConditionController::openPlanConditionInfoList() const {
  QList<PlanConditionInfo> out;
  for (const auto& r : m_list)
    if (r.isOpen == 1) out << r;
  return out;
}

// Groups the open rules by meal time, in the order of the meal-time list. With rules A (lunch), B
// (dinner), C (lunch) and meal times dinner, lunch, the result is dinner with B, then lunch with A
// and C.
QList<MealTimeAllConditionInfo> PlanConditionController::getSortPlanConditionToPlanList() {
  QList<MealTimeAllConditionInfo> groups;
  for (const auto& r : m_list) {
    if (r.isOpen != 1 || !r.mealTimeName || r.mealTimeName->isEmpty()) continue;
    auto g = std::find_if(groups.begin(), groups.end(),
                          [&](const MealTimeAllConditionInfo& x) { return x.mealTimeName == *r.mealTimeName; });
    if (g == groups.end())
      groups.push_back({*r.mealTimeName, {r}});
    else
      g->conditions << r;
  }
  QList<MealTimeAllConditionInfo> out;
  if (m_mealTimes) {
    for (const auto& m : m_mealTimes->getList()) {
      auto g = std::find_if(groups.begin(), groups.end(),
                            [&](const MealTimeAllConditionInfo& x) { return x.mealTimeName == m.planMealTimeName; });
      if (g == groups.end()) continue;
      out << *g;
      // Taken out once placed, so what remains in groups is just the names that no meal time
      // bears.
      groups.erase(g);
    }
  }
  // The remaining groups follow in the order their names first occurred; without a meal-time
  // holder that is all of them.
  out << groups;
  return out;
}

namespace {

// One match's walk through rules and terms, over the rules held when it began and the
// database it reads (the session's on the main thread, a snapshot's on the reader pool).
class RuleWalk {
public:
  using MatchMemo = PlanConditionController::MatchMemo;
  using Search = std::function<QList<RecipeInfo>(const QStringList&, RecipeSearchType)>;

  // held and db are kept by reference and must outlive the walk. Without withTags, tag terms match
  // nothing.
  RuleWalk(const QList<PlanConditionInfo>& held, MyDatabase& db, bool withTags, Search search)
      : m_held(held), m_db(db), m_withTags(withTags), m_search(std::move(search)) {}

  QList<RecipeInfo> term(const ConditionTag& term, QSet<QString> path, MatchMemo* memo) {
    MatchMemo local, cutShort;
    bool cut = false;
    return matchTerm(term, path, memo ? memo : &local, cutShort, cut);
  }

  QList<RecipeInfo> rule(const std::optional<PlanConditionInfo>& rule, QSet<QString> path, MatchMemo* memo) {
    if (!rule) return {};
    MatchMemo local, cutShort;
    if (!memo) memo = &local;
    // The memo knows a rule by its uid alone, so a memo filled before a rule was edited still
    // gives the old result. A rule already on the caller's path is matched anew.
    if (!path.contains(rule->uid) && memo->contains(rule->uid)) return memo->value(rule->uid);
    bool cut = false;
    QList<RecipeInfo> found = matchRule(*rule, path, memo, cutShort, cut);
    // A cut result depends on the path it was reached by, so it must not serve later calls.
    if (!cut) memo->insert(rule->uid, found);
    return found;
  }

private:
  // cut is set when a rule met again on the path left something out: such a result goes to
  // cutShort (this call's only), never to memo. path is the rules being matched above this
  // one; each call leaves it as it found it.
  QList<RecipeInfo> matchTerm(const ConditionTag& term, QSet<QString>& path, MatchMemo* memo, MatchMemo& cutShort,
                              bool& cut) {
    if (term.s.isEmpty()) return {};
    switch (term.i) {
    case 2: {
      // Ends a circle. If A names B and B names A, matching A puts A and B on the path; the term A
      // inside B then gives nothing and sets cut. B's result goes to cutShort, and A's is not
      // memoized.
      if (path.contains(term.s)) {
        cut = true;
        return {};
      }
      if (memo && memo->contains(term.s)) return memo->value(term.s);
      if (const auto known = cutShort.constFind(term.s); known != cutShort.cend()) {
        // Whatever uses a cut result is itself incomplete, so the mark is passed up and keeps the
        // caller out of memo.
        cut = true;
        return *known;
      }
      // The held rules are what is stored; the database is asked only for one not held.
      std::optional<PlanConditionInfo> rule;
      const auto held = std::find_if(m_held.cbegin(), m_held.cend(),
                                     [&](const PlanConditionInfo& r) { return r.uid == term.s; });
      if (held != m_held.cend())
        rule = *held;
      else
        rule = m_db.planConditionDao().queryReadable(term.s);
      if (!rule) return {};
      // Kept apart from cut, which an earlier term of the calling rule may have set already; this
      // rule's complete result can then still go to memo.
      bool innerCut = false;
      QList<RecipeInfo> found = matchRule(*rule, path, memo, cutShort, innerCut);
      // A result cut short by a rule met again on the path is kept too, for the rest of this
      // rule's match only: rules that refer to each other were otherwise walked again along
      // every path through them, without end in practice. Within the match such a rule's result
      // follows the first path that reached it; the next match starts afresh.
      if (innerCut) {
        cut = true;
        cutShort.insert(term.s, found);
      } else if (memo) {
        memo->insert(term.s, found);
      }
      return found;
    }
    case 1: {
      // The first two characters choose the search and are dropped, whatever they are: "02egg"
      // looks for "egg" as food, "03egg" in titles, and another code looks for "egg" in all.
      const QString code = term.s.left(2);
      const RecipeSearchType kind = code == u"02"_s   ? RecipeSearchType::food
                                    : code == u"03"_s ? RecipeSearchType::title
                                                      : RecipeSearchType::all;
      const QString text = term.s.mid(2);
      // A value shorter than its code searches nothing.
      if (text.isEmpty()) return {};
      // The text is passed as one word; spaces in it are not split here.
      return m_search({text}, kind);
    }
    case 0: {
      if (!m_withTags) return {};
      // A top tag takes its children's recipes too.
      auto tag = m_db.tagDao().getTag(term.s, true, true);
      if (!tag || !tag->recipeList) return {};
      return *tag->recipeList;
    }
    default: return {};
    }
  }

  QList<RecipeInfo> matchRule(const PlanConditionInfo& rule, QSet<QString>& path, MatchMemo* memo,
                              MatchMemo& cutShort, bool& cut) {
    if (rule.expression.isEmpty()) return {};
    // One set for the whole walk: a copy at each level made a long chain quadratic.
    const bool entered = !path.contains(rule.uid);
    // A rule the caller had already put on the path is neither added nor removed here, so the
    // caller's entry survives.
    if (entered) path.insert(rule.uid);
    QList<QList<RecipeInfo>> lists;
    // A term that finds nothing still adds its empty list, so combineRecipeList gets one list per
    // term.
    for (const auto& term : rule.expression) lists << matchTerm(term, path, memo, cutShort, cut);
    if (entered) path.remove(rule.uid);
    return RecipeDao::combineRecipeList(rule.combine(), lists);
  }

  const QList<PlanConditionInfo>& m_held;
  MyDatabase& m_db;
  const bool m_withTags;
  const Search m_search;
};

// The returned search refers to db and may be used only while db lives.
RuleWalk::Search searchOn(MyDatabase& db) {
  return [&db](const QStringList& words, RecipeSearchType kind) {
    return db.recipeDao().searchRecipeTypeList(words, kind);
  };
}

}  // namespace

// Reads the session's database in the calling thread. Passing the same memo to several calls lets
// them share the results of rules they have in common.
QList<RecipeInfo> PlanConditionController::queryMatchConditionRecipe(const ConditionTag& term, QSet<QString> path,
                                                                     MatchMemo* memo) {
  MyDatabase& db = m_ctx.daos.db();
  return RuleWalk(m_list, db, m_tags != nullptr, searchOn(db)).term(term, std::move(path), memo);
}

QList<RecipeInfo> PlanConditionController::queryMatchConditionListRecipe(const std::optional<PlanConditionInfo>& rule,
                                                                         QSet<QString> path, MatchMemo* memo) {
  if (!rule) return {};
  MyDatabase& db = m_ctx.daos.db();
  return RuleWalk(m_list, db, m_tags != nullptr, searchOn(db)).rule(rule, std::move(path), memo);
}

QCoro::Task<PlanConditionController::Matched> PlanConditionController::matchInBackground(PlanConditionInfo rule,
                                                                                        MatchMemo memo) {
  // Everything taken from this object is copied before the read starts, so edits to m_list
  // meanwhile do not reach the walk. The time is fixed here as well, and every search of the match
  // uses that one value.
  auto reading = DbReader::read(
      m_ctx.daos.db(),
      [rule = std::move(rule), memo = std::move(memo), held = m_list, withTags = m_tags != nullptr,
       now = MicroTime::now()](ReadSnapshot& on) mutable {
        const RuleWalk::Search search = [&on, now](const QStringList& words, RecipeSearchType kind) {
          return RecipeSearch(on, now).searchRecipeTypeList(words, kind);
        };
        Matched matched;
        // held belongs to the lambda, so the reference RuleWalk keeps stays valid during the walk.
        matched.recipes = RuleWalk(held, on.first(), withTags, search).rule(rule, {}, &memo);
        // The caller's own memo is not changed; the filled copy goes back with the recipes, and
        // the caller has to take it from there to reuse it.
        matched.memo = std::move(memo);
        return matched;
      });
  Matched matched = co_await std::move(reading);
  co_return matched;
}
