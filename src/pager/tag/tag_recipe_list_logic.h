#pragma once

#include "view/services/page_input.h"

#include "app/navigation/navigator.h"
#include "controller/recipe_controller.h"
#include "controller/tag_controller.h"
#include "controller/user_controller.h"
#include "pager/recipe_list/recipe_list_model.h"
#include "view/kit/dialog_kit.h"

#include <QtQml/qqmlregistration.h>
#include <QObject>
#include <QPointer>

// The two recipe lists of the tag page ("详情" and the add/remove page): "全部", "无分类" or
// one tag's own recipes beside a bar of every tag; a tap edits a recipe's tags in the picker,
// or (add/remove page) links or unlinks the target tag at once.
class TagRecipeListLogic : public QObject {
  Q_OBJECT
  QML_ELEMENT
  Q_PROPERTY(RecipeController* recipes READ recipes WRITE setRecipes NOTIFY inputsChanged REQUIRED)
  Q_PROPERTY(TagController* tags READ tags WRITE setTags NOTIFY inputsChanged REQUIRED)
  Q_PROPERTY(Navigator* navigator READ navigator WRITE setNavigator NOTIFY inputsChanged)
  // The window's dialog kit: the tag picker of a recipe shows there.
  Q_PROPERTY(DialogKit* dialogs MEMBER m_dialogs NOTIFY inputsChanged)
  Q_PROPERTY(int contentType READ contentType NOTIFY contentChanged)
  Q_PROPERTY(QString chosenTagUid READ chosenTagUid NOTIFY contentChanged)
  Q_PROPERTY(QString chosenTagName READ chosenTagName NOTIFY contentChanged)
  Q_PROPERTY(RecipeListModel* shown READ shown CONSTANT)
  Q_PROPERTY(TagBarModel* bar READ bar CONSTANT)
  Q_PROPERTY(int allCount READ allCount NOTIFY countsChanged)
  Q_PROPERTY(int noTagCount READ noTagCount NOTIFY countsChanged)
  Q_PROPERTY(int loadState READ loadState NOTIFY countsChanged)
public:
  // The values of RecipeListContentType.
  enum ContentType { All = 0, NoTag = 1, Tag = 2 };
  Q_ENUM(ContentType)

  explicit TagRecipeListLogic(QObject* parent = nullptr);

  [[nodiscard]] RecipeController* recipes() const { return m_recipes; }
  void setRecipes(RecipeController* recipes);
  [[nodiscard]] TagController* tags() const { return m_tags; }
  void setTags(TagController* tags);
  SAVORLARK_PAGE_INPUT(Navigator, navigator, setNavigator)
  [[nodiscard]] int contentType() const { return m_contentType; }
  [[nodiscard]] QString chosenTagUid() const { return m_chosen ? m_chosen->uid : QString(); }
  [[nodiscard]] QString chosenTagName() const { return m_chosen ? m_chosen->tagName : QString(); }
  [[nodiscard]] RecipeListModel* shown() { return &m_shown; }
  [[nodiscard]] TagBarModel* bar() { return &m_bar; }
  [[nodiscard]] int allCount() const;
  [[nodiscard]] int noTagCount() const;
  [[nodiscard]] int loadState() const;

  Q_INVOKABLE void onAllClick();
  Q_INVOKABLE void onNoTagClick();
  // A tag's own recipes (not those of its children).
  Q_INVOKABLE void onTagClick(const QString& uid);
  // The position of the tag in the bar, for scrolling it to the middle; -1 when absent.
  [[nodiscard]] Q_INVOKABLE int barIndexOf(const QString& uid) const;
  // The picker for the recipe; the row shows its new tags once it closes.
  Q_INVOKABLE void onRecipeClick(const QString& recipeId);
  Q_INVOKABLE void onRecipeLongClick(const QString& recipeId);
  // Links the tag to the recipe, or unlinks it when it is linked; written at once.
  Q_INVOKABLE void onToRecipeModifyTagClick(const QString& recipeId, const QString& tagUid);
  [[nodiscard]] Q_INVOKABLE bool recipeHasTag(const QString& recipeId, const QString& tagUid) const;

Q_SIGNALS:
  void inputsChanged();
  void contentChanged();
  void countsChanged();

private:
  void reloadBar();
  void announceShown();
  [[nodiscard]] ShowRecipeRow rowOf(const QString& recipeId) const;
  QCoro::Task<void> onRecipeClickTask(QString recipeId);

  QPointer<RecipeController> m_recipes;
  QPointer<TagController> m_tags;
  QPointer<Navigator> m_navigator;
  QPointer<DialogKit> m_dialogs;
  int m_contentType = All;
  std::optional<TagInfo> m_chosen;
  RecipeListModel m_shown;
  TagBarModel m_bar;
};

// The tag management page: the "分类" tab with its modes (browse, delete, rename) and the
// "详情" tab's recipe lists; leaving it asks for one automatic sync.
class TagLogic : public QObject {
  Q_OBJECT
  QML_ELEMENT
  Q_PROPERTY(UserController* user READ user WRITE setUser NOTIFY inputsChanged)
  Q_PROPERTY(int mode READ mode NOTIFY modeChanged)
  Q_PROPERTY(int currentTab READ currentTab WRITE setCurrentTab NOTIFY currentTabChanged)
  Q_PROPERTY(QString tagListTip READ tagListTip NOTIFY modeChanged)
public:
  // The values of TagPagerBehavior.
  enum Mode { Common = 0, Del = 1, Rename = 2 };
  Q_ENUM(Mode)

  explicit TagLogic(QObject* parent = nullptr);
  ~TagLogic() override;

  SAVORLARK_PAGE_INPUT(UserController, user, setUser)
  [[nodiscard]] int mode() const { return m_mode; }
  [[nodiscard]] int currentTab() const { return m_currentTab; }
  void setCurrentTab(int tab);
  [[nodiscard]] QString tagListTip() const;

  // The edit-mode bar: 0 delete, 1 rename.
  Q_INVOKABLE void onTabCallback(int index);
  // "编辑" and the check mark: into delete mode, or back to browsing.
  Q_INVOKABLE void onEditClick();
  // A tap on a tag of the tree: 0 browse (the page shows its recipes), 1 delete, 2 rename;
  // the page runs the dialog or switches the tab.
  Q_INVOKABLE int onTagClick();

Q_SIGNALS:
  void inputsChanged();
  void modeChanged();
  void currentTabChanged();

private:
  void setMode(int mode);

  QPointer<UserController> m_user;
  int m_mode = Common;
  int m_currentTab = 0;
};
