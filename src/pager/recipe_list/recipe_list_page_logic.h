#pragma once

#include "controller/recipe_controller.h"
#include "controller/tag_controller.h"
#include "pager/recipe_list/recipe_list_model.h"

#include <QtQml/qqmlregistration.h>
#include <QObject>
#include <QPointer>
#include <QString>

// The home recipe list's state: every recipe in the list order ("全部"), or one section per
// tag of the recipe holder's tag map; the tag bar and which tag is chosen; the bar following
// the scrolled sections. It follows the holders' own announcements, so the page has no
// refresh wiring.
class RecipeListPageLogic : public QObject {
  Q_OBJECT
  QML_ELEMENT
  // Inputs.
  Q_PROPERTY(RecipeController* recipes READ recipes WRITE setRecipes NOTIFY recipesChanged REQUIRED)
  Q_PROPERTY(TagController* tags READ tags WRITE setTags NOTIFY tagsChanged REQUIRED)
  Q_PROPERTY(QString filterText READ filterText WRITE setFilterText NOTIFY filterTextChanged)
  // How long a chip tap keeps the bar still while the list animates (ms).
  Q_PROPERTY(int clickGuardMs READ clickGuardMs WRITE setClickGuardMs NOTIFY clickGuardMsChanged)
  // Outputs.
  Q_PROPERTY(int contentType READ contentType NOTIFY contentTypeChanged)
  Q_PROPERTY(QString selectedTagUid READ selectedTagUid NOTIFY contentTypeChanged)
  Q_PROPERTY(int loadState READ loadState NOTIFY loadStateChanged)
  Q_PROPERTY(bool gridLayout READ gridLayout NOTIFY listChanged)
  Q_PROPERTY(double homeGridRecipeSize READ homeGridRecipeSize NOTIFY listChanged)
  Q_PROPERTY(RecipeListFilter* model READ model CONSTANT)
  Q_PROPERTY(RecipeSectionModel* sections READ sections CONSTANT)
  Q_PROPERTY(RecipeSectionModel* gridSections READ gridSections CONSTANT)
  Q_PROPERTY(TagBarModel* bar READ bar CONSTANT)
  Q_PROPERTY(int totalCount READ totalCount NOTIFY listChanged)
  Q_PROPERTY(bool isEmpty READ isEmpty NOTIFY listChanged)
  Q_PROPERTY(bool isFilteredEmpty READ isFilteredEmpty NOTIFY listChanged)
  Q_PROPERTY(bool hasTags READ hasTags NOTIFY barChanged)
  // No section has a recipe (also: no tag at all): the tag view shows its empty view.
  Q_PROPERTY(bool noTaggedRecipe READ noTaggedRecipe NOTIFY listChanged)
  Q_PROPERTY(bool clickGuard READ clickGuard NOTIFY clickGuardChanged)
  Q_PROPERTY(double followLine READ followLine CONSTANT)
public:
  // What the list shows; the values of RecipeListContentType.
  enum ContentType { All = 0, NoTag = 1, Tag = 2 };
  Q_ENUM(ContentType)
  // The window line (y) the scroll listener reads the sections against.
  static constexpr double kFollowLine = 120;

  explicit RecipeListPageLogic(QObject* parent = nullptr);

  [[nodiscard]] RecipeController* recipes() const { return m_recipes; }
  // The session's recipe holder; null shows no rows (nobody signed in).
  void setRecipes(RecipeController* recipes);
  [[nodiscard]] TagController* tags() const { return m_tags; }
  void setTags(TagController* tags);
  [[nodiscard]] const QString& filterText() const { return m_filterText; }
  void setFilterText(const QString& text);
  [[nodiscard]] int clickGuardMs() const { return m_clickGuardMs; }
  void setClickGuardMs(int ms);

