#pragma once

#include <QThreadPool>

#include <cstddef>
#include <functional>

// The program's worker threads: two fixed, named pools. Work off the main thread goes to one
// of them; nothing else starts threads.
namespace WorkerPools {
// Reads of the user's database (DbReader) and the parts such a read splits into.
QThreadPool& reader();
// CPU work that returns a value (pictures, page parsing, share drawing) and freeing large
// values.
QThreadPool& compute();
// Runs job(i) for each i below count at once on pool, the calling thread taking jobs too. A
// job no pool thread has taken yet is run by the caller, so a job may split again without
// waiting on a pool whose threads all wait. The first failure goes on once all have ended.
void runAtOnce(QThreadPool& pool, std::size_t count, const std::function<void(std::size_t)>& job);
}  // namespace WorkerPools
