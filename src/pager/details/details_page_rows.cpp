/*
 * Joins several list models and single fixed rows into one flat list. setLogic and setParts both
 * end in rebuild, which lays out m_parts, gives each role name one number shared across the lists
 * and subscribes to the lists in use through follow. From then on the handlers in follow keep a
 * part's count in step with its list, and offsetOf sums those counts to turn a list's row into a
 * row here. data walks the same counts the other way, so a wrong count would shift the rows behind
 * it.
 */
#include "pager/details/details_page_rows.h"

#include "pager/details/details_logic.h"

using namespace Qt::StringLiterals;

namespace {
// Delegates see this role as "part"; "kind" is a role of the food rows themselves. The lists'
// roles are numbered from the next value up.
constexpr int kKindRole = Qt::UserRole;
}

DetailsPageRows::DetailsPageRows(QObject* parent) : QAbstractListModel(parent) {}

void DetailsPageRows::setLogic(DetailsLogic* logic) {
  if (logic == m_logic) return;
  m_logic = logic;
  // Rebuilt before the signal, so a handler of logicChanged already reads the new rows.
  rebuild();
  Q_EMIT logicChanged();
}

void DetailsPageRows::setParts(const QStringList& parts) {
  // The parts are bound to what the recipe shows: the same list again changes nothing.
  if (parts == m_partNames) return;
  m_partNames = parts;
  rebuild();
  Q_EMIT partsChanged();
}

QAbstractItemModel* DetailsPageRows::sourceNamed(const QString& kind) const {
  if (!m_logic) return nullptr;
  if (kind == u"food"_s) return m_logic->foodModel();
  if (kind == u"steps"_s) return m_logic->stepModel();
  if (kind == u"records"_s) return m_logic->recordModel();
  return nullptr;
}

void DetailsPageRows::rebuild() {
  beginResetModel();
  // Without this, a list that stays on the page would be connected twice after a second rebuild,
  // and one insertion would be announced and counted twice.
  for (const auto& c : std::as_const(m_connections)) disconnect(c);
  m_connections.clear();
  m_parts.clear();
  m_sourceRoles.clear();
  m_roleNames = {{kKindRole, "part"}};
  QHash<QByteArray, int> ids;
  // The view reads the role names once: every list's roles are named from the start, so a
  // part that appears later (the first ingredient of a recipe that had none) has its roles.
  for (const QString& kind : {u"food"_s, u"steps"_s, u"records"_s}) {
    const QAbstractItemModel* source = sourceNamed(kind);
    if (!source) continue;
    const auto names = source->roleNames();
    for (auto it = names.cbegin(); it != names.cend(); ++it) {
      if (ids.contains(it.value())) continue;
      // The number follows from how many names are known: Qt::UserRole is 256, so the first name
      // gets 257 and the next 258. A name that two lists share, such as "text" of steps and
      // records, keeps its first number.
      const int id = kKindRole + 1 + int(ids.size());
      ids.insert(it.value(), id);
      m_roleNames.insert(id, it.value());
    }
  }
  for (const QString& name : std::as_const(m_partNames)) {
    // A name without a list keeps the count of 1 and becomes a fixed row.
    Part part{name, sourceNamed(name), 1};
    if (part.source) {
      part.count = part.source->rowCount();
      // A list named twice is followed once; its second part would move with the first.
      if (!m_sourceRoles.contains(part.source)) {
        QHash<int, int> roles;
        const auto names = part.source->roleNames();
        for (auto it = names.cbegin(); it != names.cend(); ++it) {
          int id = ids.value(it.value(), -1);
          if (id < 0) {
            id = kKindRole + 1 + int(ids.size());
            ids.insert(it.value(), id);
            m_roleNames.insert(id, it.value());
          }
          roles.insert(id, it.key());
        }
        m_sourceRoles.insert(part.source, roles);
        follow(part.source);
      } else {
        continue;
      }
    }
    m_parts << part;
  }
  endResetModel();
}

