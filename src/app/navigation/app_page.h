#pragma once

#include <QCoroTask>
#include <QList>
#include <QString>
#include <QUrl>
#include <QVariant>

#include <optional>

class Navigator;

// The program's named routes and the two helpers screens use to open the recipe editor and
// web addresses. A route whose screen has not been built yet shows the coming-soon page.
class AppPage {
public:
  enum class Transition { Default, Fade };
  struct RoutePage {
    QString name;
    QUrl page;
    Transition transition = Transition::Default;
    bool built = false;  // false: the coming-soon page stands in
  };

  // The route table in its fixed order; "/splash" is the first route of the app root.
  static QList<RoutePage> pages();
  static std::optional<RoutePage> find(const QString& name);
  // The page of a QML file of the module by its path below src/.
  static QUrl modulePage(const QString& path);
  static QUrl comingSoonPage();
  // A stored recipe's detail page and the arguments that open it on the recipe.
  static QUrl recipeDetailsPage();
  static QVariantMap recipeDetailsArguments(const QString& recipeId);
  // The sign-in page ("openMainOnSuccess": replace every page by "/main" once signed in)
  // and the feedback page ("reportFileName", "reportText": a start-up error report).
  static QUrl signInPage();
  static QUrl feedbackPage();
  // The usage guide, opened at the section for the place it is opened from ("normal",
  // "textEdit", "addRecipeHtml", ...). Every screen opens the guide through this one call.
  static int openAppDoc(Navigator& navigator, const QString& docType);
  static QUrl appDocPage();
  // The shopping list page, in edit mode when asked.
  static int openBuyTodoPager(Navigator& navigator, bool isEdit = false);

  // "/edit_recipe" parameters: "PagerTyp" always, the analytics entries only when given.
  static QVariantMap editRecipeParameters(int mode, const QString& analyticsActionId = {},
                                          const QString& analyticsMethod = {});
  // Pushes "/edit_recipe" (the recipe, when given, as "recipeInfo") and completes with the
  // editor's result when it closes.
  static QCoro::Task<QVariant> openEditRecipe(Navigator& navigator, int mode, const QVariant& recipeInfo = {},
                                              const QString& analyticsActionId = {},
                                              const QString& analyticsMethod = {});
  // Opens the address in the system browser; false when none is given or it is refused.
  static bool openWebView(const std::optional<QString>& address);
};
