#pragma once

#include "controller/holder_context.h"
#include "controller/holder_load.h"
#include "controller/pager_state.h"
#include "controller/row_list_model.h"
#include "data/db/read_parts.h"
#include "data/db/recipe_dao.h"
#include "data/db/recipe_tag_link_table_dao.h"
#include "data/db/tag_dao.h"
#include "data/info/show_recipe_info.h"
#include "data/info/tag_info.h"

#include <QHash>
#include <QObject>

#include <functional>
#include <memory>
#include <span>
#include <vector>

class RecipeController;
using ShowRecipeRow = std::shared_ptr<ShowRecipeInfo>;

// The kind of tag being added: a top tag or a child tag.
enum class AddTagType { TAG, TAG_SON };

// The tag state holder of a session: the two-level tag tree, where a tag or a recipe's
// tags stand in it, stored tag changes, and recipe links kept in step with the recipe holder.
class TagController : public QObject {
  Q_OBJECT
  Q_PROPERTY(HolderState::PagerState pagerState READ pagerState NOTIFY pagerStateChanged)
  Q_PROPERTY(RowListModel* tagModel READ tagModel CONSTANT)
public:
  explicit TagController(HolderContext context, QObject* parent = nullptr);
  void setRecipeController(RecipeController* recipes) { m_recipes = recipes; }

  static QVariantMap toRow(const TagInfo& tag);

  [[nodiscard]] PagerState pagerState() const { return m_pagerState; }
  [[nodiscard]] const QList<TagInfo>& tagList() const { return m_tagList; }
  // The held tree itself, for the sort page, which moves tags in it and stores each move.
  [[nodiscard]] QList<TagInfo>& mutableTagList() {
    m_load.edited();
    return m_tagList;
  }
  RowListModel* tagModel() { return &m_tagModel; }
  // Rebuilds the views of the tree (after a caller changed a tag in place).
  Q_INVOKABLE void refreshTagList();

  // The tree, read on the reader pool and swapped in here (HolderLoad).
  Q_INVOKABLE void load() { m_load.load(); }
  QCoro::Task<void> reload() { return m_load.reload(); }
  [[nodiscard]] HolderLoadBase& loader() { return m_load; }
  [[nodiscard]] QList<TagInfo> getMapTagListAll() const;
  static QList<TagInfo> getMapTagList(const QList<TagInfo>& tops);
  // The first held tag in tree order that passes the test.
  TagInfo* tagFirstWhereOrNull(const std::function<bool(const TagInfo&)>& test);
  [[nodiscard]] const TagInfo* getTagPrioritizeMemory(const QString& uid) const;
  // The recipe's tags that the tree holds, in tree order.
  QList<TagInfo> queryRecipeTagList(const QString& recipeId);
  // The held tags of every row from one read of the link table.
  struct RecipeTagLists {
    // The held tags in tree order.
    QList<TagInfo> ordered;
    // Per row: those of its tags the tree holds, in tree order; rows with the same tags share one list.
    std::vector<QList<TagInfo>> tags;
    // Per row: the same tags as places in `ordered`.
    [[nodiscard]] std::span<const qsizetype> places(qsizetype row) const {
      const auto [begin, end] = spanOf[static_cast<std::size_t>(row)];
      return {flatPlaces.data() + begin, static_cast<std::size_t>(end - begin)};
    }

    std::vector<qsizetype> flatPlaces;
    std::vector<std::pair<qsizetype, qsizetype>> spanOf;
  };
  // Rows with the same uid get the same tags.
  RecipeTagLists queryAllRecipeTagLists(const QList<ShowRecipeRow>& rows, qint64 rowsPerPart = ReadParts::kRowsPerPart);
  // The same from the held tags (getMapTagListAll) and the rows' links as read; any thread.
  static RecipeTagLists recipeTagLists(QList<TagInfo> held, qsizetype rowCount, const RecipeDao::ShowRowTagLinks& links);
  // The rows, in order, whose recipe no link row names.
  QList<ShowRecipeRow> queryNoTagRecipeList(const QList<ShowRecipeRow>& rows);
  std::optional<TagInfo> getTag(const QString& uid, bool isLoadAddSon = false);
  void addTag(TagInfo& tag, AddTagType kind);
  // Stores a tag the caller changed in place (found by uid in the tree, or given).
  void updateTag(TagInfo& tag);
  void updateTags(QList<TagInfo>* tags);
  void delTag(const TagInfo& tag);
  void linkRecipeTag(const QString& recipeId, const QString& tagId);
  void delLinkRecipeTag(const QString& recipeId, const QString& tagId);
  void modifyTagRecipeLink(const QString& recipeId, const QList<TagInfo>& removed, const QList<TagInfo>& added);
  // Sets the row's tags afresh from storage and gives them (the picker opens with them).
  QList<TagInfo> selectRecipeTag(ShowRecipeInfo& row);
  [[nodiscard]] Q_INVOKABLE bool isAlready(const QString& name) const;
  // Tree order of two tags.
  [[nodiscard]] int planInfoCompare(const TagInfo& a, const TagInfo& b) const;

Q_SIGNALS:
  void pagerStateChanged();
  // The tree or a tag in it changed (names, order, counts); the tag screens rebuild from it.
  void treeChanged();
  // For the tag picker, which follows changed and deleted tags while it is open.
  void tagUpdated(const TagInfo& tag);
  void tagRemoved(const TagInfo& tag);

private:
  void setPagerState(PagerState state);
  void sortTree(QList<TagInfo>& tags) const;
  TagDao& dao();

  HolderContext m_ctx;
  RecipeController* m_recipes = nullptr;
  PagerState m_pagerState = PagerState::loading;
  QList<TagInfo> m_tagList;
  RowListModel m_tagModel;
  HolderLoad<QList<TagInfo>> m_load;
};
