#pragma once

#include "controller/holder_context.h"
#include "controller/holder_load.h"
#include "controller/pager_state.h"
#include "controller/row_list_model.h"
#include "data/db/recipe_dao.h"
#include "data/info/experience_info.h"
#include "data/info/plan_info.h"
#include "data/info/recipe_info.h"
#include "data/info/show_recipe_info.h"
#include "data/settings/settings_enums.h"

#include <QCoroTask>
#include <QFuture>
#include <QHash>
#include <QPromise>
#include <QSet>
#include <QObject>

#include <functional>
#include <memory>
#include <vector>

class ReadSnapshot;
class TagController;

// A held display row; the same object stands in every list that shows the recipe.
using ShowRecipeRow = std::shared_ptr<ShowRecipeInfo>;

// A display row standing for one meal-plan entry.
struct ShowRecipeInfoPlan {
  ShowRecipeInfo row;
  PlanInfo planInfo;
  // Every field of row except the name, which is the plan entry's own recipe name.
  static ShowRecipeInfoPlan formShowRecipeInfo(const ShowRecipeInfo& row, const PlanInfo& plan);
};

// The name shown for a row: its name, or the translation of "未命名" when empty.
QString recipeNameShow(const ShowRecipeInfo& row);
// Copies the display fields of a full recipe into a row (the name as stored).
void updateInfoByRecipe(ShowRecipeInfo& row, const RecipeInfo& recipe);

// A recipe's stored ingredient text, decoded at the first read of its lines and kept: a page
// of hundreds of planned recipes decodes the lines of the cards it shows.
class StoredFoodList {
public:
  explicit StoredFoodList(QByteArray utf8) : m_utf8(std::move(utf8)) {}
  [[nodiscard]] const QList<FoodInfo>& lines() const;

private:
  QByteArray m_utf8;
  mutable std::optional<QList<FoodInfo>> m_lines;
};

// What a planned recipe puts on the shopping list.
struct ShoppingFields {
  std::optional<QString> people;
  std::shared_ptr<const StoredFoodList> foods;
};

// The recipe state holder of a session: a display row per recipe, the rows grouped by tag
// and the untagged rows, the derived lists, and every recipe edit through storage.
class RecipeController : public QObject {
  Q_OBJECT
  Q_PROPERTY(HolderState::PagerState pagerState READ pagerState NOTIFY pagerStateChanged)
  Q_PROPERTY(RowListModel* recipeModel READ recipeModel CONSTANT)
  Q_PROPERTY(RowListModel* checkModel READ checkModel CONSTANT)
  Q_PROPERTY(RowListModel* todoModel READ todoModel CONSTANT)
  Q_PROPERTY(RowListModel* noTagModel READ noTagModel CONSTANT)
public:
  static inline const QString TAG_LIST_STATE = QStringLiteral("TAG_LIST_STATE");
  static inline const QString TAG_RECIPE_LIST = QStringLiteral("TAG_RECIPE_LIST");
  static inline const QString TAG_CHECK_LIST = QStringLiteral("TAG_CHECK_LIST");
  static inline const QString TAG_TODO_LIST = QStringLiteral("TAG_TODO_LIST");
  static inline const QString TAG_NO_TAG_LIST = QStringLiteral("TAG_NO_TAG_LIST");
  static QStringList allIds();

  struct TagEntry {
    TagInfo tag;
    QList<ShowRecipeRow> rows;
  };

  explicit RecipeController(HolderContext context, QObject* parent = nullptr);
  // The tag holder whose tree the rows are mapped to: its load comes first.
  void setTagController(TagController* tags);
  [[nodiscard]] HolderLoadBase& loader() { return m_load; }
  // Rows per part of a load's parallel reads; 0 reads on this thread alone.
  void setReadRowsPerPart(qint64 rows) { m_readRowsPerPart = rows; }

  // The row function of the recipe models.
  static QVariantMap toRow(const ShowRecipeInfo& row);

