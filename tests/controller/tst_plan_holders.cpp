/*
 * Checks the holders of plans, meal times and plan rules against a database: the order of a day's
 * entries, adding, moving and deleting, the day views, the mixed search, and the matching of rules
 * to recipes. A test usually stores rows, loads the holders of its own fixture, edits through them
 * and then compares both the held lists and the stored rows. Rows written straight to the database
 * show in a holder only after a load. Matching that might never end runs in a child process, and
 * the last test blocks the reader threads to show where a match reads.
 */
#include "holder_fixture.h"

#include "base/task/worker_pools.h"
#include "base/util/date_util.h"
#include "controller/plan_condition_to_plan_state.h"

#include <QCoroTask>
#include <QTemporaryDir>
#include <QtTest>

#include <condition_variable>
#include <mutex>

#include <csignal>
#include <functional>
#include <optional>

#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

using namespace Qt::StringLiterals;

namespace {
constexpr qint64 kDay = PlanController::kDayMs;

qint64 today() { return date_util::utcToday().toMSecsSinceEpoch(); }

// Writes past the meal time holder, so what the holder shows does not change until its next load.
void storeMealTimes(MyDatabase& db, const QString& json) { db.otherDao().updateOrNewMealTime(json); }

// The index values are order keys kept as text, 1000000 apart.
const QString kMeals =
    uR"([{"planMealTimeName":"早餐","isShow":true,"index":"1000000","usn":1},)"
    uR"({"planMealTimeName":"午餐","isShow":true,"index":"2000000","usn":1},)"
    uR"({"planMealTimeName":"晚餐","isShow":true,"index":"3000000","usn":1}])"_s;

// Top-level entries only: the recipes under a head are not listed, and an entry without a meal
// name gives an empty string.
QStringList heads(const QList<PlanInfo>& day) {
  QStringList out;
  for (const auto& p : day) out << p.mealTimeName.value_or(QString());
  return out;
}

// The recipe entries under the day's entry at that place; null when the day has no such
// entry or it holds no entry list, so a test checks before reading them.
const QList<PlanInfo>* entriesAt(const QList<PlanInfo>& day, qsizetype at) {
  // The result points into the list passed in, so it is good only while that list lives and is not
  // changed.
  if (at < 0 || at >= day.size() || !day.at(at).recipeList) return nullptr;
  return &*day.at(at).recipeList;
}

// The stored entries of a day; null when storage holds none.
const QList<PlanInfo>* storedDay(const std::map<qint64, QList<PlanInfo>>& all, qint64 day) {
  const auto it = all.find(day);
  return it == all.end() ? nullptr : &it->second;
}

QStringList recipeIds(const QList<RecipeInfo>& list) {
  QStringList out;
  for (const auto& r : list) out << r.recipeName.value_or(QString());
  return out;
}

// Runs fn in a child process and gives what it wrote, or nothing when the child did not end
// by itself: an evaluation that never ends (a recursion without bound) then fails the test
// instead of crashing it.
std::optional<QByteArray> inChildProcess(const std::function<QByteArray()>& fn) {
  // The child writes its result into fds[1] and the parent reads it from fds[0].
  int fds[2];
  if (::pipe(fds) != 0) return std::nullopt;
  const pid_t pid = ::fork();
  if (pid < 0) return std::nullopt;
  // After fork the child has just the thread that called it, so fn must not wait for work on
  // another thread.
  if (pid == 0) {
    ::close(fds[0]);
    for (const int sig : {SIGSEGV, SIGBUS, SIGABRT}) std::signal(sig, SIG_DFL);  // no test crash report
    const rlimit noCore{0, 0};
    ::setrlimit(RLIMIT_CORE, &noCore);
    // Any code but 0 makes the parent return nothing: 2 stands for an exception, 3 for an
    // incomplete write. The child leaves through _exit, which skips the exit handlers and buffered
    // output it inherited from the test program.
    int code = 0;
    try {
      const QByteArray out = fn();
      if (::write(fds[1], out.constData(), static_cast<size_t>(out.size())) != out.size()) code = 3;
    } catch (...) {
      code = 2;
    }
    ::_exit(code);
  }
  ::close(fds[1]);
  // The parent has closed its own writing end by now. With that end open, read would never report
  // the end of the data and the loop below would hang.
  QByteArray out;
  char buffer[4096];
  // Reading comes before waitpid: a child with more output than the pipe holds blocks until
  // someone reads, and both processes would wait for each other.
  for (ssize_t n; (n = ::read(fds[0], buffer, sizeof buffer)) > 0;) out.append(buffer, n);
  ::close(fds[0]);
  int status = 0;
  // A stack overflow or an alarm ends the child by a signal, so WIFEXITED is false and the caller
  // gets nothing. An empty result of a child that ended well is still a value, which callers must
  // tell apart.
  if (::waitpid(pid, &status, 0) != pid || !WIFEXITED(status) || WEXITSTATUS(status) != 0) return std::nullopt;
  return out;
}
// Holds every thread of the reader pool until let go (or the holder goes).
class HeldReaders {
public:
  // The state is shared with the pool tasks instead of owned by this object. The destructor does
  // not wait for the threads, so a task may still wake and read the state after the object is
  // gone.
  HeldReaders() : m_state(std::make_shared<State>()) {
    WorkerPools::LastIdleFirstPool& pool = WorkerPools::reader();
    for (int i = 0; i < pool.maxThreadCount(); ++i) {
      // One task per thread of the pool. Each counts itself as held and then sleeps; the wait
      // gives up the lock, so the next task can count itself too.
      pool.start([state = m_state] {
        std::unique_lock guard(state->lock);
        ++state->held;
        state->changed.notify_all();
        state->changed.wait(guard, [&] { return state->released; });
      });
    }
  }
  ~HeldReaders() { release(); }
  HeldReaders(const HeldReaders&) = delete;
  HeldReaders& operator=(const HeldReaders&) = delete;
  // Waits up to ten seconds until the count reaches the size of the pool, and gives false
  // otherwise. With one thread still free, a read could run although the test takes the pool for
  // blocked.
  [[nodiscard]] bool allHeld() {
    std::unique_lock guard(m_state->lock);
    return m_state->changed.wait_for(guard, std::chrono::seconds(10),
                                     [&] { return m_state->held == WorkerPools::reader().maxThreadCount(); });
  }
  // May be called again, as the destructor does after a test has released the threads itself. It
  // wakes the tasks but does not wait for them to end.
  void release() {
    const std::lock_guard guard(m_state->lock);
    m_state->released = true;
    m_state->changed.notify_all();
  }

private:
  // The lock guards both fields; a change to either is announced through the condition variable.
  struct State {
    std::mutex lock;
    std::condition_variable changed;
    int held = 0;
    bool released = false;
  };
  std::shared_ptr<State> m_state;
};

// Parameters are taken by value because the coroutine outlives the call that started it. The run
// may be deleted while this is suspended, so nothing after the co_await touches it; the flag is
// shared and stays valid.
QCoro::Task<void> loadRun(PlanConditionToPlanState* run, std::shared_ptr<bool> done) {
  auto loading = run->load();
  co_await std::move(loading);
  *done = true;
}
}  // namespace

