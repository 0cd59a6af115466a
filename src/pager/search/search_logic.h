#pragma once

#include "view/services/page_input.h"

#include "app/config/search_dev_codes.h"
#include "app/navigation/navigator.h"
#include "controller/recipe_controller.h"
#include "controller/tag_controller.h"
#include "controller/user_controller.h"
#include "pager/dev/dev_hub_ports.h"
#include "pager/recipe_list/recipe_list_model.h"

#include <QtQml/qqmlregistration.h>
#include <QCoroTask>
#include <QDate>
#include <QObject>
#include <QPointer>

#include <functional>
#include <memory>
#include <vector>

// The result groups of the last search: label and count, each with its rows.
struct SearchGroupRow {
  QString label;
  int count = 0;
};
class SearchGroupModel : public ValueListModel<SearchGroupRow> {
  Q_OBJECT
  QML_ELEMENT
  QML_UNCREATABLE("a SearchLogic makes its groups")
public:
  explicit SearchGroupModel(QObject* parent = nullptr);
};

// The search page's observable state: what it shows, the recent searches, the result
// groups. It lives with the search page, which the main window keeps for the session.
class SearchState : public QObject {
  Q_OBJECT
  QML_ELEMENT
  QML_UNCREATABLE("a SearchLogic makes its state")
  Q_PROPERTY(int pagerType READ pagerType NOTIFY pagerTypeChanged)
  Q_PROPERTY(QStringList history READ history NOTIFY historyChanged)
  Q_PROPERTY(SearchGroupModel* groups READ groups CONSTANT)
  Q_PROPERTY(int currentTab READ currentTab WRITE setCurrentTab NOTIFY currentTabChanged)
public:
  // What shows under the top bar; the values of SearchPagerType.
  enum PagerType { Normal = 0, SearchResult = 1, Empty = 2 };
  Q_ENUM(PagerType)

  using QObject::QObject;
  [[nodiscard]] int pagerType() const { return m_pagerType; }
  void setPagerType(int type);
  [[nodiscard]] const QStringList& history() const { return m_history; }
  void setHistory(QStringList history);
  [[nodiscard]] SearchGroupModel* groups() { return &m_groups; }
  [[nodiscard]] int currentTab() const { return m_currentTab; }
  void setCurrentTab(int tab);
  // The rows of a group; null out of range.
  [[nodiscard]] Q_INVOKABLE RecipeListModel* rowsOf(int group) const;
  // Replaces the groups; the tab stays when the number of groups does.
  void setResults(const QList<QPair<QString, QList<ShowRecipeRow>>>& groups);
  // Takes the recipe out of every group; the groups stay, an empty one shows "not found".
  void removeRecipe(const QString& recipeId);

Q_SIGNALS:
  void pagerTypeChanged();
  void historyChanged();
  void currentTabChanged();
  void resultsChanged();

private:
  int m_pagerType = Normal;
  QStringList m_history;
  int m_currentTab = 0;
  SearchGroupModel m_groups;
  std::vector<std::unique_ptr<RecipeListModel>> m_rows;
};

// The search page's logic: searches as the box text changes (each search numbered, so an
// older one finishing late never replaces newer results), the recent searches, the tag
// search and the developer codes.
class SearchLogic : public QObject {
  Q_OBJECT
  QML_ELEMENT
  // Inputs.
  Q_PROPERTY(RecipeController* recipes READ recipes WRITE setRecipes NOTIFY inputsChanged REQUIRED)
  Q_PROPERTY(TagController* tags READ tags WRITE setTags NOTIFY inputsChanged REQUIRED)
  Q_PROPERTY(UserController* user READ user WRITE setUser NOTIFY inputsChanged)
  Q_PROPERTY(Navigator* navigator READ navigator WRITE setNavigator NOTIFY inputsChanged)
  // Where the developer commands' reset goes.
  Q_PROPERTY(DevHubPorts* devPorts MEMBER m_devPorts NOTIFY inputsChanged)
  // The release settings' developer codes (SearchDevCodes::toMap); the defaults until set.
  Q_PROPERTY(QVariantMap devCodes READ devCodeMap WRITE setDevCodeMap NOTIFY inputsChanged)
  // The box text; setting it runs the text listener.
  Q_PROPERTY(QString boxText READ boxText WRITE setBoxText NOTIFY boxTextChanged)
  // Outputs.
  Q_PROPERTY(SearchState* state READ state CONSTANT)
public:
  using Searcher = std::function<QCoro::Task<RecipeSearchGroups>(QStringList words)>;
  enum DevCommand { NoCommand, DayCode, SyncErrorZip, V1Zip, V2Zip, AllZip, DiagnosticLog, ResetMigration, RuleTest,
                    RootMode, SyncCounters };

