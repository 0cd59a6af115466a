#pragma once

#if defined(__GLIBC__)
#include <malloc.h>
#endif

// glibc gives each thread that allocates while another holds the lock an arena of its own, up to
// eight per core, and memory freed into one arena serves only the threads bound to it: pictures
// decoded and pages built on the pool threads left tens of MB free but resident, growing with
// every page opened and closed. Four arenas keep that growth to a few MB over twenty rounds of the
// detail page and the editor; with two, the pool threads queued on the locks and the first sync of
// 10,000 recipes took a third longer. Call first in main(), before any thread starts.
inline void limitMallocArenas() {
#if defined(__GLIBC__)
  mallopt(M_ARENA_MAX, 4);
#endif
}
