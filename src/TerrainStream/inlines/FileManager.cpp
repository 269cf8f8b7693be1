// The file manager's sector reads and its windowed copy.
#include <algorithm>
#include <cstring>

#include "TerrainStream/FileManager.h"
#include "TerrainStream/StreamException.h"
#include "platform/crt.h"
#include "platform/sys.h"

namespace {
constexpr const char* kStreamSource = "TerrainStream/inlines/FileManager";
}

void FileManager::readSectors(uint64_t pos, uint32_t count) {
    // The buffer may be overwritten even by a read that fails, so the window counts as empty until
    // the new length is known.
    windowLength_ = 0;
    // The mask works only for a sector size that is a power of two.
    const uint32_t mask = bytesPerSector_ - 1;
    if ((pos & mask) != 0 || (count & mask) != 0 || count > bufferSize_) {
        STREAM_RAISE(plat::crt::format("FileManager error - ReadFile() error #%d", int(plat::sys::kErrInvalidParameter)));
    }
    const int64_t got = file_.readAt(pos, buffer_, count);
    if (got < 0) {
        STREAM_RAISE(plat::crt::format("FileManager error - ReadFile() error #%d", int(plat::sys::lastError())));
    }
    // The window is what the system delivered, so a read cut short at the end of the file
    // cannot pass off stale buffer bytes as file data.
    windowStart_ = pos;
    windowLength_ = uint32_t(got);
}

// Copies what the window already holds before any disk read, because readSectors reuses the same
// buffer. At most two pieces remain: with a window of 1024 to 2048, a read of 512 to 3072 leaves
// 512 to 1024 and 2048 to 3072.
void FileManager::read(uint64_t pos, uint32_t length, void* dst) {
    if (length == 0) return;
    uint8_t* out = static_cast<uint8_t*>(dst);
    const uint64_t end = pos + length;
    const uint64_t s = windowStart_;
    const uint64_t w = windowLength_;

    struct Piece {
        uint64_t from, to;
        uint8_t* dst;
    };
    Piece pieces[2];
    int pieceCount = 0;
    if (w > 0 && end >= s && s + w >= pos) {
        if (pos >= s) {
            const uint64_t n = std::min<uint64_t>(s + w - pos, length);
            std::memcpy(out, buffer_ + (pos - s), size_t(n));
            if (pos + n < end) pieces[pieceCount++] = {pos + n, end, out + n};
        } else {
            const uint64_t n = std::min<uint64_t>(w, length - (s - pos));
            std::memcpy(out + (s - pos), buffer_, size_t(n));
            pieces[pieceCount++] = {pos, s, out};
            if (s + w < end) pieces[pieceCount++] = {s + w, end, out + (s + w - pos)};
        }
    } else {
        pieces[pieceCount++] = {pos, end, out};
    }

    const uint64_t mask = bytesPerSector_ - 1;
    for (int i = 0; i < pieceCount; ++i) {
        uint64_t q = pieces[i].from;
        uint8_t* d = pieces[i].dst;
        while (q < pieces[i].to) {
            const uint64_t m = pieces[i].to - q;
            const uint64_t a = q & ~mask;
            // Counts from the sector start and stops at the buffer size. With 512-byte sectors,
            // 1000 to 1600 gives a = 512 and c = 1088, read as 1536 bytes, of which 600 are
            // copied. Rounding up stays within the buffer only if its size is a whole number of
            // sectors.
            const uint64_t c = std::min<uint64_t>(m + (q - a), bufferSize_);
            readSectors(a, uint32_t((c + mask) & ~mask));
            // A short read at the end of the file is accepted as long as the c bytes needed
            // arrived.
            if (windowLength_ < c) {
                windowLength_ = 0;
                STREAM_RAISE(plat::crt::format("FileManager error - ReadFile() error #%d", int(plat::sys::kErrEof)));
            }
            const uint64_t n = c - (q - a);
            std::memcpy(d, buffer_ + (q - a), size_t(n));
            q += n;
            d += n;
        }
    }
}
