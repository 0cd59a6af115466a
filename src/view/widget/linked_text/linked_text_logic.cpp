/*
 * Keeps a recipe text, its runs and its styled form in step, and acts on taps. A change of text,
 * leading or term set goes through rebuild(), which replaces the runs and the styled string
 * together, so the index in a link always points into the current runs. activate() goes the other
 * way, from link to run, and leaves snacks and recipe opening to signals.
 */
#include "linked_text_logic.h"

#include "base/util/url_launcher.h"
#include "controller/recipe_controller.h"

#include <QCoreApplication>

using namespace Qt::StringLiterals;

void LinkTermSet::setTerms(const QStringList& terms) {
  if (m_terms == terms) return;
  m_terms = terms;
  m_matcher = TermMatcher(terms);
  Q_EMIT termsChanged();
}

void LinkedTextLogic::setText(const QString& text) {
  if (m_text == text) return;
  m_text = text;
  rebuild();
}

void LinkedTextLogic::setLeading(const QString& leading) {
  if (m_leading == leading) return;
  m_leading = leading;
  rebuild();
}

void LinkedTextLogic::setTermSet(LinkTermSet* set) {
  if (m_termSet == set) return;
  // A former set that lives on would otherwise keep triggering rebuilds here.
  if (m_termSet) disconnect(m_termSet, nullptr, this, nullptr);
  m_termSet = set;
  if (m_termSet) connect(m_termSet, &LinkTermSet::termsChanged, this, &LinkedTextLogic::rebuild);
  rebuild();
}

void LinkedTextLogic::rebuild() {
  // An empty matcher finds nothing, so without a term set only addresses become links.
  static const TermMatcher none;
  m_runs = linked_text::split(m_text, m_termSet ? m_termSet->matcher() : none);
  m_styled = linked_text::styledText(m_runs, m_leading);
  Q_EMIT styledTextChanged();
}

void LinkedTextLogic::activate(const QString& link) {
  const std::optional<int> index = linked_text::runIndex(link, m_runs.size());
  if (!index) return;
  const LinkedRun& run = m_runs.at(*index);
  if (run.kind == LinkedRun::address) {
    bool opened = false;
    try {
      // No opener, a false result and a thrown error all end in the same snack.
      opened = m_links && m_links->openLink(linked_text::openableAddress(run.text));
    } catch (const UrlLauncherError&) {
      opened = false;
    }
    if (!opened) Q_EMIT showSnack(qtTrId("当前网址不能打开"));
    return;
  }
  if (run.kind != LinkedRun::term) return;
  QList<ShowRecipeInfo> held;
  if (m_recipes) {
    held.reserve(m_recipes->showRecipeList().size());
    for (const ShowRecipeRow& row : m_recipes->showRecipeList()) held.append(*row);
  }
  const QList<ShowRecipeInfo> found = linked_text::matchRecipes(run.text, held);
  if (found.isEmpty()) {
    Q_EMIT showSnack(qtTrId("没有匹配菜谱"));
  } else if (found.size() == 1) {
    Q_EMIT openRecipe(found.first().id);
  } else {
    QVariantList choices;
    for (const ShowRecipeInfo& recipe : found) {
      // A card's row (cover, name, times) with the uid and name the caller opens it by.
      QVariantMap row = RecipeController::toRow(recipe);
      // Inserted after toRow(), so these two values replace any it stored under the same keys.
      row.insert(u"uid"_s, recipe.id);
      row.insert(u"name"_s, recipeNameShow(recipe));
      choices.append(row);
    }
    Q_EMIT chooseRecipe(choices);
  }
}
