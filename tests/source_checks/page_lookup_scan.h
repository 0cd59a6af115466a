#pragma once

#include <QList>
#include <QSet>
#include <QString>

// Finds the ways a page could reach a dependency by itself instead of being handed it: an
// `instance()` or `get()` forwarder, the global registry, a `current()` or `registered()` page or
// session, a session object by name or a registered holder. Pages under src/pager and
// src/view take what they use as typed properties or constructor arguments.
//
// A line-level reading: comments and string literals are left out, so a comment may name
// these calls.
namespace page_lookup_scan {

struct Found {
  int line = 0;  // 1-based
  QString call;  // the look-up as written, e.g. "instance()"
};

[[nodiscard]] QList<Found> lookups(const QString& source);

// The functions of these sources that reach what lookups finds, by themselves or through
// another such function, named "Class::name" (or "namespace::name"): the static openers and
// helpers through which a page would reach the registry without a look-up of its own.
[[nodiscard]] QSet<QString> reachingHelpers(const QList<QString>& sources);
// The calls of those functions in a source ("Class::name(" written out).
[[nodiscard]] QList<Found> helperCalls(const QString& source, const QSet<QString>& helpers);

}  // namespace page_lookup_scan
