// A full disk, as the store's SQLite file layer sees it: a layer over the default one that,
// while `FaultVfs::disk_full` is set, fails every write and truncate of every file with
// SQLITE_FULL, as a write() would with ENOSPC. install() makes it the default layer, for the
// stores opened from then on; until disk_full is set it only passes calls through.
#pragma once

#include <sqlite3.h>

#include <atomic>

namespace rb::test {

struct FaultVfs {
    static inline std::atomic<bool> disk_full{false};
    static void install();
};

namespace fault_vfs_detail {

inline sqlite3_vfs* g_real_vfs = nullptr;

struct FaultFile {
    sqlite3_file base;
    sqlite3_file* real;  // allocated right after this struct
};

inline sqlite3_file* real_of(sqlite3_file* f) { return reinterpret_cast<FaultFile*>(f)->real; }

inline int ff_close(sqlite3_file* f) { return real_of(f)->pMethods->xClose(real_of(f)); }
inline int ff_read(sqlite3_file* f, void* buf, int n, sqlite3_int64 off) { return real_of(f)->pMethods->xRead(real_of(f), buf, n, off); }
inline int ff_write(sqlite3_file* f, const void* buf, int n, sqlite3_int64 off) {
    if (FaultVfs::disk_full) return SQLITE_FULL;
    return real_of(f)->pMethods->xWrite(real_of(f), buf, n, off);
}
inline int ff_truncate(sqlite3_file* f, sqlite3_int64 size) {
    if (FaultVfs::disk_full) return SQLITE_FULL;
    return real_of(f)->pMethods->xTruncate(real_of(f), size);
}
inline int ff_sync(sqlite3_file* f, int flags) { return real_of(f)->pMethods->xSync(real_of(f), flags); }
inline int ff_size(sqlite3_file* f, sqlite3_int64* size) { return real_of(f)->pMethods->xFileSize(real_of(f), size); }
inline int ff_lock(sqlite3_file* f, int l) { return real_of(f)->pMethods->xLock(real_of(f), l); }
inline int ff_unlock(sqlite3_file* f, int l) { return real_of(f)->pMethods->xUnlock(real_of(f), l); }
inline int ff_check(sqlite3_file* f, int* out) { return real_of(f)->pMethods->xCheckReservedLock(real_of(f), out); }
inline int ff_control(sqlite3_file* f, int op, void* arg) { return real_of(f)->pMethods->xFileControl(real_of(f), op, arg); }
inline int ff_sector(sqlite3_file* f) { return real_of(f)->pMethods->xSectorSize(real_of(f)); }
inline int ff_caps(sqlite3_file* f) { return real_of(f)->pMethods->xDeviceCharacteristics(real_of(f)); }
inline int ff_shm_map(sqlite3_file* f, int pg, int sz, int extend, void volatile** out) {
    return real_of(f)->pMethods->xShmMap(real_of(f), pg, sz, extend, out);
}
inline int ff_shm_lock(sqlite3_file* f, int off, int n, int flags) { return real_of(f)->pMethods->xShmLock(real_of(f), off, n, flags); }
inline void ff_shm_barrier(sqlite3_file* f) { real_of(f)->pMethods->xShmBarrier(real_of(f)); }
inline int ff_shm_unmap(sqlite3_file* f, int del) { return real_of(f)->pMethods->xShmUnmap(real_of(f), del); }
inline int ff_fetch(sqlite3_file* f, sqlite3_int64 off, int n, void** out) {
    // No memory-mapped reads: every page goes through xRead.
    (void)f, (void)off, (void)n;
    *out = nullptr;
    return SQLITE_OK;
}
inline int ff_unfetch(sqlite3_file* f, sqlite3_int64 off, void* p) {
    (void)f, (void)off, (void)p;
    return SQLITE_OK;
}

inline const sqlite3_io_methods k_fault_methods = {
    3,         ff_close,   ff_read,     ff_write,  ff_truncate,  ff_sync,        ff_size,       ff_lock, ff_unlock,
    ff_check,  ff_control, ff_sector,   ff_caps,   ff_shm_map,   ff_shm_lock,    ff_shm_barrier, ff_shm_unmap,
    ff_fetch,  ff_unfetch,
};

inline int fv_open(sqlite3_vfs* vfs, sqlite3_filename name, sqlite3_file* f, int flags, int* out_flags) {
    (void)vfs;
    auto* ff = reinterpret_cast<FaultFile*>(f);
    ff->real = reinterpret_cast<sqlite3_file*>(ff + 1);
    ff->base.pMethods = nullptr;
    const int rc = g_real_vfs->xOpen(g_real_vfs, name, ff->real, flags, out_flags);
    if (ff->real->pMethods) ff->base.pMethods = &k_fault_methods;
    return rc;
}

inline sqlite3_vfs g_fault_vfs;

}  // namespace fault_vfs_detail

inline void FaultVfs::install() {
    using namespace fault_vfs_detail;
    if (g_real_vfs) return;  // once per process
    g_real_vfs = sqlite3_vfs_find(nullptr);
    g_fault_vfs = *g_real_vfs;
    g_fault_vfs.zName = "fault";
    g_fault_vfs.szOsFile = static_cast<int>(sizeof(FaultFile)) + g_real_vfs->szOsFile;
    g_fault_vfs.xOpen = fv_open;
    g_fault_vfs.pNext = nullptr;
    sqlite3_vfs_register(&g_fault_vfs, 1);
}

}  // namespace rb::test
