#include "recipe_grid_row.h"

#include "view/widget/recipe_list/changed_value.h"
#include "view/widget/recipe_list/recipe_card_list.h"

#include <QMetaMethod>
#include <QMetaProperty>
#include <QVariantHash>
#include <QVariantMap>

#include <algorithm>
#include <array>

using namespace Qt::StringLiterals;

namespace {

// The roles read, each with its name in the other row form (the same where both share it).
struct Role {
  const char* own;
  const char* other;
};
constexpr std::array<Role, 5> kRoles{{{"uid", "recipeId"},
                                      {"name", "recipeNameShow"},
                                      {"cover", "coverUri"},
                                      {"starred", "isStarred"},
                                      {"subText", "subText"}}};
constexpr const char* kElement = "modelData";
constexpr int kStarredRole = 3;

bool present(const QVariant& value) { return value.isValid() && !value.isNull(); }

QObject* objectOf(const QVariant& value) {
  if (value.metaType().flags().testFlag(QMetaType::PointerToQObject)) return value.value<QObject*>();
  if (value.metaType() == QMetaType::fromType<QJSValue>()) {
    const auto script = value.value<QJSValue>();
    if (script.isQObject()) return script.toQObject();
  }
  return nullptr;
}

// Reads one name of a row: a property of an object, a key of a map or of a script object.
template <typename Get> RecipeGridRow::Values readWith(const Get& get) {
  std::array<QVariant, kRoles.size()> found;
  for (size_t i = 0; i < kRoles.size(); ++i) {
    found[i] = get(kRoles[i].own);
    if (!present(found[i]) && qstrcmp(kRoles[i].own, kRoles[i].other) != 0) found[i] = get(kRoles[i].other);
  }
  const auto text = [](const QVariant& value) { return present(value) ? value.toString() : QString(); };
  return RecipeGridRow::make(text(found[0]), text(found[1]), text(found[2]), present(found[3]) && found[3].toBool(),
                             text(found[4]));
}

// The list element a view's row object stands for, when it is one (a list model's row).
QVariant elementOf(const QObject* object) {
  if (object->metaObject()->indexOfProperty(kElement) < 0) return {};
  return object->property(kElement);
}

}  // namespace

using recipe_list::assignChanged;

RecipeGridRow::Values RecipeGridRow::make(const QString& uid, const QString& name, const QString& cover, bool starred,
                                          const QString& subText) {
  Values v;
  v.uid = uid;
  v.name = name;
  v.cover = cover;
  v.starred = starred;
  v.subText = subText;
  v.tileText = !v.cover.isEmpty() || v.name.isEmpty() ? u" "_s : v.name;
  return v;
}

void RecipeGridRow::setCards(const QVariant& cards) {
  if (m_cards == cards) return;
  m_cards = cards;
  showCard();
  Q_EMIT cardsChanged();
}

void RecipeGridRow::setCardIndex(int index) {
  if (!assignChanged(m_cardIndex, index)) return;
  showCard();
  Q_EMIT cardIndexChanged();
}

void RecipeGridRow::showCard() {
  if (m_cards.metaType() != QMetaType::fromType<RecipeCardList>()) {
    show({});
    return;
  }
  const auto* list = static_cast<const RecipeCardList*>(m_cards.constData());
  show(m_cardIndex >= 0 && m_cardIndex < list->cards.size() ? list->cards.at(m_cardIndex) : Values{});
}

RecipeGridRow::Values RecipeGridRow::read(const QVariant& row) {
  if (QObject* object = objectOf(row)) {
    const QVariant element = elementOf(object);
    if (present(element)) return read(element);
    return readWith([object](const char* name) { return object->property(name); });
  }
  if (row.metaType() == QMetaType::fromType<QJSValue>()) {
    const auto script = row.value<QJSValue>();
    if (!script.isObject()) return {};
    return readWith([&script](const char* name) { return script.property(QLatin1StringView(name)).toVariant(); });
  }
  if (row.metaType() == QMetaType::fromType<QVariantMap>()) {
    const QVariantMap map = row.toMap();
    return readWith([&map](const char* name) { return map.value(QLatin1StringView(name)); });
  }
  if (row.metaType() == QMetaType::fromType<QVariantHash>()) {
    const QVariantHash hash = row.toHash();
    return readWith([&hash](const char* name) { return hash.value(QLatin1StringView(name)); });
  }
  return {};
}

