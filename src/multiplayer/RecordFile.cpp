/*
 * Stores length-framed strings and timed records through one C stream. A record is a length byte
 * L, eight bytes of time, the message and L again, so it can be walked from either end. The mode
 * and the stream are separate state: close drops the stream but keeps the mode, while a framing
 * error sets the mode to Closed and leaves the stream open. Reads go through readBytes, which
 * holds them to the window that openRead or setWindow has set.
 */
#include "multiplayer/RecordFile.h"

#include <cstring>

#include "platform/fs.h"
#include "platform/log.h"

namespace {
// Stores the least significant byte first whatever the host's byte order, so 1.0 ends in the bytes
// F0 3F.
void putDouble(uint8_t* p, double v) {
    uint64_t bits;
    std::memcpy(&bits, &v, 8);
    for (int i = 0; i < 8; ++i) p[i] = uint8_t(bits >> (8 * i));
}
}  // namespace

RecordFile::~RecordFile() { close(); }

bool RecordFile::openRead(const std::string& name) {
    close();
    std::FILE* f = plat::fs::open(name, "rb");
    if (!f) return false;
    _stream = f;
    _name = name;
    _mode = Reading;
    std::fseek(f, 0, SEEK_END);
    long size = std::ftell(f);
    // ftell answers -1 on failure; the file then counts as empty and the window refuses its reads.
    _size = size < 0 ? 0 : size;
    std::fseek(f, 0, SEEK_SET);
    _begin = 0;
    _end = _size;
    return true;
}

bool RecordFile::openWrite(const std::string& name) {
    close();
    std::FILE* f = plat::fs::open(name, "wb");
    if (!f) return false;
    _stream = f;
    _name = name;
    _mode = Writing;
    _bytesWritten = 0;
    _size = _begin = _end = 0;
    return true;
}

void RecordFile::close() {
    if (_stream) std::fclose(_stream);
    _stream = nullptr;
}

bool RecordFile::fail() {
    _mode = Closed;
    return false;
}

int64_t RecordFile::tell() const { return _stream ? int64_t(std::ftell(_stream)) : -1; }

bool RecordFile::seek(int64_t position) {
    if (!_stream || position < 0) return false;
    return std::fseek(_stream, long(position), SEEK_SET) == 0;
}

// Both ends are clamped to the file, and an end before the begin gives an empty window: in a
// 100-byte file (40, 20) becomes [40, 40). The stream does not move, so the caller has to seek
// into the window.
void RecordFile::setWindow(int64_t begin, int64_t end) {
    _begin = begin < 0 ? 0 : (begin > _size ? _size : begin);
    _end = (end < 0 || end > _size) ? _size : end;
    if (_end < _begin) _end = _begin;
}

// The whole range is checked before anything is read, so a request that crosses the window's end
// leaves the position where it was.
bool RecordFile::readBytes(void* out, int64_t count) {
    if (_mode != Reading || !_stream) return false;
    const int64_t at = tell();
    if (at < _begin || count < 0 || at + count > _end) return false;
    return std::fread(out, 1, size_t(count), _stream) == size_t(count);
}

// "abc" is stored as 3 a b c 3, five bytes; text beyond 127 bytes is cut.
void RecordFile::writeString(const std::string& s) {
    if (_mode != Writing || !_stream) return;
    // The reader takes the length as a signed byte.
    const size_t n = s.size() > size_t(kMaxStringLength) ? size_t(kMaxStringLength) : s.size();
    uint8_t frame[kMaxStringLength + 2];
    frame[0] = uint8_t(n);
    std::memcpy(frame + 1, s.data(), n);
    frame[n + 1] = uint8_t(n);
    std::fwrite(frame, 1, n + 2, _stream);
    _bytesWritten += int64_t(n) + 2;
}

