/*
 * Reads PCM sound data from a RIFF WAVE file in steps that must follow one another: open() checks
 * the header and the format, startDataRead() finds the data chunk and positions the file there,
 * then read() and skip() consume it. _dataLeft and the file position move together, which keeps
 * reads inside the chunk. Errors in the first two steps close the file, so open() has to be called
 * again.
 */
#include "SoundUnit/WaveReader.h"

#include <algorithm>
#include <cstring>

#include "platform/fs.h"

namespace {
// Builds the value byte by byte, so the result does not depend on the byte order of the machine.
uint32_t le32(const uint8_t* p) { return uint32_t(p[0]) | uint32_t(p[1]) << 8 | uint32_t(p[2]) << 16 | uint32_t(p[3]) << 24; }
uint16_t le16(const uint8_t* p) { return uint16_t(p[0] | p[1] << 8); }
}  // namespace

int32_t WaveReader::fail(int32_t code) {
    close();
    return code;
}

void WaveReader::close() {
    if (_file) std::fclose(_file);
    _file = nullptr;
    _state = State::Closed;
}

// Walks the chunk headers from one to the next and leaves body and size untouched if the id is not
// found. The size is passed on as the file states it, so callers must check it against the file.
bool WaveReader::findChunk(const char id[4], int64_t from, int64_t end, int64_t* body, uint32_t* size) {
    int64_t pos = from;
    while (pos + 8 <= end) {
        uint8_t h[8];
        if (std::fseek(_file, long(pos), SEEK_SET) != 0 || std::fread(h, 1, 8, _file) != 8) return false;
        const uint32_t n = le32(h + 4);
        if (std::memcmp(h, id, 4) == 0) {
            *body = pos + 8;
            *size = n;
            return true;
        }
        // Chunks are padded to an even length: one of 5 bytes advances 8 + 5 + 1 = 14. The 64-bit
        // sum cannot wrap even for the largest size field.
        pos += 8 + int64_t(n) + (n & 1);
    }
    return false;
}

int32_t WaveReader::open(const std::string& fileName, char* ioBuffer, uint32_t ioBufferSize) {
    close();
    _fileName = fileName;
    _dataSize = _dataLeft = 0;
    _file = plat::fs::open(fileName, "rb");
    if (!_file) return kOpenFailed;
    // The C library requires this before any other operation on the stream, and the buffer must
    // outlive the open file.
    if (ioBuffer && ioBufferSize > 0) std::setvbuf(_file, ioBuffer, _IOFBF, ioBufferSize);
    std::fseek(_file, 0, SEEK_END);
    _fileLength = std::ftell(_file);
    std::fseek(_file, 0, SEEK_SET);
    uint8_t h[12];
    if (_fileLength < 12 || std::fread(h, 1, 12, _file) != 12) return fail(kNotWave);
    if (std::memcmp(h, "RIFF", 4) != 0 || std::memcmp(h + 8, "WAVE", 4) != 0) return fail(kNotWave);
    // The size field does not count the first 8 bytes: a value of 36 puts the end at 44, or at the
    // end of the file if that comes sooner.
    _riffEnd = std::min<int64_t>(8 + int64_t(le32(h + 4)), _fileLength);
    int64_t body = 0;
    uint32_t size = 0;
    if (!findChunk("fmt ", 12, _riffEnd, &body, &size) || size < 16) return fail(kNotWave);
    if (body + int64_t(size) > _riffEnd) return fail(kFormatUnreadable);
    uint8_t f[16];
    if (std::fseek(_file, long(body), SEEK_SET) != 0 || std::fread(f, 1, 16, _file) != 16) return fail(kFormatUnreadable);
    _format.tag = le16(f);
    _format.channels = le16(f + 2);
    _format.rate = le32(f + 4);
    _format.bytesPerSecond = le32(f + 8);
    _format.align = le16(f + 12);
    _format.bits = le16(f + 14);
    if (_format.tag != 1) {
        // The extra bytes of other formats are never used; only their size must fit the chunk.
        if (size < 18) return fail(kNotWave);
        uint8_t c[2];
        if (std::fread(c, 1, 2, _file) != 2 || 18u + le16(c) > size) return fail(kNotWave);
    } else {
        // PCM fields drive every division and buffer size after this point.
        const plat::audio::Format& p = _format;
        if (p.channels < 1 || p.channels > 2 || p.rate == 0 || p.rate > 100000 || (p.bits != 8 && p.bits != 16) ||
            p.align != p.channels * p.bits / 8)
            return fail(kNotWave);
        // Computed anew instead of taken from the header: 22050 Hz with 4 bytes a frame gives
        // 88200.
        _format.bytesPerSecond = p.rate * p.align;
    }
    _state = State::Open;
    return kOk;
}

int32_t WaveReader::startDataRead(uint32_t skipBytes) {
    if (!_file) return kOpenFailed;
    if (_format.tag != 1) return fail(kNotPcm);
    int64_t body = 0;
    uint32_t size = 0;
    if (!findChunk("data", 12, _riffEnd, &body, &size)) return fail(kDataEnded);
    const int64_t present = std::max<int64_t>(0, _fileLength - body);
    if (int64_t(size) > present) size = uint32_t(present);
    // Drops an incomplete last frame: 10 bytes with an align of 4 become 8. The checks in open()
    // ensure that align is not 0 for PCM.
    size -= size % _format.align;
    _dataSize = size;
    // A skip of 13 becomes 8; one beyond the data stops at its end, leaving nothing to read.
    const uint32_t skip = std::min(skipBytes & ~7u, size);
    if (std::fseek(_file, long(body + skip), SEEK_SET) != 0) return fail(kDataEnded);
    _dataLeft = size - skip;
    _state = State::AtData;
    return kOk;
}

// The normal end of the data is kOk with a count of 0, so callers must look at got. kDataEnded
// means that startDataRead() has not succeeded or that the file gave no bytes although some were
// due.
int32_t WaveReader::read(void* buffer, uint32_t length, uint32_t* got) {
    if (got) *got = 0;
    if (!_file || _state != State::AtData) return kDataEnded;
    const uint32_t n = std::min(length, _dataLeft);
    if (n == 0) return kOk;
    const size_t r = std::fread(buffer, 1, n, _file);
    if (r == 0) return kDataEnded;
    _dataLeft -= uint32_t(r);
    if (got) *got = uint32_t(r);
    return kOk;
}

int32_t WaveReader::skip(uint32_t length) {
    if (!_file || _state != State::AtData) return kDataEnded;
    const uint32_t n = std::min(length, _dataLeft);
    if (std::fseek(_file, long(n), SEEK_CUR) != 0) return kDataEnded;
    _dataLeft -= n;
    return kOk;
}
