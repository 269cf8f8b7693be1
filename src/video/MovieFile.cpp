/*
 * Reads bytes from either a disk file, through a 16 KB window, or a caller's memory block, behind
 * one position. A non-null mem_ selects the memory path; with neither source open, reads of a
 * positive length return -1. Seeking moves only pos_, and the next file read refills the window if
 * pos_ has left it.
 */
#include "video/MovieFile.h"

#include <algorithm>
#include <cstring>

#include "platform/fs.h"

namespace video {

namespace { constexpr long kBufferBytes = 16 * 1024; }

MovieFile::~MovieFile() { close(); }

bool MovieFile::open(const std::string& path) {
    close();
    file_ = plat::fs::open(path, "rb");  // the program's names use either separator
    if (!file_) return false;
    buf_.resize(kBufferBytes);
    if (std::fseek(file_, 0, SEEK_END) == 0) size_ = std::ftell(file_);
    if (size_ < 0) size_ = 0;
    return true;
}

void MovieFile::openMemory(const uint8_t* data, size_t size) {
    close();
    static const uint8_t kEmpty = 0;
    // A null block still gets a non-null mem_, so reads report end of data (0), not a missing
    // source (-1). The bytes aren't copied and must outlive their use here.
    mem_ = data ? data : &kEmpty;
    memSize_ = data ? size : 0;
    size_ = long(memSize_);
}

void MovieFile::close() {
    if (file_) std::fclose(file_);
    file_ = nullptr;
    mem_ = nullptr;
    memSize_ = 0;
    size_ = pos_ = bufStart_ = bufLen_ = 0;
}

bool MovieFile::fill() {
    if (std::fseek(file_, pos_, SEEK_SET) != 0) return false;
    size_t got = std::fread(buf_.data(), 1, buf_.size(), file_);
    if (got < buf_.size() && std::ferror(file_)) return false;
    bufStart_ = pos_;
    bufLen_ = long(got);
    return true;
}

long MovieFile::read(void* dst, long n) {
    if (n <= 0) return 0;
    auto* out = static_cast<uint8_t*>(dst);
    if (mem_) {
        if (size_t(pos_) >= memSize_) return 0;
        long k = long(std::min<size_t>(size_t(n), memSize_ - size_t(pos_)));
        std::memcpy(out, mem_ + pos_, size_t(k));
        pos_ += k;
        return k;
    }
    if (!file_) return -1;
    long done = 0;
    while (done < n) {
        // With bytes 0..16383 buffered, reading 100 at 16380 copies 4, refills at 16384, then
        // copies 96.
        if (pos_ < bufStart_ || pos_ >= bufStart_ + bufLen_) {
            if (!fill()) return -1;
            if (bufLen_ == 0) break;
        }
        long k = std::min(n - done, bufStart_ + bufLen_ - pos_);
        std::memcpy(out + done, buf_.data() + (pos_ - bufStart_), size_t(k));
        done += k;
        pos_ += k;
    }
    return done;
}

long MovieFile::skip(long n) {
    if (n <= 0) return 0;
    if (mem_) {
        long k = long(std::min<size_t>(size_t(n), size_t(pos_) >= memSize_ ? 0 : memSize_ - size_t(pos_)));
        pos_ += k;
        return k;
    }
    if (!file_) return -1;
    uint8_t scratch[4096];
    long done = 0;
    while (done < n) {
        // Going through read() counts only bytes that exist, so the result falls short at end of
        // file.
        long got = read(scratch, std::min<long>(n - done, long(sizeof scratch)));
        if (got < 0) return -1;
        if (got == 0) break;
        done += got;
    }
    return done;
}

bool MovieFile::seekRelative(long delta) {
    // Only the start is checked; a position past the end is accepted.
    if (pos_ + delta < 0) return false;
    pos_ += delta;
    return true;
}

}  // namespace video