  [[nodiscard]] PagerState pagerState() const { return m_pagerState; }
  // The session's settings, for the pages over this holder.
  [[nodiscard]] IHolderSettings& settings() const { return m_ctx.settings; }
  [[nodiscard]] const QList<ShowRecipeRow>& showRecipeList() const { return m_showRecipeList; }
  [[nodiscard]] const QList<TagEntry>& tagRecipeMap() const { return m_tagRecipeMap; }
  // For a change made in place (the tag holder's): it counts as an edit of the lists.
  [[nodiscard]] QList<TagEntry>& editTagRecipeMap() {
    m_load.edited();
    return m_tagRecipeMap;
  }
  [[nodiscard]] const QList<ShowRecipeRow>& noTagRecipeList() const { return m_noTagRecipeList; }
  RowListModel* recipeModel() { return &m_recipeModel; }
  RowListModel* checkModel() { return &m_checkModel; }
  RowListModel* todoModel() { return &m_todoModel; }
  RowListModel* noTagModel() { return &m_noTagModel; }

  // --- loading and lookups ---
  // Reloads every row, the tag map and the untagged list through the holders' one load
  // (HolderLoad: built on the reader pool, swapped in here, edits win). A storage failure is
  // logged and ends in the error state with the previous rows kept.
  Q_INVOKABLE void load() { m_load.load(); }
  // The same; ends once the rows are in (or the load failed).
  QCoro::Task<void> reload() { return m_load.reload(); }
  static constexpr int kBackgroundTries = HolderLoadBase::kBackgroundTries;
  Q_INVOKABLE void updateRecipeListPager();
  static void sortRecipeList(QList<ShowRecipeRow>& rows, RecipeListSortType order);
  // The places of the rows in that order (a stable sort: equal rows keep their places' order),
  // found in that many parts at once.
  static std::vector<qsizetype> sortedPlaces(const QList<ShowRecipeRow>& rows, RecipeListSortType order,
                                             std::size_t parts = 1);
  [[nodiscard]] QList<ShowRecipeRow> showRecipeInfoList(RecipeListSortType order) const;
  [[nodiscard]] QList<ShowRecipeRow> sortedShowRecipeInfoList() const;
  [[nodiscard]] QList<ShowRecipeRow> checkShowRecipeList() const;
  [[nodiscard]] QList<ShowRecipeRow> todoShowRecipeList() const;
  [[nodiscard]] Q_INVOKABLE bool isRecipeStarred(const QString& recipeId, bool defaultValue = false) const;
  static QString todoStateId(const QString& recipeId);
  [[nodiscard]] ShowRecipeRow getShowRecipeInfoFormMemory(const QString& recipeId) const;
  // Whether a planned recipe was deleted since (here or on another device): the recipes have
  // loaded and none has that id. An entry planned by name alone has no recipe to lose.
  [[nodiscard]] bool isRecipeGone(const std::optional<QString>& recipeId) const;
  // Calls `changed` in the receiver's life whenever the held recipes may have changed (a load
  // ended, a recipe added or deleted): views that mark deleted recipes follow it.
  void followRows(QObject* receiver, std::function<void()> changed);
  void updateRecipeListSort(RecipeListSortType order);
  void addRecipeToTagMap(const QString& tagId, const ShowRecipeRow& row);
  void addAtgToRecipeNoDb(const QString& recipeId);
  [[nodiscard]] bool isContainsNoTagRecipeList(const QString& recipeId) const;
  void modifyToNoTagRecipeList(const ShowRecipeRow& row);
  void loadNoTagList();
  // The held row of that recipe, else a stand-alone row with that id and name.
  [[nodiscard]] ShowRecipeRow fastToM(const QString& recipeId, const QString& name) const;
  [[nodiscard]] ShowRecipeInfoPlan fromMemory(const QString& name, const QString& recipeId, const PlanInfo& plan) const;
  // The servings factor of the stored recipe; 1.0 when it is not found.
  [[nodiscard]] double planPeopleDouble(const QString& recipeId);

  // --- edits ---
  void insertRecipe(RecipeInfo& recipe);
  // Several new recipes in one transaction: all stored or, when one fails, none.
  void insertRecipes(QList<RecipeInfo>& recipes);
  void updateRecipeFields(RecipeInfo& recipe, const QList<RecipeFieldUpdateType>& fields);
  void updateRecipe(RecipeInfo& recipe);
  void updateRecipePeople(const QString& recipeId, const QString& people);
  void updateRecipeTodo(const QString& recipeId, std::optional<MicroTime> time);
  void updateRecipeLastCheckTime(const QString& recipeId);
  void refreshCoverFromDatabase(const QString& recipeId, const QString& cover);
  void delRecipe(const QString& recipeId);
  // The confirmed choice of the delete dialog: deletes, then starts a sync.
  void delRecipeConfirmed(const QString& recipeId);
  void copyRecipe(const RecipeInfo& recipe);
  // The start of a manual capture: records the started event when analytics runs and gives
  // the action id (empty without analytics) that the editor carries.
  QString addRecipe(const QString& entryPoint = QStringLiteral("home"));