class TestPlanHolders : public QObject {
  Q_OBJECT
private Q_SLOTS:
  void addCreatesHeadsInMealTimeOrder();
  void deleteHeadAndEntry();
  void moveAndDelay();
  void dayViews();
  void keysCompareAsDecimals();
  void daysReadInOrderAfterWrites_data();
  void daysReadInOrderAfterWrites();
  void picturesRefreshEveryHeldCopy();
  void mealTimes();
  void damagedMealTimesAreNeverOverwritten();
  void conditionEvaluation_data();
  void conditionEvaluation();
  void rulesReferringToEachOtherEnd_data();
  void rulesReferringToEachOtherEnd();
  void conditionGroupingAndOrder();
  void mixedSearch_data();
  void mixedSearch();
  void fillMatchesReadOffTheMainThread_data();
  void fillMatchesReadOffTheMainThread();
};

// The meals are added out of order on purpose: dinner, breakfast, a meal that is not in the stored
// list, then dinner again. The heads must come out by meal time key, and the second dinner must
// join the existing head.
void TestPlanHolders::addCreatesHeadsInMealTimeOrder() {
  HolderFixture f;
  storeMealTimes(*f.db, kMeals);
  f.h->mealTimes.load();
  f.h->plans.load();
  const qint64 day = today();
  f.h->plans.addPlanRecipe(day, u"晚餐"_s, u"Soup"_s, u"r1"_s, std::nullopt, u"plan"_s);
  f.h->plans.addPlanRecipe(day, u"早餐"_s, u"Toast"_s);
  f.h->plans.addPlanRecipe(day, u"夜宵"_s, u"Noodles"_s, std::nullopt, 2.5);
  f.h->plans.addPlanRecipe(day, u"晚餐"_s, u"Rice"_s);
  QList<PlanInfo>& list = f.h->plans.getPlanList(day);
  QCOMPARE(heads(list), (QStringList{u"早餐"_s, u"晚餐"_s, u"夜宵"_s}));
  // The unknown meal gets a key one step after the last stored one: 3000000 + 1000000.
  QCOMPARE(list[2].index, u"4000000"_s);
  const QList<PlanInfo>* dinner = entriesAt(list, 1);
  QVERIFY(dinner);
  QCOMPARE(dinner->size(), 2);
  QCOMPARE(dinner->last().recipeName, u"Rice"_s);
  // Stored: one head per meal time, servings 1.0 unless given.
  const auto stored = f.db->planDao().getAllPlan();
  const QList<PlanInfo>* storedToday = storedDay(stored, day);
  QVERIFY(storedToday);
  QCOMPARE(storedToday->size(), 3);
  // Place 1 is dinner, whose first entry was added without servings and so has 1.0; place 2 is the
  // unknown meal, added with 2.5.
  for (const auto& [head, weight] : {std::pair{1, 1.0}, std::pair{2, 2.5}}) {
    const QList<PlanInfo>* entries = entriesAt(*storedToday, head);
    QVERIFY(entries && !entries->isEmpty());
    QCOMPARE(entries->first().weight, weight);
  }
  // Four adds but a single pair of events: only the add that named a source was recorded.
  QCOMPARE(f.analytics.names(), (QStringList{u"meal_plan_item_add_started"_s, u"meal_plan_item_add_finished"_s}));
  QCOMPARE(f.analytics.events[1].properties.value(u"source"_s).toString(), u"plan"_s);
  QVERIFY(f.named.contains(PlanController::tag_plan_card));
  // A failed write is recorded as a failure and passed on.
  f.usn->signedIn = false;
  // With the session signed out the add throws, and since it names a source its failure must show
  // in the events.
  QVERIFY_THROWS_EXCEPTION(SessionStateError, f.h->plans.addPlanRecipe(day, u"午餐"_s, u"x"_s, {}, {}, u"plan"_s));
  QCOMPARE(f.analytics.events.last().properties.value(u"outcome"_s).toString(), u"failure"_s);
}

void TestPlanHolders::deleteHeadAndEntry() {
  HolderFixture f;
  f.h->loadAll();
  const qint64 day = today();
  f.h->plans.addPlanRecipe(day, u"午餐"_s, u"A"_s);
  f.h->plans.addPlanRecipe(day, u"午餐"_s, u"B"_s);
  f.h->plans.addPlanRecipe(day, u"晚餐"_s, u"C"_s);
  QList<PlanInfo>& list = f.h->plans.getPlanList(day);
  QCOMPARE(list.size(), 2);
  // A copy, because the delete below changes the list that the reference above leads into.
  const PlanInfo dinner = list[1];
  // A recipe entry: the head stays, even when empty.
  QVERIFY(dinner.recipeList && !dinner.recipeList->isEmpty());
  f.h->plans.delPlan(dinner.recipeList->first());
  QCOMPARE(f.h->plans.getPlanList(day).size(), 2);
  const QList<PlanInfo>* left = entriesAt(f.h->plans.getPlanList(day), 1);
  QVERIFY(left);
  QVERIFY(left->isEmpty());
  // A head takes its recipe entries' rows along, each with a tombstone.
  f.h->plans.delPlan(f.h->plans.getPlanList(day).first());
  QCOMPARE(f.h->plans.getPlanList(day).size(), 1);
  // Four tombstones: recipe C from the first delete, then the lunch head with A and B. The single
  // row left in storage is the empty dinner head.
  QCOMPARE(f.db->delDao().getDelList(DelType::plan).size(), 4);
  QCOMPARE(f.db->planDao().queryAllBeanCount(), 1);
}

