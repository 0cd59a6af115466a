#pragma once

#include "view/services/page_input.h"

#include "base/util/links.h"
#include "controller/recipe_controller.h"
#include "linked_text.h"
#include "term_matcher.h"

#include <QtQml/qqmlregistration.h>
#include <QObject>
#include <QPointer>
#include <QStringList>
#include <QVariantList>

// The names to link, with their matcher built once per list and shared by every text of a page.
class LinkTermSet : public QObject {
  Q_OBJECT
  QML_ELEMENT
  Q_PROPERTY(QStringList terms READ terms WRITE setTerms NOTIFY termsChanged)
public:
  using QObject::QObject;
  [[nodiscard]] QStringList terms() const { return m_terms; }
  void setTerms(const QStringList& terms);
  [[nodiscard]] const TermMatcher& matcher() const { return m_matcher; }

Q_SIGNALS:
  void termsChanged();

private:
  QStringList m_terms;
  TermMatcher m_matcher;
};

// One linked recipe text: styled text made from escaped runs, and what a tapped link does.
class LinkedTextLogic : public QObject {
  Q_OBJECT
  QML_ELEMENT
  Q_PROPERTY(QString text READ text WRITE setText NOTIFY styledTextChanged)
  Q_PROPERTY(QString leading READ leading WRITE setLeading NOTIFY styledTextChanged)
  Q_PROPERTY(LinkTermSet* termSet READ termSet WRITE setTermSet NOTIFY styledTextChanged)
  // The recipes a tapped name is looked for in; without a holder no name matches.
  Q_PROPERTY(RecipeController* recipes READ recipes WRITE setRecipes NOTIFY recipesChanged)
  // Where an address in the text opens.
  Q_PROPERTY(Links* links MEMBER m_links NOTIFY linksChanged)
  Q_PROPERTY(QString styledText READ styledText NOTIFY styledTextChanged)
public:
  using QObject::QObject;
  [[nodiscard]] QString text() const { return m_text; }
  void setText(const QString& text);
  [[nodiscard]] QString leading() const { return m_leading; }
  void setLeading(const QString& leading);
  [[nodiscard]] LinkTermSet* termSet() const { return m_termSet; }
  void setTermSet(LinkTermSet* set);
  SAVORLARK_PAGE_INPUT_TELLS(RecipeController, recipes, setRecipes, recipesChanged)
  [[nodiscard]] QString styledText() const { return m_styled; }
  [[nodiscard]] QList<LinkedRun> runs() const { return m_runs; }

  // A link of the styled text was tapped: an address opens outside (http/https only), a
  // recipe name opens its recipe, or asks which when several share the name.
  Q_INVOKABLE void activate(const QString& link);

Q_SIGNALS:
  void styledTextChanged();
  void recipesChanged();
  void linksChanged();
  void showSnack(const QString& text);
  void openRecipe(const QString& uid);
  // Several recipes of the name: a list of {uid, name} maps to choose from.
  void chooseRecipe(const QVariantList& recipes);

private:
  void rebuild();

  QString m_text;
  QString m_leading;
  QPointer<LinkTermSet> m_termSet;
  QPointer<RecipeController> m_recipes;
  Links* m_links = nullptr;
  QList<LinkedRun> m_runs;
  QString m_styled;
};