  std::optional<RecipeInfo> getRecipe(const std::optional<QString>& recipeId, bool full = false);
  QList<RecipeInfo> getRecipes(const QStringList& uids);
  // What the recipes put on the shopping list, by uid, read in one statement.
  QHash<QString, ShoppingFields> getShoppingFieldsByUid(const QStringList& uids);
  QList<RecipeInfo> searchRecipe(const QString& text, bool isLoad = false);
  RecipeSearchGroups searchRecipeType(const QStringList& words);
  // The same read on the reader pool.
  QCoro::Task<RecipeSearchGroups> searchRecipeTypeInBackground(QStringList words);
  std::optional<ExperienceInfo> getExp(const QString& uid);
  void updateExp(ExperienceInfo& exp);
  void delExp(const ExperienceInfo& exp);
  ExperienceInfo addExpFromData(const ExperienceInfo& exp);

Q_SIGNALS:
  void pagerStateChanged();
  // The lists of those refresh ids (TAG_RECIPE_LIST, …) were rebuilt; pages over the holder
  // follow this rather than the app-wide refresh hub.
  void listsChanged(const QStringList& ids);
  // For the search drawer and the Search tab, which follow the holder when they exist.
  void recipeListSortChanged(RecipeListSortType order);
  void recipeTodoStateChanged(const QString& recipeId);
  void recipeRemoved(const QString& recipeId);

private:
  // What a load builds off the main thread: the rows and every list made from them.
  struct Loaded {
    QList<ShowRecipeRow> rows;
    QList<ShowRecipeRow> sorted;
    QList<TagEntry> tagMap;
    QList<ShowRecipeRow> noTag;
    // (recipe id, key) of the pinyin keys that were missing, stored once the rows are in.
    QList<std::pair<QString, QString>> pinyin;
  };
  // What a load reads beside the database, taken on the main thread when it starts.
  struct LoadInputs {
    // The tag holder's tags (getMapTagListAll); none without a tag holder.
    std::optional<QList<TagInfo>> tags;
    RecipeListSortType order = RecipeListSortType::crateTime;
    qint64 rowsPerPart = ReadParts::kRowsPerPart;
  };
  static Loaded build(ReadSnapshot& on, const LoadInputs& in);
  HolderLoad<Loaded>::Steps loadSteps();
  void swapIn(Loaded loaded);
  void setPagerState(PagerState state);
  // `sorted`: the rows in the list order when the caller has them already.
  void name(const QStringList& ids, const QList<ShowRecipeRow>* sorted = nullptr);
  // `order`: sortedPlaces() of the rows in the list order; `parts`: how many parts to go over
  // the rows in at once.
  static void loadTagToRecipeMap(Loaded& into, ReadSnapshot& on, const LoadInputs& in,
                                 const std::vector<qsizetype>& order, std::size_t parts);
  static void updateRecipePinyin(Loaded& into, std::size_t parts);
  void sortTagRecipeMap(std::optional<RecipeListSortType> order = std::nullopt);
  bool addToNoTagRecipeList(const ShowRecipeRow& row);
  bool removeToNoTagRecipeList(const QString& recipeId);
  void updateShowRecipeMemory(const RecipeInfo& recipe);
  RecipeDao& dao();

  HolderContext m_ctx;
  TagController* m_tags = nullptr;
  qint64 m_readRowsPerPart = ReadParts::kRowsPerPart;
  PagerState m_pagerState = PagerState::loading;
  QList<ShowRecipeRow> m_showRecipeList;
  // The rows of m_showRecipeList by id, made at the first look-up after the list changed: the
  // plan tab's calendar asks for every planned recipe of 28 days as it is made.
  mutable QHash<QString, ShowRecipeRow> m_rowById;
  mutable bool m_rowByIdStale = true;
  QList<TagEntry> m_tagRecipeMap;
  QList<ShowRecipeRow> m_noTagRecipeList;
  RowListModel m_recipeModel;
  RowListModel m_checkModel;
  RowListModel m_todoModel;
  RowListModel m_noTagModel;
  HolderLoad<Loaded> m_load;
};