void TestPlanHolders::moveAndDelay() {
  HolderFixture f;
  f.h->loadAll();
  const qint64 day = today();
  f.h->plans.addPlanRecipe(day, u"午餐"_s, u"A"_s, u"ra"_s, 3.0);
  f.h->plans.addPlanRecipe(day + kDay, u"午餐"_s, u"Old"_s);
  f.h->plans.addNote(day, u"buy milk"_s, {u"local_1.jpg"_s});
  const QList<PlanInfo>* lunch = entriesAt(f.h->plans.getPlanList(day), 0);
  QVERIFY(lunch && !lunch->isEmpty());
  // Copied, as the move takes this entry out of the list it is read from.
  const PlanInfo entry = lunch->first();
  f.env.clock().advanceMs(1000);
  f.h->plans.moveToPlan(entry, day + kDay);
  const QList<PlanInfo>& target = f.h->plans.getPlanList(day + kDay);
  // The target day already has a lunch head, so the entry goes under it, after "Old", and no
  // second head appears.
  QCOMPARE(target.size(), 1);
  const QList<PlanInfo>* arrived = entriesAt(target, 0);
  QVERIFY(arrived && !arrived->isEmpty());
  const PlanInfo moved = arrived->last();
  QCOMPARE(moved.recipeName, u"A"_s);
  // The move stores a new row under a new uid and removes the old one, while servings and recipe
  // id are carried over.
  QVERIFY(moved.uid != entry.uid);
  QCOMPARE(moved.weight, 3.0);
  QCOMPARE(moved.recipeId, u"ra"_s);
  QVERIFY(!f.db->planDao().queryBean(entry.uid));
  // Delaying a note by -1 day; 0 days moves nothing but refreshes.
  PlanInfo note;
  // The day still holds its lunch head too, so the note is looked up by its type.
  for (const auto& p : f.h->plans.getPlanList(day))
    if (p.type == PlanInfo::kTypeNote) note = p;
  QCOMPARE(note.type, PlanInfo::kTypeNote);
  f.h->plans.delayToPlans({note}, -1);
  QCOMPARE(f.h->plans.getPlanList(day - kDay).size(), 1);
  QCOMPARE(f.h->plans.getPlanList(day - kDay).first().note, u"buy milk"_s);
  QCOMPARE(f.h->plans.getPlanList(day - kDay).first().image, QStringList{u"local_1.jpg"_s});
  // Forgets the names collected so far, so the last check sees those of the next call alone.
  f.named.clear();
  f.h->plans.delayToPlans({f.h->plans.getPlanList(day - kDay).first()}, 0);
  QCOMPARE(f.h->plans.getPlanList(day - kDay).size(), 1);
  // The first name is skipped; the rest must be exactly the full set of update ids, although no
  // entry changed its day.
  QCOMPARE(f.named.mid(1), PlanController::updateIds());
}

void TestPlanHolders::dayViews() {
  HolderFixture f;
  f.h->loadAll();
  const qint64 day = today();
  f.h->plans.addPlanRecipe(day - 2 * kDay, u"午餐"_s, u"past2"_s);
  f.h->plans.addPlanRecipe(day - kDay, u"午餐"_s, u"past1"_s);
  f.h->plans.addPlanRecipe(day, u"午餐"_s, u"today"_s);
  f.h->plans.addPlanRecipe(day + 3 * kDay, u"午餐"_s, u"later"_s);
  f.h->plans.addNote(day + kDay, QString(), {});  // an empty note: no content
  // Asking for a day that is not held adds it to the map, as the next line checks. The views below
  // must leave such an empty day out.
  f.h->plans.getPlanList(day + 5 * kDay);         // stores an empty list
  QCOMPARE(f.h->plans.planMap().count(day + 5 * kDay), size_t(1));
  // Reduces each day to its date. An empty day would show as -1, so one that slips into a view
  // fails the comparison.
  const auto dayOf = [](const QList<QList<PlanInfo>>& days) {
    QList<qint64> out;
    for (const auto& d : days) out << (d.isEmpty() ? -1 : d.first().planTimeUtc);
    return out;
  };
  QCOMPARE(dayOf(f.h->plans.allFuturePlanList()), (QList<qint64>{day, day + kDay, day + 3 * kDay}));
  // Today and the later days come first in ascending order, then the past days from yesterday
  // backwards.
  QCOMPARE(dayOf(f.h->plans.allShowPlanList()),
           (QList<qint64>{day, day + kDay, day + 3 * kDay, day - kDay, day - 2 * kDay}));
  // The day after today holds just the empty note, so the cards leave it out although the two
  // views above include it.
  QCOMPARE(dayOf(f.h->plans.cardShowList()), (QList<qint64>{day, day + 3 * kDay}));
  f.settings.planMaxCount = 1;
  QCOMPARE(dayOf(f.h->plans.cardShowList()), QList<qint64>{day});
  // Starts at the given day itself and leaves out the empty note's day. The limit of one day set
  // above applies to the cards, not here.
  QCOMPARE(dayOf(f.h->plans.afterPlan(day - kDay)), (QList<qint64>{day - kDay, day, day + 3 * kDay}));
  const DayPlanInfo d = f.h->plans.getDayPlanList(day);
  QCOMPARE(d.getFirstMealName(), u"午餐"_s);
  QCOMPARE(d.toMapPlanInfo().size(), 2);
  // A reload drops days whose entries are gone.
  const QList<PlanInfo>& past = f.h->plans.getPlanList(day - 2 * kDay);
  const QList<PlanInfo>* pastEntries = entriesAt(past, 0);
  QVERIFY(pastEntries && !pastEntries->isEmpty());
  // Removes the head and its entry behind the holder's back. Both were read through references
  // into the held day, which must not be used after the load that follows.
  f.db->planDao().delBeans({past.first().uid, pastEntries->first().uid});
  f.h->plans.load();
  QCOMPARE(f.h->plans.planMap().count(day - 2 * kDay), size_t(0));
}

