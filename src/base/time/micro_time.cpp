/*
 * Takes the time from the clock in force; local date-times keep whole milliseconds, floored.
 */
#include "base/time/micro_time.h"

#include "base/time/clock.h"

MicroTime MicroTime::now() { return fromUs(Clock::current().nowUs()); }

QDateTime MicroTime::toLocalDateTime() const { return QDateTime::fromMSecsSinceEpoch(toWireMs(), Qt::LocalTime); }
