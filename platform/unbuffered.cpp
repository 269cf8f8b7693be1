// Volume geometry and unbuffered sector reads (the terrain file manager's needs).
#include <atomic>
#include <cerrno>
#include <fcntl.h>
#include <mutex>
#include <sys/statvfs.h>
#include <unistd.h>

#include "platform/fs.h"
#include "platform/sys.h"

namespace plat::fs {

namespace {
// Guards the override flag and its geometry together, so a reader never sees the flag with a
// half-written value.
std::mutex g_geoMutex;
bool g_geoOverridden = false;
VolumeGeometry g_geoOverride;
std::atomic<uint64_t> g_reads{0};
std::atomic<bool> g_directAllowed{true};
std::atomic<uint32_t> g_readFault{0};

// Holds large counts at the 32-bit maximum; a plain cast would wrap a huge volume to a small
// number.
uint32_t clamp32(unsigned long long v) { return v > 0xFFFFFFFFull ? 0xFFFFFFFFu : uint32_t(v); }
}  // namespace

bool volumeGeometry(const std::string& path, VolumeGeometry& out) {
    {
        std::lock_guard<std::mutex> lock(g_geoMutex);
        if (g_geoOverridden) {
            out = g_geoOverride;
            return true;
        }
    }
    struct statvfs st{};
    if (statvfs(resolve(path.empty() ? std::string(".") : path).c_str(), &st) != 0) {
        sys::setLastError(sys::fromErrno(errno));
        return false;
    }
    // The block counts of statvfs are in units of f_frsize; f_bsize stands in when that is
    // reported as 0.
    const unsigned long long frsize = st.f_frsize ? st.f_frsize : st.f_bsize;
    out.bytesPerSector = 512;
    // A unit of 4096 bytes gives 8 sectors per cluster; one below 512 would divide to 0, so 1 is
    // used.
    out.sectorsPerCluster = clamp32(frsize / 512 ? frsize / 512 : 1);
    out.freeClusters = clamp32(st.f_bavail);
    out.totalClusters = clamp32(st.f_blocks);
    return true;
}

void setVolumeGeometryOverride(const VolumeGeometry* g) {
    std::lock_guard<std::mutex> lock(g_geoMutex);
    g_geoOverridden = g != nullptr;
    if (g) g_geoOverride = *g;
}

UnbufferedReader::~UnbufferedReader() { close(); }

bool UnbufferedReader::open(const std::string& path) {
    close();
    path_ = resolve(path);
    FileInfo info;
    if (!fileInfo(path_, info) || !info.exists || !info.regular) {
        // An entry that exists but is not a regular file reports access denied, a missing one file
        // not found.
        sys::setLastError(info.exists ? sys::kErrAccessDenied : sys::kErrFileNotFound);
        return false;
    }
    if (g_directAllowed) {
        // tmpfs and overlayfs refuse O_DIRECT at open: those files are read buffered.
        fd_ = ::open(path_.c_str(), O_RDONLY | O_CLOEXEC | O_DIRECT);
        direct_ = fd_ >= 0;
    }
    // Reached with no descriptor when direct reads are switched off or the direct open was
    // refused; direct_ then stays false.
    if (fd_ < 0) fd_ = ::open(path_.c_str(), O_RDONLY | O_CLOEXEC);
    if (fd_ < 0) {
        sys::setLastError(sys::fromErrno(errno));
        return false;
    }
    return true;
}

// Resetting both fields makes a repeated close harmless, which open and the destructor rely on.
void UnbufferedReader::close() {
    if (fd_ >= 0) ::close(fd_);
    fd_ = -1;
    direct_ = false;
}

int64_t UnbufferedReader::readAt(uint64_t pos, void* buf, size_t n) {
    if (fd_ < 0) {
        sys::setLastError(sys::kErrBadHandle);
        return -1;
    }
    // An injected fault returns ahead of the counter, so it does not count as a read.
    if (uint32_t fault = g_readFault) {
        sys::setLastError(fault);
        return -1;
    }
    // One counted read per call (a retry after EINTR or the buffered fallback is the same
    // read): regular files only come back short at their end.
    ++g_reads;
    for (;;) {
        // pread takes its own position and leaves the descriptor's offset alone; at or past the
        // end of the file it gives 0, which is returned as a success.
        ssize_t r = ::pread(fd_, buf, n, off_t(pos));
        if (r < 0 && errno == EINTR) continue;
        // Clearing direct_ allows this switch once per open: an EINVAL from the buffered
        // descriptor goes on to the error return below.
        if (r < 0 && errno == EINVAL && direct_) {
            // The device's sectors are larger than the caller's alignment: read buffered.
            int fd = ::open(path_.c_str(), O_RDONLY | O_CLOEXEC);
            // The old descriptor is closed only once the new one is open, so fd_ stays valid if
            // the reopen fails.
            if (fd >= 0) {
                ::close(fd_);
                fd_ = fd;
                direct_ = false;
                continue;
            }
        }
        if (r < 0) {
            sys::setLastError(sys::fromErrno(errno));
            return -1;
        }
        return int64_t(r);
    }
}

uint64_t unbufferedReadCount() { return g_reads; }
void setUnbufferedDirectAllowed(bool allowed) { g_directAllowed = allowed; }
void setUnbufferedReadFault(uint32_t lastErrorNumber) { g_readFault = lastErrorNumber; }

}  // namespace plat::fs
