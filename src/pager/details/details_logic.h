#pragma once

#include "app/navigation/navigator.h"
#include "controller/buy_todo_controller.h"
#include "controller/recipe_controller.h"
#include "controller/user_controller.h"
#include "pager/details/details_page_theme.h"
#include "pager/details/details_ports.h"
#include "pager/details/details_rows.h"
#include "view/popup/plan_pop_ports.h"
#include "view/services/page_input.h"
#include "view/services/page_ports.h"
#include "view/services/window_capability_inputs.h"

#include <QtQml/qqmlregistration.h>
#include <QHash>
#include <QSet>
#include <QObject>
#include <QPointer>
#include <QStringList>
#include <QTimer>
#include <QVariant>
#include <QVariantMap>

#include <memory>
#include <optional>

// The state of one recipe detail page: which recipe in which mode, its load state, the
// fields, ingredient rows, steps and records it shows, the layout metrics of the window, and
// every action on the recipe. It reads the recipe once per init (the page does not follow the
// recipe holder: it reloads after the editor returns and on retry).
class DetailsLogic : public WindowCapabilityInputs {
  Q_OBJECT
  QML_ELEMENT
  // Inputs: the session's holders, the navigator, what the page was opened with and the window.
  Q_PROPERTY(RecipeController* recipes READ recipes WRITE setRecipes NOTIFY inputsChanged REQUIRED)
  Q_PROPERTY(BuyTodoController* shopping READ shopping WRITE setShopping NOTIFY inputsChanged)
  Q_PROPERTY(UserController* user READ user WRITE setUser NOTIFY inputsChanged)
  Q_PROPERTY(Navigator* navigator READ navigator WRITE setNavigator NOTIFY inputsChanged)
  // The window's dialog kit: dialogs and snack bars of the page's actions.
  Q_PROPERTY(DialogKit* dialogs READ dialogs WRITE setDialogs NOTIFY inputsChanged)
  // Where the page's ports come from (the window's).
  Q_PROPERTY(PagePorts* pagePorts MEMBER m_pagePorts NOTIFY inputsChanged REQUIRED)
  // The add-to-plan pop-up of the session (Session.planPop).
  Q_PROPERTY(PlanPopPorts* planPop READ planPop WRITE setPlanPop NOTIFY inputsChanged)
  Q_PROPERTY(QString recipeId READ recipeId WRITE setRecipeId NOTIFY inputsChanged)
  // A recipe read from a recipe file (RecipeInfo), shown without storage.
  Q_PROPERTY(QVariant cookFileRecipe READ cookFileRecipe WRITE setCookFileRecipe NOTIFY inputsChanged)
  Q_PROPERTY(QString pictureFolder READ pictureFolder WRITE setPictureFolder NOTIFY inputsChanged)
  // "normal", "planCooking", "singleCookFile", "listCookFile" or the mode's number.
  Q_PROPERTY(QVariant mode READ mode WRITE setMode NOTIFY inputsChanged)
  Q_PROPERTY(int index READ index WRITE setIndex NOTIFY inputsChanged)
  Q_PROPERTY(QString scope READ scope WRITE setScope NOTIFY inputsChanged)
  Q_PROPERTY(qreal windowWidth READ windowWidth WRITE setWindowWidth NOTIFY windowChanged)
  Q_PROPERTY(qreal windowHeight READ windowHeight WRITE setWindowHeight NOTIFY windowChanged)
  Q_PROPERTY(QVariantMap windowInsets READ windowInsets WRITE setWindowInsets NOTIFY windowChanged)
  Q_PROPERTY(qreal textScale READ textScale WRITE setTextScale NOTIFY windowChanged)

