/*
 * Looks the clock up on each call, so a replaced one counts at once.
 */
#include "base/time/timekeeper.h"

#include "base/time/clock.h"

MicroTime Timekeeper::now() const { return MicroTime::fromUs(Clock::current().nowUs()); }
