/*
 * Finds the clock in force: a registered one wins over the built-in system clock, and milliseconds
 * are derived from the microsecond reading.
 */
#include "base/time/clock.h"

#include "base/service/service_registry.h"
#include "base/util/math_util.h"

#include <chrono>

qint64 Clock::nowMs() const { return math_util::floorDiv(nowUs(), 1000); }

const Clock& Clock::current() {
  static const SystemClock systemClock;
  auto& registry = ServiceRegistry::global();
  if (registry.isRegistered<Clock>()) return *registry.find<Clock>();
  return systemClock;
}

void Clock::setCurrent(std::shared_ptr<Clock> clock) {
  auto& registry = ServiceRegistry::global();
  // The old entry goes first, so nullptr leaves none and current() falls back to the system clock.
  registry.remove<Clock>({}, true);
  if (clock) registry.put<Clock>(std::move(clock), {}, true);
}

qint64 SystemClock::nowUs() const {
  using namespace std::chrono;
  return duration_cast<microseconds>(system_clock::now().time_since_epoch()).count();
}
