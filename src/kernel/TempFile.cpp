/*
 * Copies bytes between files through a fixed stack buffer. With a temporary name the constructor
 * empties the working file and then appends the source to it; the destructor deletes it again.
 * Each operation opens and closes the file itself, so no handle stays open between calls.
 */
#include "kernel/TempFile.h"

#include <algorithm>
#include <cstdio>

#include "platform/fs.h"

namespace {
constexpr size_t kChunk = 16384;

// A negative limit copies to the end of in. Reaching the end before the limit still counts as
// success; a read or write error does not.
bool appendFile(FILE* out, FILE* in, int64_t limit) {
    char buf[kChunk];
    while (limit != 0) {
        size_t want = limit < 0 ? sizeof buf : size_t(std::min<int64_t>(limit, int64_t(sizeof buf)));
        size_t n = std::fread(buf, 1, want, in);
        if (n == 0) break;
        if (std::fwrite(buf, 1, n, out) != n) return false;
        if (limit > 0) limit -= int64_t(n);
    }
    return !std::ferror(in);
}
}  // namespace

TempFile::TempFile(const std::string& path, bool useTemporaryName)
    : path_(useTemporaryName ? std::string("tmp.tmp") : path), removeOnDestruction_(useTemporaryName) {
    if (useTemporaryName) {
        // Empties a leftover file first, because copyFrom appends.
        FILE* f = plat::fs::open(path_, "wb");
        if (f) std::fclose(f);
        copyFrom(path);
    }
}

TempFile::~TempFile() {
    if (removeOnDestruction_) plat::fs::deleteFile(path_);
}

bool TempFile::copyFrom(const std::string& source) {
    FILE* in = plat::fs::open(source, "rb");
    if (!in) return false;
    FILE* out = plat::fs::open(path_, "ab");
    if (!out) {
        std::fclose(in);
        return false;
    }
    bool ok = appendFile(out, in, -1);
    // Closing flushes buffered bytes and can fail, so its result counts; it stands before && to
    // run even after a failed copy.
    ok = (std::fclose(out) == 0) && ok;
    std::fclose(in);
    return ok;
}

bool TempFile::copyRange(const std::string& destination, int64_t from, int64_t to) {
    // Equal bounds are valid and give an empty destination; 10 to 30 copies 20 bytes.
    if (from < 0 || (to >= 0 && to < from)) return false;
    FILE* in = plat::fs::open(path_, "rb");
    if (!in) return false;
    FILE* out = plat::fs::open(destination, "wb");
    if (!out) {
        std::fclose(in);
        return false;
    }
    bool ok = std::fseek(in, long(from), SEEK_SET) == 0 && appendFile(out, in, to < 0 ? -1 : to - from);
    ok = (std::fclose(out) == 0) && ok;
    std::fclose(in);
    return ok;
}

bool TempFile::truncate(int64_t size) { return size >= 0 && plat::fs::truncateFile(path_, size); }
