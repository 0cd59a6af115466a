#include "data/db/kept_map_vfs.h"

#include <sqlite3.h>

#include <algorithm>
#include <cstddef>
#include <new>

namespace {
constexpr const char* kName = "savorlark-kept-map";

// Laid out as SQLite's own file object after this one, in the space the layer asks for.
struct KeptMapFile {
  sqlite3_file base;
  bool keepMap;
  // The largest size the file was seen at since its map was last dropped: a file smaller than
  // that may have pages the map no longer holds.
  sqlite3_int64 largest;
  sqlite3_file* real() { return reinterpret_cast<sqlite3_file*>(reinterpret_cast<char*>(this) + offset()); }
  static constexpr std::size_t offset() {
    return (sizeof(KeptMapFile) + alignof(std::max_align_t) - 1) / alignof(std::max_align_t) * alignof(std::max_align_t);
  }
};

KeptMapFile* kept(sqlite3_file* f) { return reinterpret_cast<KeptMapFile*>(f); }
sqlite3_file* real(sqlite3_file* f) { return kept(f)->real(); }
const sqlite3_io_methods* methods(sqlite3_file* f) { return real(f)->pMethods; }

int keptClose(sqlite3_file* f) {
  const int rc = methods(f)->xClose(real(f));
  f->pMethods = nullptr;
  return rc;
}
int keptRead(sqlite3_file* f, void* buf, int amount, sqlite3_int64 offset) {
  return methods(f)->xRead(real(f), buf, amount, offset);
}
int keptWrite(sqlite3_file* f, const void* buf, int amount, sqlite3_int64 offset) {
  return methods(f)->xWrite(real(f), buf, amount, offset);
}
int keptTruncate(sqlite3_file* f, sqlite3_int64 size) { return methods(f)->xTruncate(real(f), size); }
int keptSync(sqlite3_file* f, int flags) { return methods(f)->xSync(real(f), flags); }
int keptFileSize(sqlite3_file* f, sqlite3_int64* size) { return methods(f)->xFileSize(real(f), size); }
int keptLock(sqlite3_file* f, int level) { return methods(f)->xLock(real(f), level); }
int keptUnlock(sqlite3_file* f, int level) { return methods(f)->xUnlock(real(f), level); }
int keptCheckReservedLock(sqlite3_file* f, int* out) { return methods(f)->xCheckReservedLock(real(f), out); }
int keptFileControl(sqlite3_file* f, int op, void* arg) {
  // A new limit maps the file again at its size now (MyDatabase::followFileGrowth).
  if (op == SQLITE_FCNTL_MMAP_SIZE) methods(f)->xFileSize(real(f), &kept(f)->largest);
  return methods(f)->xFileControl(real(f), op, arg);
}
int keptSectorSize(sqlite3_file* f) { return methods(f)->xSectorSize(real(f)); }
int keptDeviceCharacteristics(sqlite3_file* f) { return methods(f)->xDeviceCharacteristics(real(f)); }
int keptShmMap(sqlite3_file* f, int region, int size, int extend, void volatile** out) {
  return methods(f)->xShmMap(real(f), region, size, extend, out);
}
int keptShmLock(sqlite3_file* f, int offset, int n, int flags) { return methods(f)->xShmLock(real(f), offset, n, flags); }
void keptShmBarrier(sqlite3_file* f) { methods(f)->xShmBarrier(real(f)); }
int keptShmUnmap(sqlite3_file* f, int deleteFlag) { return methods(f)->xShmUnmap(real(f), deleteFlag); }
int keptFetch(sqlite3_file* f, sqlite3_int64 offset, int amount, void** out) {
  return methods(f)->xFetch(real(f), offset, amount, out);
}
int keptUnfetch(sqlite3_file* f, sqlite3_int64 offset, void* page) {
  KeptMapFile* file = kept(f);
  // No page: SQLite asks for the whole map to go, as it does whenever another connection wrote.
  // The map is shared with the file's cache and shows what was written since; it is dropped
  // only where it may reach past the file's end.
  if (page == nullptr && file->keepMap) {
    sqlite3_int64 size = 0;
    if (methods(f)->xFileSize(real(f), &size) == SQLITE_OK && size >= file->largest) {
      file->largest = size;
      return SQLITE_OK;
    }
    // Mapped again at the next read, at the size it has then.
    file->largest = size;
  }
  return methods(f)->xUnfetch(real(f), offset, page);
}

const sqlite3_io_methods kKeptMethods = {
    3,           keptClose,       keptRead,      keptWrite,       keptTruncate,
    keptSync,    keptFileSize,    keptLock,      keptUnlock,      keptCheckReservedLock,
    keptFileControl, keptSectorSize, keptDeviceCharacteristics, keptShmMap, keptShmLock,
    keptShmBarrier, keptShmUnmap, keptFetch,     keptUnfetch,
};

sqlite3_vfs* below(sqlite3_vfs* vfs) { return static_cast<sqlite3_vfs*>(vfs->pAppData); }

int keptOpen(sqlite3_vfs* vfs, const char* name, sqlite3_file* f, int flags, int* outFlags) {
  auto* file = new (f) KeptMapFile{};
  sqlite3_file* inner = file->real();
  inner->pMethods = nullptr;
  const int rc = below(vfs)->xOpen(below(vfs), name, inner, flags, outFlags);
  // Only a file the layer below fully serves is passed through (the default one's are version 3).
  if (inner->pMethods == nullptr) return rc;
  if (inner->pMethods->iVersion < 3) {
    inner->pMethods->xClose(inner);
    return SQLITE_CANTOPEN;
  }
  file->keepMap = (flags & SQLITE_OPEN_MAIN_DB) != 0;
  f->pMethods = &kKeptMethods;
  return rc;
}

int keptDelete(sqlite3_vfs* vfs, const char* name, int syncDir) { return below(vfs)->xDelete(below(vfs), name, syncDir); }
int keptAccess(sqlite3_vfs* vfs, const char* name, int flags, int* out) {
  return below(vfs)->xAccess(below(vfs), name, flags, out);
}
int keptFullPathname(sqlite3_vfs* vfs, const char* name, int size, char* out) {
  return below(vfs)->xFullPathname(below(vfs), name, size, out);
}
void* keptDlOpen(sqlite3_vfs* vfs, const char* name) { return below(vfs)->xDlOpen(below(vfs), name); }
void keptDlError(sqlite3_vfs* vfs, int size, char* out) { below(vfs)->xDlError(below(vfs), size, out); }
void (*keptDlSym(sqlite3_vfs* vfs, void* handle, const char* symbol))(void) {
  return below(vfs)->xDlSym(below(vfs), handle, symbol);
}
void keptDlClose(sqlite3_vfs* vfs, void* handle) { below(vfs)->xDlClose(below(vfs), handle); }
int keptRandomness(sqlite3_vfs* vfs, int size, char* out) { return below(vfs)->xRandomness(below(vfs), size, out); }
int keptSleep(sqlite3_vfs* vfs, int micros) { return below(vfs)->xSleep(below(vfs), micros); }
int keptCurrentTime(sqlite3_vfs* vfs, double* out) { return below(vfs)->xCurrentTime(below(vfs), out); }
int keptGetLastError(sqlite3_vfs* vfs, int size, char* out) {
  return below(vfs)->xGetLastError ? below(vfs)->xGetLastError(below(vfs), size, out) : 0;
}
int keptCurrentTimeInt64(sqlite3_vfs* vfs, sqlite3_int64* out) {
  return below(vfs)->xCurrentTimeInt64(below(vfs), out);
}
}  // namespace

const char* keptMapVfs() {
  static const char* const name = [] {
    sqlite3_initialize();
    sqlite3_vfs* base = sqlite3_vfs_find(nullptr);
    // Lives as long as the process: SQLite keeps a pointer to it.
    static sqlite3_vfs vfs{};
    vfs.iVersion = 2;
    vfs.szOsFile = static_cast<int>(KeptMapFile::offset()) + base->szOsFile;
    vfs.mxPathname = base->mxPathname;
    vfs.zName = kName;
    vfs.pAppData = base;
    vfs.xOpen = keptOpen;
    vfs.xDelete = keptDelete;
    vfs.xAccess = keptAccess;
    vfs.xFullPathname = keptFullPathname;
    vfs.xDlOpen = keptDlOpen;
    vfs.xDlError = keptDlError;
    vfs.xDlSym = keptDlSym;
    vfs.xDlClose = keptDlClose;
    vfs.xRandomness = keptRandomness;
    vfs.xSleep = keptSleep;
    vfs.xCurrentTime = keptCurrentTime;
    vfs.xGetLastError = keptGetLastError;
    vfs.xCurrentTimeInt64 = keptCurrentTimeInt64;
    sqlite3_vfs_register(&vfs, 0);
    return kName;
  }();
  return name;
}
