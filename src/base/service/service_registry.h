#pragma once

#include <QHash>
#include <QString>

#include <functional>
#include <memory>
#include <stdexcept>
#include <typeindex>

// Thrown when a look-up finds no registration of the type (and name).
class ServiceNotFoundError : public std::runtime_error {
public:
  using std::runtime_error::runtime_error;
};

// The process-wide service locator: objects found by type and optional name. Used only on
// the main thread. A registration of a key that is still registered keeps the old object
// unless the old one was marked for replacement.
class ServiceRegistry {
public:
  static ServiceRegistry& global();

  template <typename T>
  std::shared_ptr<T> put(std::shared_ptr<T> instance, const QString& name = {}, bool permanent = false) {
    Slot slot;
    slot.instance = instance;
    slot.permanent = permanent;
    auto existing = insert(key<T>(name), std::move(slot));
    return existing ? std::static_pointer_cast<T>(existing) : instance;
  }

  template <typename T>
  void lazyPut(std::function<std::shared_ptr<T>()> builder, const QString& name = {}, bool permanent = false) {
    Slot slot;
    slot.builder = [builder = std::move(builder)]() -> std::shared_ptr<void> { return builder(); };
    slot.permanent = permanent;
    insert(key<T>(name), std::move(slot));
  }

  template <typename T> std::shared_ptr<T> find(const QString& name = {}) {
    return std::static_pointer_cast<T>(lookup(key<T>(name)));
  }

  template <typename T> [[nodiscard]] bool isRegistered(const QString& name = {}) const {
    return m_slots.contains(key<T>(name));
  }

  // True when the registration was removed; a permanent one goes only when forced.
  template <typename T> bool remove(const QString& name = {}, bool force = false) {
    return removeKey(key<T>(name), force);
  }

  template <typename T> void markForReplacement(const QString& name = {}) {
    auto it = m_slots.find(key<T>(name));
    if (it != m_slots.end()) it->replaceMark = true;
  }

  // Page clean-up: registrations made while a route is being built belong to that route
  // and go (unless permanent) when the route goes.
  void beginRoute(const QString& route) { m_buildingRoute = route; }
  void endRoute() { m_buildingRoute.clear(); }
  int removeRoute(const QString& route);

  // Drops every registration; for tests and process end.
  void clear() { m_slots.clear(); }

private:
  struct Key {
    std::type_index type;
    QString name;
    bool operator==(const Key& o) const { return type == o.type && name == o.name; }
  };
  friend size_t qHash(const Key& k, size_t seed) { return qHashMulti(seed, k.type.hash_code(), k.name); }
  struct Slot {
    std::shared_ptr<void> instance;
    std::function<std::shared_ptr<void>()> builder;
    bool permanent = false;
    bool replaceMark = false;
    QString route;
  };

  template <typename T> static Key key(const QString& name) { return {std::type_index(typeid(T)), name}; }
  // Returns the existing instance when the existing registration wins (built or not: an
  // unbuilt lazy slot is built so register-at-once can hand it back).
  std::shared_ptr<void> insert(const Key& k, Slot slot);
  std::shared_ptr<void> lookup(const Key& k);
  bool removeKey(const Key& k, bool force);

  QHash<Key, Slot> m_slots;
  QString m_buildingRoute;
};