// Order keys are text but compare as numbers. 1709784306123 does not fit into 32 bits, so the
// comparison needs a wider type.
void TestPlanHolders::keysCompareAsDecimals() {
  HolderFixture f;
  const qint64 day = today();
  PlanInfo head = PlanInfo::addRecipeHead(day, u"2000000"_s, u"午餐"_s);
  f.db->planDao().addBean(head);
  PlanInfo timeKey = PlanInfo::addRecipeData(day, u"time"_s, u"午餐"_s, std::nullopt);
  timeKey.index = u"1709784306123"_s;
  f.db->planDao().addBean(timeKey);
  PlanInfo renumbered = PlanInfo::addRecipeData(day, u"renumbered"_s, u"午餐"_s, std::nullopt);
  // 100000000 is less than 1709784306123, so this entry has to come first although it is stored
  // second.
  renumbered.index = u"100000000"_s;
  f.db->planDao().addBean(renumbered);
  PlanInfo note = PlanInfo::addNote(day, u"n"_s, {});
  note.index = u"900000000"_s;
  f.db->planDao().addBean(note);
  f.h->loadAll();
  const QList<PlanInfo>& list = f.h->plans.getPlanList(day);
  // Two top-level entries: the head with key 2000000 and the note with key 900000000. Both recipes
  // hang under the head.
  QCOMPARE(list.size(), 2);
  QCOMPARE(list.first().type, PlanInfo::kTypeHead);
  const QList<PlanInfo>* entries = entriesAt(list, 0);
  QVERIFY(entries && !entries->isEmpty());
  QCOMPARE(entries->first().recipeName, u"renumbered"_s);
  QCOMPARE(list.last().type, PlanInfo::kTypeNote);
}

// A day's order is checked once and not again while its keys stay as they were; a key or an
// entry written since, by any way a writer holds the day, is sorted at the next read, also when
// the writer took its hold before a refresh read the day.
void TestPlanHolders::daysReadInOrderAfterWrites_data() {
  QTest::addColumn<QString>("write");
  QTest::addColumn<QStringList>("order");
  const QStringList asStored{u"午餐"_s, u"A"_s, u"B"_s, u"C"_s};
  QTest::newRow("nothing written") << u"none"_s << asStored;
  // The note is written with key 1, below the head's 2000000, so it moves to the front of the day.
  QTest::newRow("entry added to the day") << u"addNote"_s << QStringList{u"n"_s, u"午餐"_s, u"A"_s, u"B"_s, u"C"_s};
  // Recipe C drops from 3000000 to 1, below A's 1000000, and so leads the recipes.
  QTest::newRow("held recipe's key") << u"heldKey"_s << QStringList{u"午餐"_s, u"C"_s, u"A"_s, u"B"_s};
  QTest::newRow("held key's text in place") << u"keyInPlace"_s << QStringList{u"午餐"_s, u"C"_s, u"A"_s, u"B"_s};
  QTest::newRow("held recipe list grows") << u"heldAppend"_s << QStringList{u"午餐"_s, u"D"_s, u"A"_s, u"B"_s, u"C"_s};
  // The note has key 5000000 and first stands after the head; raising the head to 9000000 then
  // puts the note in front.
  QTest::newRow("held head's key, a note after it") << u"heldHead"_s << QStringList{u"n"_s, u"午餐"_s, u"A"_s, u"B"_s, u"C"_s};
}

void TestPlanHolders::daysReadInOrderAfterWrites() {
  QFETCH(QString, write);
  QFETCH(QStringList, order);
  HolderFixture f;
  const qint64 day = today();
  PlanInfo head = PlanInfo::addRecipeHead(day, u"2000000"_s, u"午餐"_s);
  f.db->planDao().addBean(head);
  // Stored as C, A, B with the keys 3000000, 1000000 and 2000000, so the loaded order A, B, C can
  // only come from sorting.
  for (const QString& name : {u"C"_s, u"A"_s, u"B"_s}) {
    PlanInfo r = PlanInfo::addRecipeData(day, name, u"午餐"_s, std::nullopt);
    r.index = name == u"A"_s ? u"1000000"_s : name == u"B"_s ? u"2000000"_s : u"3000000"_s;
    f.db->planDao().addBean(r);
  }
  // Not stored here: it is put into the held day by just two of the cases, one of which first
  // changes its key.
  PlanInfo note = PlanInfo::addNote(day, u"n"_s, {});
  note.index = u"5000000"_s;
  f.h->loadAll();
  PlanController& plans = f.h->plans;
  // Flattens a day into one list, each top-level entry followed by its recipes, so a wrong order
  // at either level shows.
  const auto shown = [](const QList<PlanInfo>& list) {
    QStringList out;
    for (const PlanInfo& e : list) {
      out << (e.type == PlanInfo::kTypeNote ? e.note.value_or(QString()) : e.mealTimeName.value_or(QString()));
      for (const PlanInfo& r : e.recipeList.value_or(QList<PlanInfo>())) out << r.recipeName.value_or(QString());
    }
    return out;
  };
  QCOMPARE(shown(plans.getPlanList(day)), (QStringList{u"午餐"_s, u"A"_s, u"B"_s, u"C"_s}));
  // A day in order is read again without being copied from the views that share it.
  const QList<PlanInfo> shared = std::as_const(plans.getPlanList(day));
  // QList shares its data until one side is written. If the second read had sorted or otherwise
  // written the day, it would have made its own copy and the two would no longer share.
  QVERIFY(plans.getPlanList(day).isSharedWith(shared));

  // Holds taken before the refresh, written after it.
  QList<PlanInfo>& list = plans.getPlanList(day);
  // These references lead into the day's own storage, so writes through them reach the holder
  // without any call that could tell it about the change.
  PlanInfo& heldHead = list[0];
  QList<PlanInfo>& heldRecipes = *heldHead.recipeList;
  plans.updateAppPlanList();
  const QList<QList<PlanInfo>> refreshed = plans.allShowPlanList();
  QCOMPARE(refreshed.size(), 1);
  if (write == u"addNote"_s) {
    note.index = u"1"_s;
    plans.getPlanList(day) << note;
  } else if (write == u"heldKey"_s) {
    heldRecipes[2].index = u"1"_s;
  } else if (write == u"keyInPlace"_s) {
    // Changes one character inside the held text. The length stays the same, and the new key 0
    // sorts before A's 1000000.
    heldRecipes[2].index->data()[0] = u'0';  // "3000000" to "0000000"
  } else if (write == u"heldAppend"_s) {
    PlanInfo added = PlanInfo::addRecipeData(day, u"D"_s, u"午餐"_s, std::nullopt);
    added.index = u"5"_s;
    heldRecipes << added;
  } else if (write == u"heldHead"_s) {
    list << note;  // after the head, with a smaller key than the head's written next
    // Taken anew, since the append may have moved the entries and left heldHead dangling.
    PlanInfo& again = list[0];
    again.index = u"9000000"_s;
  }
  QCOMPARE(shown(plans.getPlanList(day)), order);
  // The list views must show the new order as well, not just the direct read. With value(0) a
  // missing day gives an empty list and a failed comparison, not an access out of range.
  QCOMPARE(shown(plans.allShowPlanList().value(0)), order);
  QCOMPARE(shown(plans.allFuturePlanList().value(0)), order);
}

