#pragma once

#include <QString>

#include <functional>

// Start-up event lines: "event=<name>[ stage=<stage>]" to the "savorlark.startup" debug log
// (with the error and stack trace attached) and, prefixed "[savorlark.startup] ", as one
// line on standard error.
namespace StartupEvents {
inline constexpr char kFirstFrame[] = "bootstrap.first_frame";
inline constexpr char kReady[] = "bootstrap.ready";
inline constexpr char kFailed[] = "bootstrap.failed";

void emitEvent(const QString& event, const QString& stage = {}, const QString& error = {},
               const QString& stackTrace = {});
// The message of an event without the prefix.
QString message(const QString& event, const QString& stage = {});
// Where the prefixed lines go; standard error when none (tests capture them).
void setLineSink(std::function<void(const QString& line)> sink);
// A step of the start reached: "step=<name> ms=<since the first mark> cpu_ms=<the main
// thread's processor time since it started>" to the "savorlark.startup" debug log only
// (QT_LOGGING_RULES="savorlark.startup.debug=true"), to see where a start goes.
void markStep(const char* step);
}  // namespace StartupEvents
