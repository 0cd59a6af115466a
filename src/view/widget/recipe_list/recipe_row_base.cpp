/*
 * Fills one set of row fields from either of two sources, a holder's ShowRecipeRow or a map. Both
 * setters turn their source into the same values and pass them to take, which stores them and
 * signals once. m_row and m_map exclude each other: each setter empties the other's source, and
 * info relies on this to tell which one is current.
 */
#include "view/widget/recipe_list/recipe_row_base.h"

#include "view/widget/recipe_list/recipe_rows.h"

#include <QJSValue>

using namespace Qt::StringLiterals;

QVariant RecipeRowBase::holderRow() const { return m_row ? QVariant::fromValue(m_row) : QVariant(); }

void RecipeRowBase::setHolderRow(const QVariant& row) {
  // Only this exact type is accepted; another value gives a null row and so the empty fields
  // below.
  ShowRecipeRow next = row.metaType() == QMetaType::fromType<ShowRecipeRow>() ? row.value<ShowRecipeRow>() : nullptr;
  m_row = std::move(next);
  m_map.clear();
  if (!m_row) {
    take({}, {}, {}, false, std::nullopt, 0, {});
    return;
  }
  QStringList tagNames;
  if (m_row->tags)
    for (const auto& t : *m_row->tags) tagNames << t.tagName;
  take(m_row->id, recipeNameShow(*m_row), m_row->cover.value_or(QString()), m_row->todoTime.has_value(),
       m_row->todoTime ? std::optional(m_row->todoTime->toWireMs()) : std::nullopt, m_row->lastCheckTime.toWireMs(),
       std::move(tagNames));
}

QVariant RecipeRowBase::info() const {
  if (m_row) return RecipeController::toRow(*m_row);
  return m_map;
}

void RecipeRowBase::setInfo(const QVariant& info) {
  // Must go first, since info prefers m_row and would otherwise keep returning the old holder row.
  m_row.reset();
  // A script object may come wrapped as it is.
  m_map = info.metaType() == QMetaType::fromType<QJSValue>() ? info.value<QJSValue>().toVariant().toMap() : info.toMap();
  const QVariant todo = m_map.value(u"todoTime"_s);
  // Absent and null stay nullopt, because toLongLong would make them 0, which timeLine would
  // format as a real date.
  const std::optional<qint64> todoMs =
      todo.isValid() && !todo.isNull() ? std::optional(todo.toLongLong()) : std::nullopt;
  take(m_map.value(u"recipeId"_s).toString(), m_map.value(u"recipeNameShow"_s).toString(),
       m_map.value(u"coverUri"_s).toString(), m_map.value(u"isStarred"_s).toBool(), todoMs, m_map.value(u"lastCheckTime"_s).toLongLong(),
       m_map.value(u"tagNames"_s).toStringList());
}

QString RecipeRowBase::tagBottomText() const { return recipe_rows::tagBottomText(m_tagNames); }

QString RecipeRowBase::timeLine(int showType) const {
  return recipe_rows::timeLine(static_cast<RecipeSunTitleShowType>(showType), m_todoMs, m_lastCheckMs);
}

void RecipeRowBase::take(QString id, QString nameShow, QString cover, bool starred, std::optional<qint64> todoMs,
                         qint64 lastCheckMs, QStringList tagNames) {
  m_id = std::move(id);
  m_nameShow = std::move(nameShow);
  m_cover = std::move(cover);
  m_starred = starred;
  m_todoMs = todoMs;
  m_lastCheckMs = lastCheckMs;
  m_tagNames = std::move(tagNames);
  // Sent after all fields are stored, so a listener never reads a mix of two rows; it is sent even
  // when the values are equal.
  Q_EMIT rowChanged();
}