void TestPlanHolders::picturesRefreshEveryHeldCopy() {
  HolderFixture f;
  f.h->loadAll();
  const qint64 day = today();
  f.h->plans.addPlanRecipe(day, u"午餐"_s, u"A"_s);
  f.h->plans.addPlanRecipe(day, u"午餐"_s, u"B"_s);
  const QList<PlanInfo>* before = entriesAt(f.h->plans.getPlanList(day), 0);
  QVERIFY(before && !before->isEmpty());
  // A changed copy of the first entry stands for the stored row; the held entry itself is not
  // touched here.
  PlanInfo stored = before->first();
  stored.image = QStringList{u"https://img/1.jpg"_s};
  stored.usn = 123;
  stored.recipeName = u"changed elsewhere"_s;
  f.h->plans.refreshImagesFromDatabase(stored);
  const QList<PlanInfo>* held = entriesAt(f.h->plans.getPlanList(day), 0);
  QVERIFY(held);
  const auto& recipes = *held;
  QCOMPARE(recipes.size(), 2);
  QCOMPARE(recipes[0].image, QStringList{u"https://img/1.jpg"_s});
  QCOMPARE(recipes[0].usn, 123);
  // Only the pictures and the usn are taken over. The name changed in the copy is ignored, and
  // entry B, with another uid, keeps having no pictures.
  QCOMPARE(recipes[0].recipeName, u"A"_s);
  QVERIFY(!recipes[1].image);
}

void TestPlanHolders::mealTimes() {
  HolderFixture f;
  auto& m = f.h->mealTimes;
  // Never loaded: asking for the list loads it for real.
  QVERIFY(m.getList().isEmpty());
  QCOMPARE(m.pagerState(), PagerState::ok);
  // Loading a list that was never stored must not write one.
  QVERIFY(!f.db->otherDao().contentOf(OtherInfo::kMealTimes));
  m.addMealTime(u"早餐"_s);
  QCOMPARE(m.mealTimeList().size(), 1);
  QCOMPARE(m.mealTimeList().first().index, u"1000000"_s);
  // As text "999999" would sort after "3000000"; as a number it comes first, so a has to lead
  // after the load.
  storeMealTimes(*f.db,
                 uR"([{"planMealTimeName":"b","isShow":true,"index":"3000000","usn":1},)"
                 uR"({"planMealTimeName":"a","isShow":true,"index":"999999","usn":1}])"_s);
  m.load();
  QCOMPARE(m.mealTimeList().size(), 2);
  QCOMPARE(m.mealTimeList().first().planMealTimeName, u"a"_s);
  m.addMealTime(u"c"_s);
  // One step after the highest key: 3000000 + 1000000.
  QCOMPARE(m.mealTimeList().last().index, u"4000000"_s);
  // Renaming with the plans: every stored entry of the old name, heads included.
  f.h->plans.load();
  f.h->plans.addPlanRecipe(today(), u"b"_s, u"x"_s);
  // With true, the planned entries are renamed along with the list. The renamed meal keeps its key
  // and so its place between a and c.
  m.renameMealTime(u"b"_s, u"brunch"_s, true);
  QCOMPARE(m.mealTimeList().size(), 3);
  QCOMPARE(m.mealTimeList()[1].planMealTimeName, u"brunch"_s);
  const auto stored = f.db->planDao().getAllPlan();
  const QList<PlanInfo>* storedToday = storedDay(stored, today());
  QVERIFY(storedToday && !storedToday->isEmpty());
  QCOMPARE(storedToday->first().mealTimeName, u"brunch"_s);
  const QList<PlanInfo>* storedEntries = entriesAt(*storedToday, 0);
  QVERIFY(storedEntries && !storedEntries->isEmpty());
  QCOMPARE(storedEntries->first().mealTimeName, u"brunch"_s);
  QVERIFY(!f.h->plans.getPlanList(today()).isEmpty());
  QCOMPARE(f.h->plans.getPlanList(today()).first().mealTimeName, u"brunch"_s);
  const std::optional<QString> mealTimesStored = f.db->otherDao().contentOf(OtherInfo::kMealTimes);
  QVERIFY(mealTimesStored);
  QVERIFY(mealTimesStored->contains(u"brunch"_s));
  // A name not in the list still renames the plans.
  m.renameMealTime(u"brunch"_s, u"x"_s, false);
  m.renameMealTime(u"nothing"_s, u"y"_s, true);
  // Deleting keeps the planned entries; a later add under that name gets a key after the last.
  m.delMealTime(0);
  QCOMPARE(m.mealTimeList().size(), 2);
}

void TestPlanHolders::damagedMealTimesAreNeverOverwritten() {
  HolderFixture f;
  // The array and its object are never closed, so this does not parse as JSON.
  const QString damaged = u"[{\"planMealTimeName\": \"a\""_s;
  storeMealTimes(*f.db, damaged);
  f.h->mealTimes.load();
  QCOMPARE(f.h->mealTimes.pagerState(), PagerState::error);
  QVERIFY(f.h->mealTimes.mealTimeList().isEmpty());
  // The failed load left the held list empty. Storing that list plus the new name would replace
  // the stored text, so the add must write nothing.
  f.h->mealTimes.addMealTime(u"b"_s);
  QCOMPARE(f.db->otherDao().contentOf(OtherInfo::kMealTimes), std::optional<QString>(damaged));
}

