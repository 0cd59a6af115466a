#pragma once

#include "data/db/dao_util.h"
#include "data/db/match_degree.h"
#include "data/db/read_parts.h"
#include "data/info/recipe_info.h"
#include "data/info/search_condition_tag_info.h"
#include "data/info/tag_info.h"

#include <QCoroTask>
#include <QHash>
#include <QList>
#include <QString>
#include <QStringList>

#include <deque>
#include <functional>
#include <optional>
#include <utility>
#include <vector>

class MyDatabase;
class ReadSnapshot;
namespace SQLite {
class Statement;
}

// Where the hits of a group were found: every place merged, or one place.
enum class SearchGroupKind { all, title, food, content, exp, tag };

// The hit lists of a full search by where they were found, in insertion order; a group is
// present only with a non-empty list. Its label is the translated display text.
class RecipeSearchGroups {
public:
  struct Group {
    SearchGroupKind kind;
    QString label;
    QList<RecipeInfo> hits;
  };

  // Appends the group unless its list is empty.
  void add(SearchGroupKind kind, QList<RecipeInfo> hits);

  [[nodiscard]] bool isEmpty() const { return m_groups.isEmpty(); }
  [[nodiscard]] qsizetype size() const { return m_groups.size(); }
  // The display texts, in group order.
  [[nodiscard]] QStringList labels() const;
  [[nodiscard]] bool contains(SearchGroupKind kind) const { return value(kind) != nullptr; }
  // The list of the group, or none.
  [[nodiscard]] const QList<RecipeInfo>* value(SearchGroupKind kind) const;
  [[nodiscard]] const QList<Group>& groups() const { return m_groups; }

  // The translated display text of a group ("全部", "名称", …).
  static QString labelOf(SearchGroupKind kind);

private:
  QList<Group> m_groups;
};

// Finds recipes by words in their name, ingredient lines, description and steps, cooking
// notes and tag names: one coarse SQL pass per place, narrowed and scored in memory, then
// merged by recipe with the scores summed. It reads the tables directly, beside the DAOs.
class RecipeSearch {
public:
  // A scan of a large table is split into parts of at least this many rows (by rowid), run
  // at once on connections of their own to the database file.
  static constexpr qint64 kRowsPerPart = ReadParts::kRowsPerPart;

  explicit RecipeSearch(MyDatabase& db, qint64 rowsPerPart = kRowsPerPart) : m_db(db), m_rowsPerPart(rowsPerPart) {}
  // Over a snapshot's connections (a read through DbReader, on a reader thread), at that
  // moment: the clock is read where the search was asked for.
  RecipeSearch(ReadSnapshot& on, MicroTime now, qint64 rowsPerPart = kRowsPerPart);

  // The full search through DbReader: read and scored on the reader pool, the groups handed
  // back to the caller's thread.
  static QCoro::Task<RecipeSearchGroups> searchInBackground(MyDatabase& db, QStringList words);

  // The hits grouped by where they were found ("全部" first, with the merged hits).
  RecipeSearchGroups searchRecipeType(const QStringList& words) { return searchRecipe(words); }
  // No words: an empty map and no query. A hit carries the display fields and its score (and
  // the notes or tags that found it); its ingredient and step lists are left unread, as
  // nothing shows them in a result list. With isAllLoad each merged hit takes its stored
  // recipe's content, lists included, and keeps its summed score.
  RecipeSearchGroups searchRecipe(const QStringList& words, bool isAllLoad = false);
  // One list: all (the merged hits), title (the name pass) or food (the ingredient filter
  // scored, without the narrowing of the full search).
  QList<RecipeInfo> searchRecipeTypeList(const QStringList& words, RecipeSearchType type, bool isLoad = false);

  // Merges pass lists by uid: the first hit of a recipe (copied) keeps its content and
  // gathers the scores of the later ones; sorted by score, highest first.
  static QList<RecipeInfo> getSortSearchList(const QList<QList<RecipeInfo>>& passes);
  // uid-style equality over a value set, bound as one JSON array, so any number of values
  // fits in one statement; none for no values. The columns must be table constants.
  static std::optional<SqlFilter> createEqualListExpression(const QStringList& values,
                                                            const std::vector<const char*>& columns);

  // A hit of a result list before it is copied there: the hit and its score in that list.
  struct HitSource {
    const RecipeInfo* hit = nullptr;
    qint64 searchMatchingDegree = 0;
  };

private:
  // The hits of the name, ingredient and content filters: each row found is read once into
  // a store, and a pass holds the positions it keeps with their scores for that pass.
  struct RecipeTablePasses {
    struct Scored {
      std::size_t at = 0;
      qint64 searchMatchingDegree = 0;
    };
    // The rows read, one store per part of the table (in table order; a store never moves its
    // hits), and the hit at each position.
    std::vector<std::deque<RecipeInfo>> stores;
    std::vector<const RecipeInfo*> hits;
    std::vector<Scored> title, food, content;
    // Whether each hit's uid is its row's key as stored (not empty, not trimmed): then no two
    // hits share a uid, and a position stands for its recipe.
    bool uidsAreKeys = true;