int RecordFile::readString(std::string& out) {
    if (_mode != Reading) return 0;
    uint8_t n = 0;
    char buffer[260];
    // The order matters: n must be in range before it sizes the second read, which fetches the
    // characters and, at buffer[n], the trailing length.
    if (!readBytes(&n, 1) || n > kMaxStringLength || !readBytes(buffer, n + 1) || uint8_t(buffer[n]) != n) {
        fail();
        out.clear();
        return 0;
    }
    out.assign(buffer, n);
    return n;
}

// These zeros are not added to _bytesWritten, which counts framed strings and records only.
void RecordFile::writePlaceholder(int count) {
    if (_mode != Writing || !_stream || count <= 0) return;
    static const uint8_t zeros[64] = {};
    while (count > 0) {
        const int chunk = count > 64 ? 64 : count;
        std::fwrite(zeros, 1, size_t(chunk), _stream);
        count -= chunk;
    }
}

void RecordFile::writeBytes(const void* bytes, int64_t count) {
    if (_mode != Writing || !_stream || count <= 0) return;
    std::fwrite(bytes, 1, size_t(count), _stream);
}

bool RecordFile::overwrite(int64_t position, const void* bytes, int64_t count) {
    if (_mode != Writing || !_stream) return false;
    const long end = std::ftell(_stream);
    bool ok = std::fseek(_stream, long(position), SEEK_SET) == 0 && std::fwrite(bytes, 1, size_t(count), _stream) == size_t(count);
    // The seek stands before ok so that it runs even after a failed write; later appends then
    // continue at the old end.
    return std::fseek(_stream, end, SEEK_SET) == 0 && ok;
}

bool RecordFile::writeRecord(double time, const uint8_t* message, int n) {
    if (_mode != Writing || !_stream || n < 1 || n > kMaxMessageBytes) return false;
    uint8_t frame[kMaxLength + 2];
    // L leaves out the two length bytes: n = 119 gives L = 127 and a frame of 129 bytes, exactly
    // the array's size.
    const int length = n + 8;
    frame[0] = uint8_t(length);
    putDouble(frame + 1, time);
    std::memcpy(frame + 9, message, size_t(n));
    frame[length + 1] = uint8_t(length);
    std::fwrite(frame, 1, size_t(length) + 2, _stream);
    _bytesWritten += length + 2;
    return true;
}

int RecordFile::readRecord(uint8_t* out) {
    if (_mode != Reading) return 0;
    // The end of the section is no fault: the track stops there and may turn back.
    if (tell() == _end) return 0;
    uint8_t length = 0;
    if (!readBytes(&length, 1)) return fail();
    if (length < kMinLength || length > kMaxLength) {
        plat::log::warning("recording %s: record length %d at %lld is out of range", _name.c_str(), int(length),
                            static_cast<long long>(tell() - 1));
        return fail();
    }
    // One read takes the time, the message and the trailing length, which lands at out[length].
    if (!readBytes(out, length + 1)) return fail();
    if (out[length] != length) {
        plat::log::warning("recording %s: record at %lld has unequal lengths", _name.c_str(),
                            static_cast<long long>(tell() - length - 2));
        return fail();
    }
    return length;
}

// Finds the start from the trailing length: at position 111 the byte at 110 holds 9, so the record
// starts at 111 - 9 - 2 = 100.
bool RecordFile::stepBack() {
    if (_mode != Reading) return false;
    const int64_t at = tell();
    if (at == _begin) return false;
    if (at - 1 < _begin || !seek(at - 1)) return fail();
    uint8_t length = 0;
    if (!readBytes(&length, 1)) return fail();
    const int64_t start = at - length - 2;
    // The leading length is checked when the record is read.
    if (length < kMinLength || length > kMaxLength || start < _begin) return fail();
    return seek(start) || fail();
}

// Only the leading length is examined here; readRecord is what compares the two.
bool RecordFile::stepOver() {
    if (_mode != Reading) return false;
    const int64_t at = tell();
    uint8_t length = 0;
    if (!readBytes(&length, 1)) return fail();
    if (length < kMinLength || length > kMaxLength || at + length + 2 > _end) return fail();
    return seek(at + length + 2) || fail();
}