void TestPlanHolders::conditionEvaluation_data() {
  QTest::addColumn<QString>("rule");
  QTest::addColumn<QStringList>("expected");
  QTest::newRow("no terms") << u"empty"_s << QStringList{};
  // The first tag gives a, b and its child's d, the second gives b and c; b is in both but counts
  // once.
  QTest::newRow("OR: union, each once") << u"orTags"_s << QStringList{u"a"_s, u"b"_s, u"c"_s, u"d"_s};
  // Of a, b, d and b, c only b is common.
  QTest::newRow("AND: first list's order") << u"andTags"_s << QStringList{u"b"_s};
  QTest::newRow("top tag takes its children's recipes") << u"topTag"_s << QStringList{u"a"_s, u"b"_s, u"d"_s};
  QTest::newRow("names-only search") << u"nameSearch"_s << QStringList{u"c"_s};
  QTest::newRow("nested rule") << u"nested"_s << QStringList{u"b"_s};
  // The rule named by the first term does not exist and gives no recipes, so nothing remains to
  // intersect with the second tag.
  QTest::newRow("deleted nested rule under AND") << u"deletedNested"_s << QStringList{};
  // A rule met again on its own path contributes no recipes: under OR the other terms count,
  // under AND nothing is left.
  QTest::newRow("a cycle ends") << u"cycleA"_s << QStringList{u"a"_s, u"b"_s, u"d"_s};
  QTest::newRow("a rule naming itself under AND") << u"selfAnd"_s << QStringList{};
}

void TestPlanHolders::conditionEvaluation() {
  QFETCH(QString, rule);
  QFETCH(QStringList, expected);
  HolderFixture f;
  // The recipes are spread so that each way of combining shows: t1 has a and b, t2 has b and c,
  // and d hangs only on kid, a child of t1.
  const TagInfo t1 = f.addTag(u"t1"_s, u"100"_s);
  const TagInfo t2 = f.addTag(u"t2"_s, u"200"_s);
  const TagInfo kid = f.addTag(u"kid"_s, u"100"_s, t1.uid);
  const RecipeInfo a = f.addRecipe(u"a"_s);
  const RecipeInfo b = f.addRecipe(u"b"_s);
  const RecipeInfo c = f.addRecipe(u"c"_s);
  const RecipeInfo d = f.addRecipe(u"d"_s);
  f.link(a.uid, t1.uid);
  f.link(b.uid, t1.uid);
  f.link(b.uid, t2.uid);
  f.link(c.uid, t2.uid);
  f.link(d.uid, kid.uid);
  QHash<QString, PlanConditionInfo> rules;
  // Stores a rule and keeps it under a test name. A fixed uid is given where rules refer to
  // themselves or to one made later, since a generated uid would not be known in time. A combine
  // value of 0 means OR and 1 means AND.
  const auto make = [&](const QString& key, qint64 combine, QList<ConditionTag> terms, const QString& uid = {}) {
    PlanConditionInfo r = PlanConditionInfo::newData(u"0"_s);
    if (!uid.isEmpty()) r.uid = uid;
    r.combineType = combine;
    r.expression = terms;
    f.db->planConditionDao().addBean(r);
    rules.insert(key, r);
  };
  make(u"empty"_s, 0, {});
  make(u"orTags"_s, 0, {{0, t1.uid, {}}, {0, t2.uid, {}}});
  make(u"andTags"_s, 1, {{0, t1.uid, {}}, {0, t2.uid, {}}});
  make(u"topTag"_s, 0, {{0, t1.uid, {}}});
  make(u"nameSearch"_s, 0, {{1, u"03c"_s, {}}});
  // Uses the uid of a rule made above, so the order of these calls matters.
  make(u"nested"_s, 1, {{2, rules[u"andTags"_s].uid, {}}, {0, t2.uid, {}}});
  make(u"deletedNested"_s, 1, {{2, u"gone"_s, {}}, {0, t2.uid, {}}});
  make(u"cycleA"_s, 0, {{2, u"cycle-b"_s, {}}, {0, t1.uid, {}}}, u"cycle-a"_s);
  make(u"cycleB"_s, 0, {{2, u"cycle-a"_s, {}}}, u"cycle-b"_s);
  make(u"selfAnd"_s, 1, {{2, u"self-and"_s, {}}, {0, t1.uid, {}}}, u"self-and"_s);
  f.h->tags.load();
  f.h->planConditions.load();
  // A cycle followed without end would overflow the stack and take the whole test program down; in
  // a child it only costs this row.
  const auto evaluated = inChildProcess([&] {
    return recipeIds(f.h->planConditions.queryMatchConditionListRecipe(rules.value(rule))).join(u'\n').toUtf8();
  });
  QVERIFY2(evaluated, "the evaluation did not end");
  // Splitting an empty string gives one empty name, so an empty result is turned into an empty
  // list first.
  QStringList names = evaluated->isEmpty() ? QStringList() : QString::fromUtf8(*evaluated).split(u'\n');
  // For these OR rows the order of the union is not part of the test. The other rows expect at
  // most one recipe.
  if (rule == u"topTag"_s || rule == u"orTags"_s || rule == u"cycleA"_s) std::sort(names.begin(), names.end());
  QCOMPARE(names, expected);
}

void TestPlanHolders::rulesReferringToEachOtherEnd_data() {
  QTest::addColumn<bool>("all");  // each rule names all others, or the next one only (a chain)
  QTest::addColumn<int>("count");
  QTest::newRow("50 naming all others") << true << 50;
  QTest::newRow("a chain of 5000") << false << 5000;
}

