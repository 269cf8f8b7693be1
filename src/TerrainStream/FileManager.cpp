/*
 * Opens a file for unbuffered reading and lays out the sector-aligned buffer for it. The
 * constructor and reopen both go through open, which asks the volume for its sector size first,
 * because the alignment and the usable buffer size follow from it. A failing step raises an
 * exception.
 */
#include "TerrainStream/FileManager.h"

#include <new>

#include "TerrainStream/StreamException.h"
#include "platform/crt.h"

namespace {
constexpr const char* kStreamSource = "TerrainStream/FileManager";
}

FileManager::FileManager(const std::string& name) : name_(name) { open(name_); }

FileManager::~FileManager() { file_.close(); }

void FileManager::reopen(const std::string& name) {
    close();
    name_ = name;
    open(name_);
}

void FileManager::close() {
    file_.close();
    // The window is emptied so that bytes of the old file are not taken for those of the next.
    windowStart_ = 0;
    windowLength_ = 0;
}

void FileManager::open(const std::string& path) {
    // "X:\..." names the volume; anything else is the current one.
    const bool hasRoot = path.size() >= 3 && path[1] == ':' && path[2] == '\\';
    const std::string root = hasRoot ? path.substr(0, 3) : std::string();
    plat::fs::VolumeGeometry g;
    if (!plat::fs::volumeGeometry(hasRoot ? root : std::string("."), g)) {
        STREAM_RAISE(plat::crt::format("FileManager error - GetDiskFreeSpace failed (file %s) ; params: %s, %d, %d, "
                                       "%d, %d \n",
                                       path.c_str(), hasRoot ? root.c_str() : "(null)", int(g.sectorsPerCluster),
                                       int(g.bytesPerSector), int(g.freeClusters), int(g.totalClusters)));
    }
    const uint32_t bps = g.bytesPerSector;
    // The masks below work only for a power of two. The upper bound leaves room for a whole sector
    // after alignment.
    if (bps == 0 || (bps & (bps - 1)) != 0 || bps > kRawBufferSize / 2) {
        STREAM_RAISE("FileManager error - illegal bytes per sector (isn't power of 2)\n");
    }
    bytesPerSector_ = bps;
    sectorShift_ = 0;
    while ((1u << sectorShift_) < bps) ++sectorShift_;

    if (!file_.open(path)) STREAM_RAISE(plat::crt::format("FileManager error - file %s not found\n", path.c_str()));
    const int64_t size = plat::fs::fileLength(path);
    fileSize_ = size > 0 ? uint64_t(size) : 0;

    if (!raw_) raw_.reset(new (std::nothrow) uint8_t[kRawBufferSize]);  // a reopen keeps its buffer
    if (!raw_) STREAM_RAISE("FileManager error - couldn't allocate data buffer\n");
    const uintptr_t start = reinterpret_cast<uintptr_t>(raw_.get());
    // Rounds up to a sector boundary: start 1000 with 512-byte sectors gives 1024. It is redone at
    // each open because another volume may have other sectors.
    const uintptr_t aligned = (start + bps - 1) & ~uintptr_t(bps - 1);
    buffer_ = raw_.get() + (aligned - start);
    // The end is rounded down to whole sectors: in that example 135144 bytes remain and 134656 are
    // used.
    bufferSize_ = uint32_t((start + kRawBufferSize - aligned) & ~uintptr_t(bps - 1));
    windowStart_ = 0;
    windowLength_ = 0;
}
