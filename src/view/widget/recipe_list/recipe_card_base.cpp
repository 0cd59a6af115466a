/*
 * Stores the card's values and signals only real changes. The tile label is derived from name and
 * cover until it is set, so their setters compare it before and after.
 */
#include "recipe_card_base.h"

#include "view/widget/recipe_list/changed_value.h"

using recipe_list::assignChanged;
using namespace Qt::StringLiterals;

void RecipeCardBase::setName(const QString& name) {
  // Read before the assignment: with a cover the label stays one blank, and a new name then sends
  // no tileTextChanged.
  const QString tile = tileText();
  if (!assignChanged(m_name, name)) return;
  Q_EMIT nameChanged();
  if (tileText() != tile) Q_EMIT tileTextChanged();
}

void RecipeCardBase::setImageUri(const QString& uri) {
  const QString tile = tileText();
  if (!assignChanged(m_imageUri, uri)) return;
  Q_EMIT imageUriChanged();
  if (tileText() != tile) Q_EMIT tileTextChanged();
}

void RecipeCardBase::setSubText(const QString& text) {
  if (!assignChanged(m_subText, text)) return;
  Q_EMIT subTextChanged();
}

void RecipeCardBase::setRecipeId(const QString& id) {
  if (!assignChanged(m_recipeId, id)) return;
  Q_EMIT recipeIdChanged();
}

QString RecipeCardBase::tileText() const {
  if (m_tileTextSet) return m_tileText;
  return hasCover() || m_name.isEmpty() ? u" "_s : m_name;
}

void RecipeCardBase::setTileText(const QString& text) {
  const QString before = tileText();
  // Never reset, so from here on name and cover no longer affect the label.
  m_tileTextSet = true;
  m_tileText = text;
  if (text != before) Q_EMIT tileTextChanged();
}