// Rules that name each other, as a sync may bring them: every rule of the ring is matched (as
// the rule page counts them), the head of the chain once, and each finds what its terms reach;
// the walk ends long before the guard (rules walked again along every path never ended in
// practice, and the chain read each rule and copied the path at every level).
void TestPlanHolders::rulesReferringToEachOtherEnd() {
  QFETCH(bool, all);
  QFETCH(int, count);
  HolderFixture f;
  const TagInfo t0 = f.addTag(u"t0"_s, u"100"_s);
  const TagInfo t1 = f.addTag(u"t1"_s, u"200"_s);
  const RecipeInfo a = f.addRecipe(u"a"_s);
  const RecipeInfo b = f.addRecipe(u"b"_s);
  f.link(a.uid, t0.uid);
  f.link(b.uid, t1.uid);
  // Uids follow from the number, so a rule can name others that are not made yet.
  const auto uidOf = [](int i) -> QString { return u"rule-"_s + QString::number(i); };
  QList<PlanConditionInfo> rules;
  for (int i = 0; i < count; ++i) {
    PlanConditionInfo r = PlanConditionInfo::newData(QString::number(i));
    r.uid = uidOf(i);
    r.combineType = 0;
    // In the ring a rule names the 49 others. In the chain rule 0 names rule 1 and so on, and the
    // last one has no rule term.
    if (all) {
      for (int j = 0; j < count; ++j)
        if (j != i) r.expression << ConditionTag{2, uidOf(j), {}};
    } else if (i + 1 < count) {
      r.expression << ConditionTag{2, uidOf(i + 1), {}};
    }
    // Even rules carry the tag of a, odd ones the tag of b. A rule alone gives one recipe, so
    // finding both proves that the walk went on to other rules.
    r.expression << ConditionTag{0, (i % 2 ? t1 : t0).uid, {}};
    f.db->planConditionDao().addBean(r);
    rules << r;
  }
  f.h->tags.load();
  f.h->planConditions.load();
  // When the alarm goes off, its signal ends the child, and inChildProcess then returns nothing.
  const auto matched = inChildProcess([&] {
    ::alarm(60);  // a guard against a walk without end, not a measure of speed
    QStringList out;
    for (const auto& rule : all ? rules : rules.mid(0, 1)) {
      QStringList names = recipeIds(f.h->planConditions.queryMatchConditionListRecipe(rule));
      std::sort(names.begin(), names.end());
      out << names.join(u',');
    }
    return out.join(u'\n').toUtf8();
  });
  QVERIFY2(matched, "the matching did not end");
  const QStringList lines = QString::fromUtf8(*matched).split(u'\n');
  // One line per matched rule. A rule that found nothing would still add an empty line, so the
  // count and the contents are checked apart.
  QCOMPARE(lines.size(), all ? count : 1);
  for (const QString& line : lines) QCOMPARE(line, u"a,b"_s);
}

void TestPlanHolders::conditionGroupingAndOrder() {
  HolderFixture f;
  storeMealTimes(*f.db, kMeals);
  // Returns the stored rule; the keys passed below rise in the order of the calls, so the held
  // list starts in that order.
  const auto make = [&](const QString& meal, qint64 open, const QString& index) {
    PlanConditionInfo r = PlanConditionInfo::newData(index);
    r.isOpen = open;
    r.mealTimeName = meal;
    f.db->planConditionDao().addBean(r);
    return r;
  };
  make(u"gone"_s, 1, u"1000000"_s);
  make(u"晚餐"_s, 1, u"2000000"_s);
  make(u"早餐"_s, 0, u"3000000"_s);
  make(QString(), 1, u"4000000"_s);
  make(u"早餐"_s, 1, u"5000000"_s);
  f.h->mealTimes.load();
  f.h->planConditions.load();
  QStringList order;
  for (const auto& g : f.h->planConditions.getSortPlanConditionToPlanList())
    order << g.mealTimeName + u":"_s + QString::number(g.conditions.size());
  // The closed breakfast rule is not counted and the rule without a meal gets no group. A meal
  // missing from the stored list comes after the known ones, though its rule has the lowest key.
  QCOMPARE(order, (QStringList{u"早餐:1"_s, u"晚餐:1"_s, u"gone:1"_s}));
  // The rule without a meal time is open too, so it counts here: five rules less the closed one.
  QCOMPARE(f.h->planConditions.openPlanConditionInfoList().size(), 4);
  // Keys with room: nothing written. Out of order after a drag: renumbered and stored.
  f.usn->next = 77;
  f.h->planConditions.checkSortAndSave();
  const auto storedRules = f.db->planConditionDao().queryAllBean();
  QVERIFY(!storedRules.isEmpty());
  QCOMPARE(storedRules.first().usn, 7);
  auto& list = f.h->planConditions.planConditionInfoList();
  QCOMPARE(list.size(), 5);
  // The keys now run 5000000, 1000000, 2000000, 3000000, 4000000, which is out of order.
  // Renumbering gives each rule its place times 1000000, from 0 to 4000000.
  list.move(4, 0);
  f.h->planConditions.checkSortAndSave();
  QCOMPARE(list.first().index, u"0"_s);
  QCOMPARE(list.last().index, u"4000000"_s);
  const auto moved = f.db->planConditionDao().queryBean(list.first().uid);
  QVERIFY(moved);
  QCOMPARE(moved->usn, 77);
  // A rule that is not held is not written.
  PlanConditionInfo stray = PlanConditionInfo::newData(u"1"_s);
  f.h->planConditions.updateBean(stray);
  // An update must not bring a rule into storage that the holder does not have, for instance one
  // already removed.
  QVERIFY(!f.db->planConditionDao().queryBean(stray.uid));
  f.h->planConditions.removeBean(list.first());
  QCOMPARE(list.size(), 4);
  QCOMPARE(f.db->delDao().getDelList(DelType::planCondition).size(), 1);
}

void TestPlanHolders::mixedSearch_data() {
  QTest::addColumn<QString>("text");
  QTest::addColumn<QStringList>("expected");  // kind:name
  QTest::newRow("empty") << QString() << QStringList{};
  // Kind 0 is the typed text itself, offered first when no found name equals it exactly.
  QTest::newRow("no match") << u"zzz"_s << QStringList{u"0:zzz"_s};
  QTest::newRow("spaces only") << u"   "_s << QStringList{u"0:   "_s};
  QTest::newRow("recipe name, exact") << u"Egg Tart"_s << QStringList{u"3:Egg Tart"_s};
  // The search ignores case but the test for an exact name does not, so the typed text is offered
  // beside the recipe.
  QTest::newRow("differs in case") << u"egg tart"_s << QStringList{u"0:egg tart"_s, u"3:Egg Tart"_s};
  QTest::newRow("recipe, plan and pantry")
      << u"Tomato"_s << QStringList{u"2:Tomato"_s, u"1:Tomato Salad"_s, u"3:Tomato Soup"_s};
}

