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
// the main thread. Registering a key that is still registered is a programming error: the
// old object stays and the duplicate is reported (see DuplicatePolicy). Replacing a live
// registration is done on purpose, through replace().
class ServiceRegistry {
public:
  static ServiceRegistry& global();

  // What a second registration of a live key does besides keeping the old object: `fail`
  // stops the program (qFatal), `log` writes a critical message. Debug builds fail, release
  // builds log; tests switch it to see both.
  enum class DuplicatePolicy { fail, log };
  static DuplicatePolicy duplicatePolicy();
  static void setDuplicatePolicy(DuplicatePolicy policy);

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

  // Puts instance in place of whatever is registered under the key (nothing registered is
  // fine): for tests that swap a fake in after the composition root made the real one, and
  // for a service whose owner makes a new one.
  template <typename T>
  std::shared_ptr<T> replace(std::shared_ptr<T> instance, const QString& name = {}, bool permanent = true) {
    Slot slot;
    slot.instance = instance;
    slot.permanent = permanent;
    replaceKey(key<T>(name), std::move(slot));
    return instance;
  }

  // Takes the registration out when it still holds object (an unbuilt lazy one is not
  // built for this); for an owner giving up what it registered.
  template <typename T> bool removeIfHolds(const void* object, const QString& name = {}) {
    return removeHolding(key<T>(name), object);
  }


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
  };

  template <typename T> static Key key(const QString& name) { return {std::type_index(typeid(T)), name}; }
  // Returns the existing instance when the key is live (built or not: an unbuilt lazy slot
  // is built so register-at-once can hand it back), after reporting the duplicate.
  std::shared_ptr<void> insert(const Key& k, Slot slot);
  void replaceKey(const Key& k, Slot slot);
  std::shared_ptr<void> lookup(const Key& k);
  bool removeKey(const Key& k, bool force);
  bool removeHolding(const Key& k, const void* object);

  QHash<Key, Slot> m_slots;
};
