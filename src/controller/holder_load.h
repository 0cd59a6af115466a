#pragma once

#include "base/task/unhandled_task_error.h"
#include "controller/holder_context.h"
#include "data/db/db_reader.h"
#include "data/db/read_parts.h"

#include <QCoroFuture>
#include <QCoroTask>
#include <QFuture>
#include <QObject>
#include <QPointer>
#include <QPromise>

#include <functional>
#include <memory>
#include <optional>
#include <stdexcept>
#include <utility>
#include <vector>

// How every state holder loads its lists: the lists are built on the reader pool from one
// snapshot of the database and swapped in on the main thread. Edits win: every change of the
// held lists counts (edited()); a snapshot read while the count moved is dropped and read
// again, and after kBackgroundTries the load reads on the main thread, so a stream of edits
// cannot keep the holder loading. A load asked for while one runs joins it and makes its
// snapshot stale. The holder is gone (a sign-out) when the read comes back: nothing is touched.
// A holder stays loading until its swap, so what waits for it still waits: the recipe list's
// loading view, its all-recipes tab, the tag page's lists and the plan tab's picker (recipes);
// the tag tree and tag picker (tags); the rule page; the plan tab, the add-to-plan calendar
// and the home plan card (plans); the shopping list's error view; the pantry page.
class HolderLoadBase {
public:
  static constexpr int kBackgroundTries = 3;

  HolderLoadBase() = default;
  HolderLoadBase(const HolderLoadBase&) = delete;
  HolderLoadBase& operator=(const HolderLoadBase&) = delete;
  virtual ~HolderLoadBase() = default;

  // Starts a load (or joins the running one) without waiting.
  void load() { runDetached(reload()); }
  // The same; ends once the lists are in (or the load failed).
  virtual QCoro::Task<void> reload() = 0;
  // Reads and swaps in on this thread now, as the lists stand.
  virtual void loadNow() = 0;
  // Before an edit that builds on the whole held list (a list stored whole): a holder whose
  // lists never came in reads them here first, so the edit cannot store a list without them.
  void beforeEdit() {
    if (!m_loaded) loadNow();
  }

  // Ends when no load runs (at once when none does); unlike reload(), it asks for no new read.
  QCoro::Task<void> whenLoaded() { return settled(*this, false); }

  // The held lists changed: a snapshot read before is stale.
  void edited() { ++m_edits; }
  [[nodiscard]] bool isLoading() const { return m_loading.has_value(); }
  // Whether lists were ever swapped in.
  [[nodiscard]] bool hasLoaded() const { return m_loaded; }

  // This holder's read takes values from source's lists: a running load of source is waited
  // for before each read (started first when source never loaded and loadFirst is set), and
  // source's swap makes this holder's snapshot stale.
  void readsFrom(HolderLoadBase& source, bool loadFirst = false) {
    m_sources.push_back({&source, loadFirst});
    source.m_dependents.push_back(this);
  }

protected:
  // Ends when source's lists are in as this holder's read needs them.
  static QCoro::Task<void> settled(HolderLoadBase& source, bool loadFirst) {
    if (source.m_loading) {
      const QFuture<void> running = *source.m_loading;
      co_await running;
    } else if (loadFirst && !source.m_loaded) {
      auto loading = source.reload();
      co_await std::move(loading);
    }
  }
  // After a swap: the holders reading from this one read again.
  void swapped() {
    m_loaded = true;
    for (HolderLoadBase* dependent : m_dependents) dependent->edited();
  }

  struct Source {
    HolderLoadBase* load = nullptr;
    bool loadFirst = false;
  };
  quint64 m_edits = 0;
  bool m_loaded = false;
  // While a load runs: its end.
  std::optional<QFuture<void>> m_loading;
  std::vector<Source> m_sources;
  std::vector<HolderLoadBase*> m_dependents;
};