  // Outputs.
  Q_PROPERTY(QString tag READ tag NOTIFY tagChanged)
  Q_PROPERTY(int pageType READ pageTypeNumber NOTIFY inputsChanged)
  Q_PROPERTY(bool isCookFile READ isCookFile NOTIFY inputsChanged)
  Q_PROPERTY(bool showBars READ showBars NOTIFY inputsChanged)
  Q_PROPERTY(bool showSaveButton READ showSaveButton NOTIFY inputsChanged)
  // 0 loading, 1 ok, 2 error (PagerStateWidget's states).
  Q_PROPERTY(int pagerState READ pagerState NOTIFY pagerStateChanged)
  Q_PROPERTY(int stepPagerState READ stepPagerState NOTIFY stepsChanged)
  Q_PROPERTY(QVariantMap metrics READ metrics NOTIFY metricsChanged)
  Q_PROPERTY(QString name READ name NOTIFY recipeChanged)
  Q_PROPERTY(QString nameShow READ nameShow NOTIFY recipeChanged)
  Q_PROPERTY(QString description READ description NOTIFY recipeChanged)
  Q_PROPERTY(QString tagLine READ tagLine NOTIFY recipeChanged)
  Q_PROPERTY(QString cover READ cover NOTIFY recipeChanged)
  Q_PROPERTY(bool hasTitleBlock READ hasTitleBlock NOTIFY recipeChanged)
  Q_PROPERTY(QStringList originButtons READ originButtons NOTIFY recipeChanged)
  Q_PROPERTY(bool starred READ starred NOTIFY recipeChanged)
  Q_PROPERTY(QString servingsText READ servingsText NOTIFY recipeChanged)
  Q_PROPERTY(bool showServingsButton READ showServingsButton NOTIFY recipeChanged)
  // A recipe file's page shows the servings its amounts are scaled by, without the button.
  Q_PROPERTY(bool showServingsLabel READ showServingsLabel NOTIFY recipeChanged)
  Q_PROPERTY(bool showFoodMenu READ showFoodMenu NOTIFY recipeChanged)
  Q_PROPERTY(QStringList foodMenu READ foodMenu NOTIFY recipeChanged)
  Q_PROPERTY(bool hasFood READ hasFood NOTIFY recipeChanged)
  Q_PROPERTY(bool hasSteps READ hasSteps NOTIFY recipeChanged)
  // Announced only when a load changes them: the page's matcher is built once per load.
  Q_PROPERTY(QStringList otherRecipeNames READ otherRecipeNames NOTIFY otherRecipeNamesChanged)
  // The more menu: {label, value, isDelete} in their order.
  Q_PROPERTY(QVariantList moreMenu READ moreMenu NOTIFY recipeChanged)
  Q_PROPERTY(bool saving READ saving NOTIFY savingChanged)
  Q_PROPERTY(DetailsFoodModel* foodModel READ foodModel CONSTANT)
  Q_PROPERTY(DetailsStepModel* stepModel READ stepModel CONSTANT)
  Q_PROPERTY(DetailsRecordModel* recordModel READ recordModel CONSTANT)

public:
  explicit DetailsLogic(QObject* parent = nullptr);
  ~DetailsLogic() override;

  // "tag_det_" + mode ordinal + "-" + index + "-" + uid, then "-" + scope when given.
  static QString tagOf(const QString& uid, DetailsPageType type, int index, const QString& scope = {});
  // The mode named by a page argument: a name or an ordinal; normal for anything else.
  static DetailsPageType pageTypeOf(const QVariant& mode);
  // The page of a recipe and the arguments that open it on a stored recipe.
  static QUrl pageUrl();
  static QVariantMap recipeArguments(const QString& uid);
  // A recipe read from a recipe file: `single` alone in its file (with the save button),
  // else an entry of the file's list; pictureFolder is the file's unpack folder.
  static QVariantMap cookFileArguments(const RecipeInfo& recipe, bool single, const QString& pictureFolder);

  // Tests put fakes in place; without, the page asks its PagePorts at first use.
  void setPorts(std::shared_ptr<DetailsPorts> ports) { m_ports = std::move(ports); }
  void setFoodMeasure(DetailsFoodMeasure measure);

  SAVORLARK_PAGE_INPUT(RecipeController, recipes, setRecipes)
  SAVORLARK_PAGE_INPUT(BuyTodoController, shopping, setShopping)
  SAVORLARK_PAGE_INPUT(UserController, user, setUser)
  SAVORLARK_PAGE_INPUT(Navigator, navigator, setNavigator)
  SAVORLARK_PAGE_INPUT(DialogKit, dialogs, setDialogs)
  SAVORLARK_PAGE_INPUT(PlanPopPorts, planPop, setPlanPop)
  [[nodiscard]] QString recipeId() const { return m_uid; }
  void setRecipeId(const QString& uid);
  [[nodiscard]] QVariant cookFileRecipe() const { return m_givenRecipe; }
  void setCookFileRecipe(const QVariant& recipe);
  [[nodiscard]] QString pictureFolder() const { return m_pictureFolder; }
  void setPictureFolder(const QString& folder);
  [[nodiscard]] QVariant mode() const { return m_mode; }
  void setMode(const QVariant& mode);
  [[nodiscard]] int index() const { return m_index; }
  void setIndex(int index);
  [[nodiscard]] QString scope() const { return m_scope; }
  void setScope(const QString& scope);
  [[nodiscard]] qreal windowWidth() const { return m_windowWidth; }
  void setWindowWidth(qreal width);
  [[nodiscard]] qreal windowHeight() const { return m_windowHeight; }
  void setWindowHeight(qreal height);
  [[nodiscard]] QVariantMap windowInsets() const;
  void setWindowInsets(const QVariantMap& insets);
  [[nodiscard]] qreal textScale() const { return m_textScale; }
  void setTextScale(qreal scale);