QVariant RecipeGridRow::row() const {
  if (m_object) return QVariant::fromValue(m_object.data());
  return m_value;
}

void RecipeGridRow::setRow(const QVariant& row) {
  QObject* object = objectOf(row);
  const bool same = object ? object == m_object.data() && !m_value.isValid() : !m_object && row == m_value;
  if (object) {
    if (!same) follow(object);
    m_value = {};
  } else {
    unfollow();
    m_value = row;
  }
  show(read(row));
  if (!same) Q_EMIT rowChanged();
}

void RecipeGridRow::reread() {
  if (!m_object) return;
  // A role that still reads as shown changed nothing: the row told of each of its roles in
  // turn, and the first signal's read took them all.
  const int signal = senderSignalIndex();
  const auto heard =
      std::find_if(m_heard.cbegin(), m_heard.cend(), [signal](const Heard& h) { return h.signal == signal; });
  if (heard != m_heard.cend() && heard->role >= 0 &&
      sameAsShown(heard->role, m_object->metaObject()->property(heard->property).read(m_object)))
    return;
  show(read(QVariant::fromValue(m_object.data())));
}

bool RecipeGridRow::sameAsShown(int role, const QVariant& value) const {
  if (role == kStarredRole) return (present(value) && value.toBool()) == m_values.starred;
  const QString text = present(value) ? value.toString() : QString();
  switch (role) {
  case 0: return text == m_values.uid;
  case 1: return text == m_values.name;
  case 2: return text == m_values.cover;
  case 4: return text == m_values.subText;
  default: return false;
  }
}

// Follows the row object's roles (and its list element) while it lives.
void RecipeGridRow::follow(QObject* object) {
  unfollow();
  m_object = object;
  const QMetaObject* meta = object->metaObject();
  const QMetaMethod slot = staticMetaObject.method(staticMetaObject.indexOfSlot("reread()"));
  const auto listen = [&](const char* name, int role) {
    const int index = meta->indexOfProperty(name);
    if (index < 0) return;
    const QMetaMethod notify = meta->property(index).notifySignal();
    if (!notify.isValid()) return;
    const auto known = std::find_if(m_heard.begin(), m_heard.end(),
                                    [&notify](const Heard& h) { return h.signal == notify.methodIndex(); });
    if (known != m_heard.end()) {
      // One signal for several roles: the whole row is read.
      known->role = -1;
      return;
    }
    m_heard.push_back({notify.methodIndex(), role, index});
    m_following.push_back(connect(object, notify, this, slot));
  };
  listen(kElement, -1);
  for (size_t i = 0; i < kRoles.size(); ++i) {
    const int role = static_cast<int>(i);
    listen(kRoles[i].own, role);
    // A row of both forms shows the first form's role: the other one's signal reads it all.
    if (qstrcmp(kRoles[i].own, kRoles[i].other) != 0)
      listen(kRoles[i].other, meta->indexOfProperty(kRoles[i].own) >= 0 ? -1 : role);
  }
}

void RecipeGridRow::unfollow() {
  for (const auto& connection : m_following) disconnect(connection);
  m_following.clear();
  m_heard.clear();
  m_object = nullptr;
}

// Takes the row's values, then tells of each change: the cover first, so a card that goes from
// a tile to a cover (or back) has its form before its name.
void RecipeGridRow::show(const Values& values) {
  const bool cover = assignChanged(m_values.cover, values.cover);
  const bool name = assignChanged(m_values.name, values.name);
  const bool tile = assignChanged(m_values.tileText, values.tileText);
  const bool uid = assignChanged(m_values.uid, values.uid);
  const bool star = assignChanged(m_values.starred, values.starred);
  const bool sub = assignChanged(m_values.subText, values.subText);
  if (cover) Q_EMIT coverChanged();
  if (name) Q_EMIT nameChanged();
  if (tile) Q_EMIT tileTextChanged();
  if (uid) Q_EMIT uidChanged();
  if (star) Q_EMIT starredChanged();
  if (sub) Q_EMIT subTextChanged();
}