void DetailsPageRows::follow(QAbstractItemModel* source) {
  using M = QAbstractItemModel;
  // With the parts cover, title and food, food starts at 2, so an insertion at its row 1 is
  // announced as row 3. The count stays as it was until rowsInserted, because rowCount must not
  // change before beginInsertRows.
  m_connections << connect(source, &M::rowsAboutToBeInserted, this, [this, source](const QModelIndex&, int first, int last) {
    const int p = partOf(source);
    if (p < 0) return;
    const int at = offsetOf(p);
    beginInsertRows({}, at + first, at + last);
  });
  m_connections << connect(source, &M::rowsInserted, this, [this, source](const QModelIndex&, int first, int last) {
    const int p = partOf(source);
    if (p < 0) return;
    // The count has to be right before endInsertRows, since views read rowCount again on that
    // signal.
    m_parts[p].count += last - first + 1;
    endInsertRows();
  });
  m_connections << connect(source, &M::rowsAboutToBeRemoved, this, [this, source](const QModelIndex&, int first, int last) {
    const int p = partOf(source);
    if (p < 0) return;
    const int at = offsetOf(p);
    beginRemoveRows({}, at + first, at + last);
  });
  m_connections << connect(source, &M::rowsRemoved, this, [this, source](const QModelIndex&, int first, int last) {
    const int p = partOf(source);
    if (p < 0) return;
    m_parts[p].count -= last - first + 1;
    endRemoveRows();
  });
  // A list filled anew takes its rows out and puts the new ones in: the rest of the page
  // keeps its delegates and where it was scrolled to.
  m_connections << connect(source, &M::modelAboutToBeReset, this, [this, source] {
    const int p = partOf(source);
    if (p < 0 || m_parts[p].count == 0) return;
    const int at = offsetOf(p);
    // Done before the list drops its contents. With the count at 0, data no longer reaches into
    // the list while it is refilled. An empty part has returned already, as beginRemoveRows needs
    // at least one row.
    beginRemoveRows({}, at, at + m_parts[p].count - 1);
    m_parts[p].count = 0;
    endRemoveRows();
  });
  m_connections << connect(source, &M::modelReset, this, [this, source] {
    const int p = partOf(source);
    const int rows = source->rowCount();
    if (p < 0 || rows == 0) return;
    const int at = offsetOf(p);
    beginInsertRows({}, at, at + rows - 1);
    m_parts[p].count = rows;
    endInsertRows();
  });
  m_connections << connect(source, &M::dataChanged, this,
                           [this, source](const QModelIndex& from, const QModelIndex& to, const QList<int>& roles) {
                             const int p = partOf(source);
                             if (p < 0) return;
                             const int at = offsetOf(p);
                             QList<int> ours;
                             const QHash<int, int>& map = m_sourceRoles.value(source);
                             for (auto it = map.cbegin(); it != map.cend(); ++it)
                               if (roles.contains(it.value())) ours << it.key();
                             // An empty role list means that everything may have changed and is
                             // passed on as it is. When roles were given but none is known here,
                             // sending the empty result on would wrongly say the same, so the
                             // signal is dropped.
                             if (!roles.isEmpty() && ours.isEmpty()) return;
                             Q_EMIT dataChanged(index(at + from.row()), index(at + to.row()), ours);
                           });
  // The page's lists never move rows or sort; should one, the whole list is read again.
  m_connections << connect(source, &M::rowsMoved, this, &DetailsPageRows::rebuild);
  m_connections << connect(source, &M::layoutChanged, this, &DetailsPageRows::rebuild);
}

int DetailsPageRows::partOf(const QAbstractItemModel* source) const {
  for (int i = 0; i < m_parts.size(); ++i)
    if (m_parts[i].source == source) return i;
  return -1;
}

int DetailsPageRows::offsetOf(int part) const {
  int at = 0;
  for (int i = 0; i < part; ++i) at += m_parts[i].count;
  return at;
}

// A list without rows still gives its place, which is then the row of whatever follows it.
int DetailsPageRows::rowOf(const QString& part) const {
  for (int i = 0; i < m_parts.size(); ++i)
    if (m_parts[i].kind == part) return offsetOf(i);
  return -1;
}

int DetailsPageRows::rowCount(const QModelIndex& parent) const {
  return parent.isValid() ? 0 : offsetOf(int(m_parts.size()));
}

QVariant DetailsPageRows::data(const QModelIndex& index, int role) const {
  if (!index.isValid() || index.parent().isValid()) return {};
  int row = index.row();
  for (const Part& part : m_parts) {
    // With cover, title and three food rows, row 3 becomes 2 after the cover and 1 after the
    // title, which is the food list's own row 1. Empty parts are passed over because their count
    // is 0.
    if (row >= part.count) {
      row -= part.count;
      continue;
    }
    if (!part.source) return role == kKindRole ? QVariant(part.kind) : QVariant();
    if (role == kKindRole) return part.kind;
    const int theirs = m_sourceRoles.value(part.source).value(role, -1);
    return theirs < 0 ? QVariant() : part.source->data(part.source->index(row, 0), theirs);
  }
  return {};
}

QHash<int, QByteArray> DetailsPageRows::roleNames() const { return m_roleNames; }