    // Appends a row's hit at the next position.
    void add(RecipeInfo hit, bool uidIsKey);
    // Appends the hits and passes of the rows after these.
    void append(RecipeTablePasses&& next);
    // A pass's hits, best first (stable), each a copy of its stored hit with the pass's score.
    [[nodiscard]] QList<RecipeInfo> sorted(std::vector<Scored> pass) const;
    // The same in two steps: the pass sorted, then its hits.
    static void sortPass(std::vector<Scored>& pass);
    [[nodiscard]] QList<RecipeInfo> hitsOf(const std::vector<Scored>& pass) const;
    // A sorted pass's hits with their scores, not yet copied.
    [[nodiscard]] std::vector<HitSource> sourcesOf(const std::vector<Scored>& pass) const;
    // What getSortSearchList makes of the sorted title, food and content passes and the note
    // and tag hits, before the copies: each recipe's first hit with its summed score, best
    // first. Finding a position's recipe among the note and tag hits runs in jobs at once.
    [[nodiscard]] std::vector<HitSource> merged(const QList<RecipeInfo>& exp, const QList<RecipeInfo>& tag,
                                                std::size_t jobs) const;
  };
  // The three passes narrowed (ingredients and content) and scored, not yet sorted. Their
  // hits carry the display fields, not the lists. The note and tag passes are made at the
  // same time, beside the parts of the table scan.
  RecipeTablePasses searchRecipeTablePasses(const QStringList& words, QList<RecipeInfo>& exp, QList<RecipeInfo>& tag);
  // The table scan's passes over the rows whose rowid is in [from, to] (all rows without).
  static RecipeTablePasses scanRecipeTable(MyDatabase& db, const QStringList& words, MicroTime now,
                                           std::optional<std::pair<qint64, qint64>> range);
  // How many parts a read of about this many rows may be split into: one for a database
  // without a file or inside a transaction (other connections would not see its writes), or
  // a small read.
  [[nodiscard]] std::size_t partsFor(qint64 rows) const;
  // How many jobs work on this many items in memory: a part's worth of rows each, at most
  // one per core (up to eight).
  [[nodiscard]] std::size_t jobsFor(qint64 items) const;
  // The recipes the filter finds, whole, in table order (about expected of them: a long read
  // is split into ranges read at once).
  QList<RecipeInfo> wholeRecipes(const SqlFilter& filter, qsizetype expected);
  // The rowids of the recipes the filter finds, in table order.
  static std::vector<qint64> rowidsOf(MyDatabase& db, const SqlFilter& filter);
  // The recipes at these rowids, whole, in their order, read in count parts at once.
  QList<RecipeInfo> wholeRecipesAt(const std::vector<qint64>& rowids, std::size_t count);
  // The recipes at rowids [from, to), whole, in table order.
  static QList<RecipeInfo> readRecipesAt(MyDatabase& db, const std::vector<qint64>& rowids, std::size_t from,
                                         std::size_t to);
  // Runs part(db, i) for each i below count at once: part 0 on this thread over this
  // database, the others on threads of their own, each over its own connection to the file.
  void runParts(std::size_t count, const std::function<void(MyDatabase&, std::size_t)>& part);
  // Lists of copies of their sources' hits, each with its source's score (a merged list's
  // copies unselected, as RecipeInfo::copy makes them), made in jobs at once: each job
  // copies its share of every list.
  struct ListOfSources {
    std::vector<HitSource> sources;
    bool isMerged = false;
  };
  static std::vector<QList<RecipeInfo>> copyLists(const std::vector<ListOfSources>& lists, std::size_t jobs);
  // The same with the filters in SQL, for words the in-memory test cannot take.
  RecipeTablePasses searchRecipeTablePassesInSql(const QStringList& words);
  // One of the three passes through its own SQL filter, narrowed and scored.
  RecipeTablePasses searchTableFilter(MatchDegreeType kind, const QStringList& words);
  QList<RecipeInfo> searchType(MatchDegreeType kind, const QStringList& words);
  // Each row of the hit columns (without the list texts unless withLists) matching the filter,
  // in table order; nothing for no filter.
  void forEachHitRow(const std::optional<SqlFilter>& filter, const std::function<void(SQLite::Statement&)>& onRow,
                     bool withLists = true);
  QList<RecipeInfo> searchByExpression(const std::optional<SqlFilter>& filter);
  QList<RecipeInfo> searchByExperienceTab(const QStringList& words);
  QList<RecipeInfo> searchByTagTab(const QStringList& words);
  // The tag pass in its three steps, so that a search running its passes at once can read
  // the hits' whole records (most of the pass) in parts of their own: the recipes the words'
  // tags are linked to, with each one's tags, then the records, then the tags put on them.
  struct TagHits {
    // In the links' order.
    QStringList recipeIds;
    QHash<QString, QList<TagInfo>> tagsOfRecipe;
    // Their recipes' rowids, in table order, where a search reads the records in parts.
    std::vector<qint64> rowids;
  };
  std::optional<TagHits> tagHitsOf(const QStringList& words);
  static void attachTags(QList<RecipeInfo>& hits, const TagHits& found);
  // Fills each merged entry from its stored recipe, keeping its score.
  void loadWhole(QList<RecipeInfo>& entries);
  static void loadWhole(MyDatabase& db, RecipeInfo* entries, qsizetype count);
  static void addMatchDegreeToList(QList<RecipeInfo>& hits, const QStringList& words, MatchDegreeType kind);
  static void sortByMatchDegree(QList<RecipeInfo>& hits);

  MyDatabase& m_db;
  // The snapshot whose connections the parts run over; none: db and readers of its file.
  ReadSnapshot* m_on = nullptr;
  std::optional<MicroTime> m_at;
  qint64 m_rowsPerPart;
  // The search's moment, stamped on its display hits (read once: reading the clock goes
  // through the service registry, which threads should not share per row).
  MicroTime m_now;
};
