#pragma once

#include "app/shell/main_shell_ports.h"
#include "base/service/telemetry.h"
#include "base/util/clipboard.h"
#include "controller/sync_requests.h"
#include "view/kit/dialog_kit.h"
#include "controller/recipe_controller.h"
#include "pager/main/main_pager_logic.h"
#include "recipe_web_importer/recipe_import_options.h"

#include <QtQml/qqmlregistration.h>
#include <QCoroTask>
#include <QObject>
#include <QPointer>
#include <QString>
#include <QStringList>

#include <memory>
#include <optional>

// The home page's controller: the sub-tab shown (cards or recipes, kept per user), the
// sub-tab titles with the recipe count, the add actions and the web import from the
// clipboard.
class HomePagerLogic : public QObject {
  Q_OBJECT
  QML_ELEMENT
  Q_PROPERTY(MainShellPorts* ports READ ports WRITE setPorts NOTIFY portsChanged REQUIRED)
  // The window's dialogs: the web import's loading dialog with its cancel.
  Q_PROPERTY(DialogKit* dialogs MEMBER m_dialogs NOTIFY portsChanged)
  // Where a failed import is reported and the sub-tabs and imports are recorded.
  Q_PROPERTY(Telemetry* telemetry MEMBER m_telemetry NOTIFY portsChanged)
  // Where the web import reads the address from.
  Q_PROPERTY(Clipboard* clipboard MEMBER m_clipboard NOTIFY portsChanged)
  // Where the sync after an import is asked for.
  Q_PROPERTY(SyncRequests* syncs MEMBER m_syncs NOTIFY portsChanged)
  // The main window holding this page (none when the page stands alone): it hears the shown
  // sub-tab and asks for a scroll to the top.
  Q_PROPERTY(MainPagerLogic* main READ main WRITE setMain NOTIFY mainChanged)
  Q_PROPERTY(int selectIndex READ selectIndex NOTIFY selectIndexChanged)
  // The session's recipe holder, whose announcements keep the count current.
  Q_PROPERTY(RecipeController* recipes READ recipes WRITE setRecipes NOTIFY recipesChanged)
  Q_PROPERTY(int recipeCount READ recipeCount NOTIFY recipeCountChanged)
  Q_PROPERTY(QStringList tabTitles READ tabTitles NOTIFY recipeCountChanged)
  // Cleared by the page when it goes: an import in flight then ends silently.
  Q_PROPERTY(bool mounted READ mounted WRITE setMounted NOTIFY mountedChanged)
  // A web or file import started from this page is running; another press does nothing.
  Q_PROPERTY(bool busy READ busy NOTIFY busyChanged)
public:
  static inline const QString kEmptyClipboardTip = QStringLiteral("剪贴板为空，请把要保存的菜谱地址复制到剪贴板");
  static inline const QString kNoAddressTip = QStringLiteral("剪贴板没有网址，请把要保存的菜谱地址复制到剪贴板");
  static inline const QString kImportThrewTip = QStringLiteral("请检查网址是否正确");

  explicit HomePagerLogic(QObject* parent = nullptr);
  explicit HomePagerLogic(MainShellPorts* ports, DialogKit* dialogs = nullptr, QObject* parent = nullptr);

  [[nodiscard]] MainShellPorts* ports() const { return m_ports; }
  // Takes the shell's ports and moves to the saved per-user sub-tab.
  void setPorts(MainShellPorts* ports);
  [[nodiscard]] MainPagerLogic* main() const { return m_main; }
  void setMain(MainPagerLogic* main);

  [[nodiscard]] int selectIndex() const { return m_selectIndex; }
  [[nodiscard]] int recipeCount() const { return m_recipeCount; }
  [[nodiscard]] QStringList tabTitles() const { return myTabs(m_recipeCount); }
  // The language changed: the titles are read again.
  Q_INVOKABLE void retranslate() { Q_EMIT recipeCountChanged(); }
  [[nodiscard]] bool mounted() const { return m_mounted; }
  void setMounted(bool mounted);
  [[nodiscard]] bool busy() const { return m_busy; }

  // "首页", and "recipes" with the count in brackets unless it is 0 (both translated).
  static QStringList myTabs(int count);
  // What the home page hands to the web importer.
  static RecipeImportOptions importOptions(std::shared_ptr<RecipeImportCancellation> cancellation);

  // Keeps and shows the sub-tab and records the surface.
  Q_INVOKABLE void setSelectIndex(int index);
  // A tap on a sub-tab: switches, or on the shown one asks its list to scroll to the top.
  Q_INVOKABLE void tapSubTab(int index);
  // A swipe reported by the tab view's FastSwitchTabHelp.
  Q_INVOKABLE void swiped(int index);
  [[nodiscard]] RecipeController* recipes() const { return m_recipes; }
  void setRecipes(RecipeController* recipes);
  // Reads the recipe count again when the holder announced its untagged list.
  void refreshedWith(const QString& id);
  Q_INVOKABLE void reloadCount();
  // Settings of the shown sub-tab: the card settings page (handed the card page's logic,
  // whose list it edits) or the recipe-list pop-up (given the list's grid width and the
  // window's width).
  Q_INVOKABLE void setCard(QObject* cardLogic);
  Q_INVOKABLE void setRecipeList(double contentWidth, double windowWidth);
  // The add button: a new recipe.
  Q_INVOKABLE void addRecipe();
  // The add dialog's entries; each runs once at a time (see busy).
  Q_INVOKABLE void addRecipeFromFile();
  Q_INVOKABLE void addRecipeFormHtml();
  // A screen the home cards lead to that is not built yet: the coming-soon page stands in,
  // carrying the screen's name and arguments.
  // The plan list, in edit mode or not, and a planned entry's cooking view.
  Q_INVOKABLE void openPlanList(bool edit);
  Q_INVOKABLE void openPlanDetails(const QString& planUid, const QString& mealTimeName);
  Q_INVOKABLE void openStandIn(const QString& screen, const QVariantMap& arguments = {});
  Q_INVOKABLE void openUsageGuide(const QString& docType);
  // A recipe of the recipes sub-tab.
  Q_INVOKABLE void openRecipeDetail(const QString& recipeId);
  // The first frame of the home page: the app's start tasks, not awaited.
  Q_INVOKABLE void startTasks();

  QCoro::Task<void> addRecipeFormHtmlTask();

Q_SIGNALS:
  void portsChanged();
  void mainChanged();
  void recipesChanged();
  void selectIndexChanged();
  void recipeCountChanged();
  void mountedChanged();
  void busyChanged();
  // The shown sub-tab's list should scroll to the top (0 cards, 1 recipes).
  void jumpToTop(int subTab);
  // A 3-second snack bar in the page, with the usage-guide action when asked.
  void tip(const QString& text, bool withGuide);

private:
  QCoro::Task<std::optional<QString>> loadClipboardText();
  [[nodiscard]] std::optional<QString> checkClipboardText(const QString& text);
  QCoro::Task<void> recordImportFinished(std::optional<QString> actionId, QString outcome,
                                         std::optional<QString> failureCategory);
  QCoro::Task<void> addRecipeFromFileTask();
  void setBusy(bool busy);

  MainShellPorts* m_ports = nullptr;
  QPointer<DialogKit> m_dialogs;
  QPointer<Telemetry> m_telemetry;
  QPointer<Clipboard> m_clipboard;
  QPointer<SyncRequests> m_syncs;
  QPointer<MainPagerLogic> m_main;
  QPointer<RecipeController> m_recipes;
  int m_selectIndex = 0;
  int m_recipeCount = 0;
  bool m_mounted = true;
  bool m_busy = false;
};