void TestPlanHolders::mixedSearch() {
  QFETCH(QString, text);
  QFETCH(QStringList, expected);
  HolderFixture f;
  const RecipeInfo soup = f.addRecipe(u"Tomato Soup"_s);
  f.addRecipe(u"Egg Tart"_s);
  f.h->loadAll();
  // This entry belongs to a stored recipe and shows just once, as the recipe. The five salads name
  // a recipe that does not exist and must merge into one plan hit.
  f.h->plans.addPlanRecipe(today(), u"午餐"_s, u"Tomato Soup"_s, soup.uid);
  for (int i = 0; i < 5; ++i) f.h->plans.addPlanRecipe(today(), u"午餐"_s, u"Tomato Salad"_s, u"deleted"_s);
  auto item = std::make_shared<InventoryInfo>(InventoryInfo::create(u"100"_s));
  item->name = u"Tomato"_s;
  f.h->inventory.addInventory(item);
  QStringList got;
  for (const auto& hit : f.h->plans.searchPlanRecipeByText(text))
    got << QString::number(static_cast<int>(hit.type)) + u":"_s + hit.searchName;
  QCOMPARE(got, expected);
  if (text == u"Tomato"_s) {
    const auto hits = f.h->plans.searchPlanRecipeByText(text);
    QCOMPARE(hits.size(), 3);
    // The salad's recipe id leads to no stored recipe, so its hit has no row id; the soup's hit
    // leads to its recipe.
    QVERIFY(hits[1].row.id.isEmpty());
    QCOMPARE(hits[2].row.id, soup.uid);
  }
}

void TestPlanHolders::fillMatchesReadOffTheMainThread_data() {
  QTest::addColumn<bool>("closedMidway");
  QTest::newRow("the run ends") << false;
  QTest::newRow("the run goes while a match reads") << true;
}

// A generation run's rule matches read on the reader pool: while every reader thread is held
// the main thread goes on and the run waits; let go, the run finds what the main thread's
// match finds. A run deleted meanwhile (its page closed) ends without touching itself.
void TestPlanHolders::fillMatchesReadOffTheMainThread() {
  QFETCH(bool, closedMidway);
  HolderFixture f;
  QTemporaryDir dir;
  // In a file, as the program's notebooks are: an in-memory one is read where it is.
  f.db = std::make_unique<MyDatabase>(dir.path() + u"/db.sqlite"_s);
  storeMealTimes(*f.db, kMeals);
  const TagInfo t1 = f.addTag(u"t1"_s, u"100"_s);
  const TagInfo t2 = f.addTag(u"t2"_s, u"200"_s);
  const TagInfo kid = f.addTag(u"kid"_s, u"100"_s, t1.uid);
  const RecipeInfo a = f.addRecipe(u"apple pie"_s);
  const RecipeInfo b = f.addRecipe(u"bean soup"_s);
  const RecipeInfo c = f.addRecipe(u"carrot cake"_s);
  f.link(a.uid, t1.uid);
  f.link(b.uid, t2.uid);
  f.link(c.uid, kid.uid);
  QList<PlanConditionInfo> rules;
  const auto make = [&](qint64 combine, QList<ConditionTag> terms, const QString& index) {
    PlanConditionInfo r = PlanConditionInfo::newData(index);
    r.isOpen = 1;
    r.mealTimeName = u"早餐"_s;
    r.combineType = combine;
    r.expression = terms;
    f.db->planConditionDao().addBean(r);
    rules << r;
  };
  make(0, {{0, t1.uid, {}}}, u"1000000"_s);                        // a top tag and its child
  make(0, {{1, u"03cake"_s, {}}, {0, t2.uid, {}}}, u"2000000"_s);  // a name search or a tag
  make(1, {{2, rules[1].uid, {}}, {1, u"01soup"_s, {}}}, u"3000000"_s);  // a nested rule
  f.h->tags.load();
  f.h->mealTimes.load();
  f.h->planConditions.load();
  // With a database file the load reads on the reader pool, so the event loop has to run until the
  // rules are in.
  QTRY_COMPARE(f.h->planConditions.pagerState(), PagerState::ok);
  QCOMPARE(f.h->planConditions.openPlanConditionInfoList().size(), 3);
  // Matched on the main thread while the readers are still free, as the measure for the run later.
  QHash<QString, QStringList> expected;
  for (const auto& rule : rules) expected.insert(rule.uid, recipeIds(f.h->planConditions.queryMatchConditionListRecipe(rule)));
  QCOMPARE(expected.value(rules[0].uid).size(), 2);
  // The nested rule gives bean soup and carrot cake; its AND with the search for soup leaves one.
  QCOMPARE(expected.value(rules[2].uid), QStringList{u"bean soup"_s});

  HeldReaders readers;
  // The run must not start before all readers are blocked, or its first match could be read at
  // once.
  QVERIFY(readers.allHeld());
  // A plain pointer, as one row deletes the run in the middle of its load.
  auto* run = new PlanConditionToPlanState(std::make_unique<HolderPlanConditionSource>(&f.h->planConditions),
                                           {today()}, 7u);
  QPointer<PlanConditionToPlanState> alive(run);
  auto done = std::make_shared<bool>(false);
  auto loading = loadRun(run, done);
  // A timer on the main thread counts up while the readers are blocked. Three ticks show that the
  // event loop keeps turning, and the flag checked next shows that the run is still waiting.
  int ticks = 0;
  QTimer tick;
  QObject::connect(&tick, &QTimer::timeout, [&ticks] { ++ticks; });
  tick.start(5);
  QTRY_VERIFY(ticks >= 3);
  QVERIFY2(!*done, "the run matched on the main thread");
  // The match is still queued here, so its result arrives after the run is gone.
  if (closedMidway) delete run;
  readers.release();
  // Needed in both rows: the load has to finish even when its run was deleted, or whoever awaits
  // it would wait forever.
  QTRY_VERIFY(*done);
  if (closedMidway) return;
  QVERIFY(alive);
  QCOMPARE(run->conditionRecipeMap().size(), 3);
  for (const auto& rule : rules) QCOMPARE(recipeIds(run->conditionRecipeMap().value(rule.uid)), expected.value(rule.uid));
  QVERIFY(!run->dayFillConditionList().isEmpty());
  delete run;
}

QTEST_GUILESS_MAIN(TestPlanHolders)
#include "tst_plan_holders.moc"