  [[nodiscard]] QString tag() const { return m_tag; }
  [[nodiscard]] DetailsPageType pageType() const { return m_pageType; }
  [[nodiscard]] int pageTypeNumber() const { return static_cast<int>(m_pageType); }
  [[nodiscard]] bool isCookFile() const { return isCookFileType(m_pageType); }
  [[nodiscard]] bool showBars() const { return m_pageType == DetailsPageType::normal; }
  [[nodiscard]] bool showSaveButton() const { return m_pageType == DetailsPageType::singleCookFile; }
  [[nodiscard]] int pagerState() const { return static_cast<int>(m_pagerState); }
  [[nodiscard]] int stepPagerState() const { return static_cast<int>(m_stepPagerState); }
  [[nodiscard]] const DetailsPageTheme& theme() const { return m_theme; }
  [[nodiscard]] QVariantMap metrics() const;
  [[nodiscard]] const std::optional<RecipeInfo>& recipe() const { return m_recipe; }
  [[nodiscard]] QString name() const;
  [[nodiscard]] QString nameShow() const;
  [[nodiscard]] QString description() const;
  [[nodiscard]] QString tagLine() const;
  [[nodiscard]] QString cover() const;
  [[nodiscard]] bool hasTitleBlock() const;
  [[nodiscard]] QStringList originButtons() const;
  [[nodiscard]] bool starred() const;
  [[nodiscard]] QString servingsText() const;
  [[nodiscard]] bool showServingsButton() const;
  [[nodiscard]] bool showServingsLabel() const;
  [[nodiscard]] bool showFoodMenu() const;
  [[nodiscard]] QStringList foodMenu() const;
  [[nodiscard]] bool hasFood() const;
  [[nodiscard]] bool hasSteps() const;
  [[nodiscard]] QStringList otherRecipeNames() const { return m_otherRecipeNames; }
  [[nodiscard]] QVariantList moreMenu() const;
  [[nodiscard]] bool saving() const { return m_saving; }
  [[nodiscard]] DetailsFoodModel* foodModel() { return &m_foodModel; }
  [[nodiscard]] DetailsStepModel* stepModel() { return &m_stepModel; }
  [[nodiscard]] DetailsRecordModel* recordModel() { return &m_recordModel; }
  [[nodiscard]] const QList<ImageShowType>& stepImageTypes() const { return m_stepImageTypes; }

  // (Re)loads the page from what it was opened with; the error page's retry and the
  // return from the editor run it again. Only the latest run's result is kept.
  Q_INVOKABLE void init();
  QCoro::Task<void> initTask();
  // Places each step's picture beside or below its text; the latest run wins.
  Q_INVOKABLE void loadStepImageTypeData();
  QCoro::Task<void> loadStepImageTypeTask();
  // The page drew its first frame: the analytics event, once.
  Q_INVOKABLE void firstFrameShown();