  [[nodiscard]] int contentType() const { return m_contentType; }
  [[nodiscard]] QString selectedTagUid() const { return m_selectedTag ? m_selectedTag->uid : QString(); }
  [[nodiscard]] int loadState() const;
  [[nodiscard]] bool gridLayout() const;
  // The stored card width of the home grid; 0 when none is stored (the page then takes the
  // size class's width).
  [[nodiscard]] double homeGridRecipeSize() const;
  // The card width of the home grids: the stored one, or without one the size class's for
  // the grid's width.
  [[nodiscard]] static double gridItemWidth(const IHolderSettings& settings, double width, double windowWidth);
  [[nodiscard]] Q_INVOKABLE double gridItemWidth(double width, double windowWidth) const;
  [[nodiscard]] RecipeListFilter* model() { return &m_filter; }
  [[nodiscard]] RecipeSectionModel* sections() { return &m_sections; }
  [[nodiscard]] RecipeSectionModel* gridSections() { return &m_gridSections; }
  [[nodiscard]] TagBarModel* bar() { return &m_bar; }
  // Every row, shown or not.
  [[nodiscard]] RecipeListModel& allRows() { return m_rows; }
  [[nodiscard]] int totalCount() const { return m_rows.count(); }
  // No recipe at all (the empty-notebook hint) versus none that matches the filter.
  [[nodiscard]] bool isEmpty() const { return m_rows.count() == 0; }
  [[nodiscard]] bool isFilteredEmpty() const { return m_rows.count() > 0 && m_filter.rowCount() == 0; }
  [[nodiscard]] bool hasTags() const { return m_bar.count() > 0; }
  [[nodiscard]] bool noTaggedRecipe() const { return m_noTaggedRecipe; }
  [[nodiscard]] bool clickGuard() const { return m_clickGuard; }
  [[nodiscard]] double followLine() const { return kFollowLine; }

  // Takes the holder's lists again (after the tag page, which may have linked recipes).
  Q_INVOKABLE void refresh() { reload(); }
  // The saved tag gives the tag view (nothing chosen, at its top); none gives "全部".
  Q_INVOKABLE void initOk();
  // "全部": waits for the recipes to finish loading, then shows them all and forgets the tag.
  Q_INVOKABLE void onAllClick();
  // A tag chosen in the bar, or in the picker (fromPicker: no click guard).
  Q_INVOKABLE void onTagClick(const QString& uid, bool fromPicker = false);
  // Brings the tag's chip into view in the bar.
  Q_INVOKABLE void scrollToIndex(const QString& uid);
  // The y of each section header in the tag view's content, from the heights the page lays
  // its entries out with (columns: cards per grid row; 0 for the list layout).
  Q_INVOKABLE void setSectionGeometry(double headerHeight, double rowHeight, int columns);
  [[nodiscard]] const QList<double>& sectionOffsets() const { return m_offsets; }
  [[nodiscard]] Q_INVOKABLE double sectionOffset(int section) const {
    return section >= 0 && section < m_offsets.size() ? m_offsets.at(section) : 0;
  }
  // The tag view scrolled: line is the content y under the window line kFollowLine.
  Q_INVOKABLE void onListScrolled(double line);
  // The flat index of a section's header in the list layout's model; -1 when none.
  [[nodiscard]] Q_INVOKABLE int headerRow(int section) const;
  // The section under the line: the one before the first header at or below it (the first
  // section when that is the first header); -1 when every header lies above the line.
  static int currentSection(const QList<double>& offsets, double line);
  // The y of each header: a section with recipes takes its header and its rows (cards in rows
  // of `columns` when above 0); one without takes no room.
  static QList<double> layoutOffsets(const QList<int>& recipeCounts, double headerHeight, double rowHeight, int columns);

Q_SIGNALS:
  void recipesChanged();
  void tagsChanged();
  void filterTextChanged();
  void clickGuardMsChanged();
  void listChanged();
  void barChanged();
  void loadStateChanged();
  // Also announced when the type stays (the bar highlights again).
  void contentTypeChanged();
  void clickGuardChanged();
  // The list should animate to that section's start (150 ms).
  void scrollToSectionRequested(int section);
  // The bar should animate to that chip (150 ms).
  void barScrollRequested(int chip);

private:
  void reload();
  void reloadBar();
  void onTagRemoved();
  void setContentType(int type);
  void setClickGuard(bool on);
  [[nodiscard]] int sectionOf(const QString& uid) const;
  [[nodiscard]] int chipOf(const QString& uid) const;
  void showAllNow();

  QPointer<RecipeController> m_recipes;
  QPointer<TagController> m_tags;
  QString m_filterText;
  int m_clickGuardMs = 1500;
  int m_contentType = All;
  std::optional<TagInfo> m_selectedTag;
  bool m_clickGuard = false;
  bool m_barScrollPending = false;
  bool m_waitingForLoad = false;
  bool m_noTaggedRecipe = true;
  QList<int> m_sectionCounts;
  QList<int> m_headerRows;
  QStringList m_sectionUids;
  QList<double> m_offsets;
  double m_headerHeight = 0;
  double m_rowHeight = 0;
  int m_columns = 0;
  RecipeListModel m_rows;
  RecipeListFilter m_filter{m_rows};
  RecipeSectionModel m_sections;
  RecipeSectionModel m_gridSections;
  TagBarModel m_bar;
};
