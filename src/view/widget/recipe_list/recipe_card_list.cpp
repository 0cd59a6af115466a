#include "recipe_card_list.h"

void RecipeCardListModel::setCards(const QVariant& cards) {
  RecipeCardList next = cards.metaType() == QMetaType::fromType<RecipeCardList>() ? cards.value<RecipeCardList>()
                                                                                  : RecipeCardList{};
  if (next == m_list) return;
  const qsizetype before = m_list.cards.size();
  const qsizetype after = next.cards.size();
  if (after != before) {
    // Another count starts the grid over: a view told of rows added or dropped lays them out
    // only at its next layout, while the section's height already follows the new count.
    beginResetModel();
    m_list = std::move(next);
    endResetModel();
    Q_EMIT cardsChanged();
    Q_EMIT countChanged();
    return;
  }
  // As many cards: each run of cards that differ, in place.
  for (qsizetype i = 0; i < after; ++i) {
    if (m_list.cards.at(i) == next.cards.at(i)) continue;
    qsizetype end = i;
    while (end + 1 < after && !(m_list.cards.at(end + 1) == next.cards.at(end + 1))) ++end;
    for (qsizetype k = i; k <= end; ++k) m_list.cards[k] = next.cards.at(k);
    Q_EMIT dataChanged(index(int(i)), index(int(end)));
    i = end;
  }
  Q_EMIT cardsChanged();
}

int RecipeCardListModel::rowCount(const QModelIndex& parent) const {
  return parent.isValid() ? 0 : int(m_list.cards.size());
}

QVariant RecipeCardListModel::data(const QModelIndex& index, int role) const {
  if (!index.isValid() || index.row() >= m_list.cards.size()) return {};
  const RecipeGridRow::Values& v = m_list.cards.at(index.row());
  switch (role) {
  case Uid: return v.uid;
  case Name: return v.name;
  case Cover: return v.cover;
  case Starred: return v.starred;
  case SubText: return v.subText;
  default: return {};
  }
}

QHash<int, QByteArray> RecipeCardListModel::roleNames() const {
  return {{Uid, "uid"}, {Name, "name"}, {Cover, "cover"}, {Starred, "starred"}, {SubText, "subText"}};
}
