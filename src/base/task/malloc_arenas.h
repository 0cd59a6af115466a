#pragma once

#if defined(__GLIBC__)
#include <malloc.h>
#endif

// glibc gives each thread that allocates while another holds the lock an arena of its own, up to
// eight per core, and memory freed into one arena serves only the threads bound to it: pictures
// decoded and pages built on the pool threads left tens of MB free but resident, growing with
// every page opened and closed. Four arenas keep that growth to a few MB over twenty rounds of the
// detail page and the editor; with two, the pool threads queued on the locks and the first sync of
// 10,000 recipes took a third longer.
//
// Blocks from 128 KiB up (decoded pictures, the software renderer's cached drawings of the items
// shown) are mapped on their own and unmapped when freed. glibc would otherwise raise that bound to
// the size of each such block freed, up to 32 MB, and serve the later ones from the heap, where the
// pages' small objects around them keep the space resident once they are freed: the walk through
// every page ended 279 MB, 253 MB with the fixed bound.
//
// Call first in main(), before any thread starts.
inline void tuneMalloc() {
#if defined(__GLIBC__)
  mallopt(M_ARENA_MAX, 4);
  mallopt(M_MMAP_THRESHOLD, 128 * 1024);
#endif
}
