#pragma once

#include "data/info/usn_source.h"

#include <memory>
#include <optional>

// The session's usn source in tests: a fixed next usn, or no signed-in user.
class FakeUsnSource : public IUsnSource {
public:
  explicit FakeUsnSource(std::optional<qint64> usn) : m_usn(usn) {}
  qint64 nextUsn() override {
    if (!m_usn) throw SessionStateError(SyncUsn::kNoUserError);
    return *m_usn;
  }
  // Registers a source; none means nobody is signed in.
  static void install(std::optional<qint64> usn) {
    ServiceRegistry::global().remove<IUsnSource>({}, true);
    registerInstance(std::make_shared<FakeUsnSource>(usn));
  }

private:
  std::optional<qint64> m_usn;
};
