#pragma once

#include "base/service/service_registry.h"
#include "sync/usn_source.h"

#include <memory>
#include <optional>

// The session's usn source in tests, tools and benchmarks: a fixed next usn, or no signed-in
// user. Counts the calls, so a test can tell whether a write took a usn.
class FakeUsnSource : public IUsnSource {
public:
  explicit FakeUsnSource(std::optional<qint64> usn = 7) : next(usn.value_or(0)), signedIn(usn.has_value()) {}

  qint64 next;
  bool signedIn;
  int calls = 0;

  qint64 nextUsn() override {
    ++calls;
    if (!signedIn) throw SessionStateError(SyncUsn::kNoUserError);
    return next;
  }
  void setUsn(qint64 usn) { next = usn; }

  // Registers a source; none means nobody is signed in.
  static void install(std::optional<qint64> usn) {
    ServiceRegistry::global().remove<IUsnSource>({}, true);
    registerInstance(std::make_shared<FakeUsnSource>(usn));
  }
};