  // The actions of the page.
  Q_INVOKABLE void todoOnClick();
  Q_INVOKABLE void copyRecipe();
  Q_INVOKABLE void delOnClick();
  QCoro::Task<void> delTask();
  Q_INVOKABLE void editOnClick();
  QCoro::Task<void> editTask();
  Q_INVOKABLE void addPlanOnClick();
  Q_INVOKABLE void addNoteOnClick();
  QCoro::Task<void> addNoteTask();
  Q_INVOKABLE void openExperience(const QString& recordUid);
  QCoro::Task<void> openExperienceTask(QString recordUid);
  // The record menu's "删除": gone from the page at once, then from storage.
  Q_INVOKABLE void deleteRecord(const QString& recordUid);
  Q_INVOKABLE void openWebOnClick(const QString& address);
  Q_INVOKABLE void copyOrigin(const QString& address);
  Q_INVOKABLE void imageOnclick();
  Q_INVOKABLE void openImageListPager(int index, const QStringList& references);
  Q_INVOKABLE void openStepPicture(int stepIndex);
  Q_INVOKABLE void exitOnClick();
  // 0 image, 1 recipe file, 2 Markdown.
  Q_INVOKABLE void shareAs(int kind);
  QCoro::Task<void> shareTask(int kind);
  Q_INVOKABLE void runMenu(const QString& value);
  Q_INVOKABLE void addToShopping();
  // The ingredient menu: 0 the servings flow, 1 the shopping list.
  Q_INVOKABLE void runFoodMenu(int value);
  Q_INVOKABLE void changeServings();
  QCoro::Task<void> changeServingsTask();
  // A new servings text (empty: none): the amounts rescale at once, then it is stored.
  Q_INVOKABLE void setPeople(const QString& text);
  QCoro::Task<void> setPeopleTask(std::optional<QString> text);
  // The recipe-file save ("保存到我的菜谱"); one run at a time.
  Q_INVOKABLE void saveCookFile();
  QCoro::Task<void> saveCookFileTask();

Q_SIGNALS:
  void windowChanged();
  void tagChanged();
  void pagerStateChanged();
  void stepsChanged();
  void metricsChanged();
  void recipeChanged();
  void otherRecipeNamesChanged();
  void savingChanged();
  // The page should close (back, deleted, saved).
  void closeRequested();

private:
  // A snack bar of the page's actions; its action runs in the page's script engine.
  void snack(const QString& text, SnackBarColor colour, const QString& actionText = {},
             std::function<void()> onAction = {});
  // A snack bar that is still shown after the page has closed.
  static void laterSnack(DialogKit* kit, const QString& text, SnackBarColor colour);
  DetailsPorts& ports();
  // The window's ports over this page's navigator and dialog kit (throws without PagePorts).
  std::shared_ptr<DetailsPorts> programPorts();
  void updateTag();
  // A new theme when the window's size is not the current theme's.
  void themeUpdate();
  void setPagerState(PagerState state);
  // Rebuilds the rows and fields from the page's recipe.
  void refresh();
  void rebuildFoodRows();
  void rebuildSteps();
  void rebuildRecords();
  [[nodiscard]] double foodRowWidth() const;
  [[nodiscard]] bool hasRecipe() const { return m_recipe.has_value(); }
  QCoro::Task<std::optional<ImageShowType>> loadImage(MyImageInfo picture);

  std::shared_ptr<DetailsPorts> m_ports;
  QPointer<RecipeController> m_recipes;
  QPointer<BuyTodoController> m_shopping;
  QPointer<UserController> m_user;
  QPointer<Navigator> m_navigator;
  QPointer<DialogKit> m_dialogs;
  QPointer<PagePorts> m_pagePorts;
  QPointer<PlanPopPorts> m_planPop;
  QString m_uid;
  QVariant m_givenRecipe;
  QString m_pictureFolder;
  QVariant m_mode;
  int m_index = -1;
  QString m_scope;
  qreal m_windowWidth = 0;
  qreal m_windowHeight = 0;
  DetailsInsets m_insets;
  qreal m_textScale = 1;

  QString m_tag;
  DetailsPageType m_pageType = DetailsPageType::normal;
  DetailsPageTheme m_theme;
  PagerState m_pagerState = PagerState::loading;
  PagerState m_stepPagerState = PagerState::loading;
  std::optional<RecipeInfo> m_recipe;
  QStringList m_otherRecipeNames;
  QList<ImageShowType> m_stepImageTypes;
  // Picture sizes already read, by load address: a resize re-places steps without reading.
  QHash<QString, QSize> m_pictureSizes;
  // Load addresses whose size could not be read.
  quint64 m_initGeneration = 0;
  quint64 m_placementGeneration = 0;
  bool m_saving = false;
  bool m_surfaceRecorded = false;
  std::function<void()> m_releaseAwake;
  std::optional<DetailsFoodMeasure> m_measure;
  // Window changes within one turn of the event loop make one new placement.
  QTimer m_resize;
  DetailsFoodModel m_foodModel;
  DetailsStepModel m_stepModel;
  DetailsRecordModel m_recordModel;
};

// How any page opens a recipe's detail page: Navigator.openPage(DetailsRoutes.page,
// DetailsRoutes.recipeArguments(uid)).
class DetailsRoutes : public QObject {
  Q_OBJECT
  QML_ELEMENT
  QML_SINGLETON
  Q_PROPERTY(QUrl page READ page CONSTANT)
public:
  using QObject::QObject;
  [[nodiscard]] static QUrl page() { return DetailsLogic::pageUrl(); }
  Q_INVOKABLE static QVariantMap recipeArguments(const QString& uid) { return DetailsLogic::recipeArguments(uid); }
};
