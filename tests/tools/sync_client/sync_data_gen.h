#pragma once

#include <QtGlobal>

class MyDatabase;

// Deterministic test data written through the real data access objects (stamped with the
// signed-in session's usn). The same seed gives the same content; uids are always new.
namespace SyncDataGen {
// n recipes with ingredient lines and steps, plus tags, links, notes, plan entries, plan
// rules, pantry items, the shopping list, the meal times and the pantry groups.
void seed(MyDatabase& db, int n, quint32 seed);
// Edits n rows and deletes n rows of every kind (fewer when a kind has fewer rows), and
// rewrites the list rows.
void mutate(MyDatabase& db, int n, quint32 seed);
// Rewrites the three list rows (shopping list, meal times, pantry groups) with content of the
// seed, as the program's own edits of them do.
void editLists(MyDatabase& db, quint32 seed);
}  // namespace SyncDataGen