  explicit SearchLogic(QObject* parent = nullptr);

  [[nodiscard]] RecipeController* recipes() const { return m_recipes; }
  void setRecipes(RecipeController* recipes);
  SAVORLARK_PAGE_INPUT(TagController, tags, setTags)
  SAVORLARK_PAGE_INPUT(UserController, user, setUser)
  SAVORLARK_PAGE_INPUT(Navigator, navigator, setNavigator)
  [[nodiscard]] const QString& boxText() const { return m_boxText; }
  void setBoxText(const QString& text);
  [[nodiscard]] SearchState* state() { return &m_state; }
  // Tests put a slower search in place; by default the recipe holder searches.
  void setSearcher(Searcher searcher) { m_searcher = std::move(searcher); }
  void setDevCodes(SearchDevCodes codes) { m_codes = std::move(codes); }
  [[nodiscard]] QVariantMap devCodeMap() const { return m_codes.toMap(); }
  void setDevCodeMap(const QVariantMap& codes) {
    m_codes = SearchDevCodes::fromMap(codes);
    Q_EMIT inputsChanged();
  }
  // The date the day code is made of; today when not set.
  void setToday(QDate today) { m_today = today; }

  // The day code of a local date: the first four hex digits of the MD5 of its UTC midnight
  // written "yyyy-MM-dd 00:00:00.000Z".
  static QString dayCode(QDate date);
  // The command a whole box text is, in the table's order.
  static DevCommand devCommandOf(const QString& text, const QString& dayCode, const SearchDevCodes& codes);

  // A search; empty text asks for a word. addToInput puts the text in the box first.
  Q_INVOKABLE void onSearch(const QString& text, bool addToHistory = false, bool addToInput = false);
  // The keyboard's search action.
  Q_INVOKABLE void onEditingComplete();
  Q_INVOKABLE void addHistory(const QString& word);
  Q_INVOKABLE void clearHistory();
  Q_INVOKABLE void historySearch(const QString& word) { onSearch(word, false, true); }
  // A result list scrolled: the box text joins the recent searches unless it leads them.
  Q_INVOKABLE void onResultScrolled();
  Q_INVOKABLE void tagSearch(const QString& tagUid);
  Q_INVOKABLE void recipeOnClick(const QString& recipeId);
  // The clear button and "返回".
  Q_INVOKABLE void topBarCancelOnClick();
  // The migration reset, once the user has confirmed it.
  Q_INVOKABLE void resetMigrationConfirmed();
  QCoro::Task<void> onSearchTask(QString text, bool addToHistory, bool addToInput);

Q_SIGNALS:
  void inputsChanged();
  void boxTextChanged();
  void snackBar(const QString& text);
  // The keyboard should leave the box.
  void dropFocus();
  // The migration reset asks first.
  void confirmResetRequested();

private:
  void textListener();
  void checkDevCommand();
  QList<ShowRecipeRow> rowsOf(const QList<RecipeInfo>& recipes) const;

  QPointer<RecipeController> m_recipes;
  QPointer<TagController> m_tags;
  QPointer<UserController> m_user;
  QPointer<Navigator> m_navigator;
  QPointer<DevHubPorts> m_devPorts;
  SearchState m_state;
  Searcher m_searcher;
  SearchDevCodes m_codes;
  QDate m_today;
  QString m_boxText;
  std::optional<QString> m_lastText;
  bool m_listenerSuppressed = false;
  quint64 m_searchSeq = 0;
};