// The load of one holder whose read builds a Built.
template <typename Built> class HolderLoad final : public HolderLoadBase {
public:
  // Runs on the reader pool over one snapshot; it may only use what it was given.
  using Read = std::function<Built(ReadSnapshot&)>;
  struct Steps {
    // Main thread, as a load starts: the loading state.
    std::function<void()> started;
    // Main thread, before each read: takes what the read needs from the holders, by value.
    std::function<Read()> read;
    // Main thread: the built lists go in. A std::runtime_error thrown here fails the load.
    std::function<void(Built)> swapIn;
    // Main thread, after a failure was logged: the error state; the lists stay as they were.
    std::function<void()> failed;
    // The connections the read runs over (0: as many as a read splits into); a read that
    // never splits needs one.
    std::size_t width = 1;
  };

  // holder: the QObject whose lifetime ends the load; db: the session's database (may throw
  // while none is held); what: names the holder in the log.
  HolderLoad(QObject* holder, std::function<MyDatabase&()> db, QString what, Steps steps)
      : m_holder(holder), m_db(std::move(db)), m_what(std::move(what)), m_steps(std::move(steps)) {}

  QCoro::Task<void> reload() override {
    if (m_loading) {
      // The running load may have read before what the caller wants seen: it reads again.
      edited();
      const QFuture<void> running = *m_loading;
      co_await running;
      co_return;
    }
    m_steps.started();
    auto done = std::make_shared<QPromise<void>>();
    done->start();
    m_loading = done->future();
    const QFuture<void> ended = *m_loading;
    runDetached(run(done));
    // Over a database no reader sees (in memory, or inside a transaction) it has ended already.
    co_await ended;
  }

  void loadNow() override {
    // What the read takes from other holders must be in first.
    for (const Source& source : m_sources)
      if (!source.load->hasLoaded()) source.load->loadNow();
    m_steps.started();
    std::optional<Built> built;
    try {
      const Read read = m_steps.read();
      built = readHere(m_db(), read, m_steps.width);
      m_steps.swapIn(std::move(*built));
    } catch (const std::runtime_error& e) {
      HolderContext::logError(m_what, e);
      m_steps.failed();
      return;
    }
    swapped();
  }

private:
  static Built readHere(MyDatabase& db, const Read& read, std::size_t width) {
    if (width == 0) width = ReadParts::maxParts();
    ReadSnapshot on = width > 1 && ReadParts::canSplit(db) ? ReadSnapshot::withMain(db, width) : ReadSnapshot(db);
    return read(on);
  }

  // The one running load's loop; `done` finishes when it ends (or, with the holder gone, is
  // dropped, which ends it too).
  QCoro::Task<void> run(std::shared_ptr<QPromise<void>> done) {
    const QPointer<QObject> alive(m_holder);
    for (int attempt = 0;; ++attempt) {
      for (const Source& source : m_sources) {
        auto waiting = settled(*source.load, source.loadFirst);
        co_await std::move(waiting);
        // Signed out meanwhile: the holders and their database are gone.
        if (!alive) co_return;
      }
      const quint64 edits = m_edits;
      std::optional<Built> built;
      bool failed = false;
      try {
        Read read = m_steps.read();
        MyDatabase& db = m_db();
        if (attempt < kBackgroundTries) {
          auto reading = DbReader::read(db, std::move(read), m_steps.width);
          built = co_await std::move(reading);
        } else {
          // Edits kept coming: this read sees the lists' state as it stands.
          built = readHere(db, read, m_steps.width);
        }
      } catch (const std::runtime_error& e) {
        if (alive) HolderContext::logError(m_what, e);
        failed = true;
      }
      if (!alive) co_return;
      if (!failed && m_edits != edits) continue;
      if (!failed) {
        try {
          m_steps.swapIn(std::move(*built));
          swapped();
        } catch (const std::runtime_error& e) {
          HolderContext::logError(m_what, e);
          failed = true;
        }
      }
      if (failed) m_steps.failed();
      break;
    }
    m_loading.reset();
    done->finish();
  }

  QObject* m_holder;
  std::function<MyDatabase&()> m_db;
  QString m_what;
  Steps m_steps;
};
