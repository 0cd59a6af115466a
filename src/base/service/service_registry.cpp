#include "base/service/service_registry.h"

#include <QtGlobal>

namespace {

#ifdef QT_NO_DEBUG
ServiceRegistry::DuplicatePolicy g_duplicatePolicy = ServiceRegistry::DuplicatePolicy::log;
#else
ServiceRegistry::DuplicatePolicy g_duplicatePolicy = ServiceRegistry::DuplicatePolicy::fail;
#endif

}  // namespace

ServiceRegistry& ServiceRegistry::global() {
  static ServiceRegistry registry;
  return registry;
}

ServiceRegistry::DuplicatePolicy ServiceRegistry::duplicatePolicy() { return g_duplicatePolicy; }

void ServiceRegistry::setDuplicatePolicy(DuplicatePolicy policy) { g_duplicatePolicy = policy; }

std::shared_ptr<void> ServiceRegistry::insert(const Key& k, Slot slot) {
  auto it = m_slots.find(k);
  if (it != m_slots.end()) {
    // Two owners think they made the same service; the one registered first stays so that
    // what was handed out keeps working.
    const QByteArray what = "service registered twice: " + QByteArray(k.type.name()) +
                            (k.name.isEmpty() ? QByteArray() : " named " + k.name.toUtf8());
    if (g_duplicatePolicy == DuplicatePolicy::fail) qFatal("%s", what.constData());
    qCritical("%s", what.constData());
    if (slot.instance) return lookup(k);
    return nullptr;
  }
  m_slots.insert(k, std::move(slot));
  return nullptr;
}

void ServiceRegistry::replaceKey(const Key& k, Slot slot) { m_slots.insert(k, std::move(slot)); }

std::shared_ptr<void> ServiceRegistry::lookup(const Key& k) {
  auto it = m_slots.find(k);
  if (it == m_slots.end()) {
    throw ServiceNotFoundError("no service registered for " + std::string(k.type.name()) +
                               (k.name.isEmpty() ? std::string() : " named " + k.name.toStdString()));
  }
  if (!it->instance && it->builder) {
    auto builder = std::move(it->builder);
    it->builder = nullptr;
    std::shared_ptr<void> instance;
    try {
      instance = builder();
    } catch (...) {
      // A failed build leaves the registration as it was, so a later look-up tries again
      // instead of handing out an empty instance.
      if (auto again = m_slots.find(k); again != m_slots.end() && !again->instance) again->builder = std::move(builder);
      throw;
    }
    // The builder may itself have touched the registry, so look the slot up again.
    it = m_slots.find(k);
    if (it == m_slots.end()) return instance;
    it->instance = std::move(instance);
  }
  return it->instance;
}

bool ServiceRegistry::removeKey(const Key& k, bool force) {
  auto it = m_slots.find(k);
  if (it == m_slots.end()) return false;
  if (it->permanent && !force) return false;
  m_slots.erase(it);
  return true;
}

bool ServiceRegistry::removeHolding(const Key& k, const void* object) {
  auto it = m_slots.find(k);
  if (it == m_slots.end() || it->instance.get() != object) return false;
  m_slots.erase(it);
  return true;
}

