/*
 * Loads a wave file as a device buffer, a memory block or a stream, and hands its bytes out again.
 * A stream keeps one reader open: load opens the first part, readStream moves through the rest,
 * and rewind returns to part 0. Static sounds are played through duplicates of the loaded buffer,
 * while read gives raw bytes for any of the kinds.
 */
#include "SoundUnit/Media.h"

#include <algorithm>
#include <cstring>

using plat::audio::Buffer;
using plat::audio::Device;

// A capacity above zero makes a multi-part stream, whose readers take turns using _io; with zero,
// a stream has one file and its reader is given no buffer.
Media::Media(int partCapacity) : _partCapacity(std::max(0, partCapacity)) {
    if (_partCapacity > 0) {
        _partNames.reserve(size_t(_partCapacity));
        _io.resize(kIoBufferSize);
    }
}

Media::~Media() { unload(); }

bool Media::unload() {
    _buffer.reset();
    _reader.reset();
    _memory.clear();
    _memory.shrink_to_fit();
    _partNames.clear();
    _fileName.clear();
    _format = plat::audio::Format();
    _loaded = false;
    _id = 0;
    _size = 0;
    _extraLoads = 0;
    _current = _partCount = 0;
    return true;
}

// Static loading sets the members only once the device buffer is filled, so a failure before that
// leaves the object as it was. On a multi-part stream the first call opens its file, but later
// calls only store the name, so a missing later part goes unnoticed until playback reaches it.
bool Media::load(const std::string& fileName, int kind, bool threeD, bool /*append*/) {
    if (kind == kStatic) {
        Device* dev = Device::current();
        WaveReader r;
        if (!dev || r.open(fileName) != WaveReader::kOk || r.startDataRead(0) != WaveReader::kOk) return false;
        uint32_t flags = plat::audio::kCtrlVolume | plat::audio::kCtrlPan | plat::audio::kCtrlFrequency | plat::audio::kStatic;
        if (threeD) flags |= plat::audio::kCtrl3D | plat::audio::kMuteAtMaxDistance;
        if (r.dataSize() == 0) return false;
        auto buf = dev->createBuffer(r.format(), r.dataSize(), flags);
        if (!buf) return false;
        void* p = nullptr;
        uint32_t n = 0;
        // The lock starts at 0 and spans the whole buffer, so it does not wrap and no second
        // region is requested.
        if (buf->lock(0, buf->size(), &p, &n, nullptr, nullptr) != plat::audio::kOk) return false;
        uint32_t got = 0;
        r.read(p, n, &got);
        if (buf->unlock(p, n, nullptr, 0) != plat::audio::kOk) return false;
        _fileName = fileName;
        _size = r.dataSize();
        _format = r.format();
        _buffer = std::move(buf);
        _kind = kStatic;
        _loaded = true;
        return true;
    }
    if (kind == kMemory) {
        WaveReader r;
        if (r.open(fileName) != WaveReader::kOk || r.startDataRead(0) != WaveReader::kOk) return false;
        _memory.resize(r.dataSize());
        uint32_t got = 0;
        r.read(_memory.data(), r.dataSize(), &got);
        // Trimmed to the bytes that arrived, so the block and _size agree even after a short read.
        _memory.resize(got);
        _size = got;
        _format = r.format();
        _fileName = fileName;
        _kind = kMemory;
        _loaded = true;
        return true;
    }
    if (kind != kStream) return true;
    if (_partCapacity == 0) {
        auto r = std::make_unique<WaveReader>();
        if (r->open(fileName) != WaveReader::kOk || r->startDataRead(0) != WaveReader::kOk) return false;
        _size += r->dataSize();
        _format = r->format();
        _reader = std::move(r);
        _partNames.assign(1, fileName);
        _partCount = 1;
    } else {
        if (_partCount >= _partCapacity) return false;
        if (_partCount == 0) {
            auto r = std::make_unique<WaveReader>();
            if (r->open(fileName, _io.data(), kIoBufferSize) != WaveReader::kOk || r->startDataRead(0) != WaveReader::kOk)
                return false;
            _size += r->dataSize();
            _format = r->format();
            _reader = std::move(r);
            _current = 0;
        }
        _partNames.push_back(fileName);
        ++_partCount;
    }
    _kind = kStream;
    _loaded = true;
    return true;
}

bool Media::openPart(int index) {
    auto r = std::make_unique<WaveReader>();
    char* io = _io.empty() ? nullptr : _io.data();
    // The old reader must go before the new one opens, because both would use the same _io block.
    // If the open then fails, _reader stays null, which rewind and readStream both check for.
    _reader.reset();  // one open file at a time
    if (r->open(_partNames[size_t(index)], io, io ? kIoBufferSize : 0) != WaveReader::kOk) return false;
    if (r->startDataRead(0) != WaveReader::kOk) return false;
    _reader = std::move(r);
    return true;
}

bool Media::rewind(float seconds) {
    if (_kind != kStream || !_loaded || _partNames.empty()) return false;
    // Bytes per second: 16 bits, 2 channels at 44100 Hz give 176400, so rewinding to 0.5 s starts
    // at byte 88200.
    const uint32_t perSecond = uint32_t(_format.bits) * _format.channels * _format.rate / 8;
    const uint32_t offset = seconds > 0.0f ? uint32_t(seconds * float(perSecond)) : 0;
    // Part 0 is reopened only when the stream has moved past it or lost its reader; otherwise the
    // open reader just seeks.
    if (_current != 0 || !_reader) {
        _current = 0;
        if (!openPart(0)) return false;
    }
    return _reader->startDataRead(offset) == WaveReader::kOk;
}

// Fills the request across part borders: if 1000 bytes are wanted and the current part has 300
// left, the next part is asked for 700 at out + 300. A result below length means that no further
// part is left, not that one file ended.
uint32_t Media::readStream(void* buffer, uint32_t length) {
    auto* out = static_cast<uint8_t*>(buffer);
    uint32_t done = 0;
    if (_reader) _reader->read(out, length, &done);
    while (done < length) {
        if (_current + 1 >= _partCount) break;
        ++_current;
        // A part that does not open is passed over; the stream goes on with the next one.
        if (!openPart(_current)) continue;
        // The first part's format holds for the whole stream; a part in another format is noise.
        if (std::memcmp(&_reader->format(), &_format, sizeof(_format)) != 0) continue;
        _size += _reader->dataSize();
        uint32_t got = 0;
        _reader->read(out + done, length - done, &got);
        done += got;
    }
    return done;
}

// Only a stream advances between calls. The static kind reopens its file and the memory kind
// copies from its block, both from the beginning each time, so repeated calls return the same
// leading bytes.
uint32_t Media::read(void* buffer, uint32_t length) {
    if (_kind == kStream) return readStream(buffer, length);
    if (_kind == kStatic) {
        WaveReader r;
        uint32_t got = 0;
        if (r.open(_fileName) == WaveReader::kOk && r.startDataRead(0) == WaveReader::kOk) r.read(buffer, length, &got);
        return got;
    }
    const uint32_t n = std::min<uint32_t>(length, uint32_t(_memory.size()));
    std::memcpy(buffer, _memory.data(), n);
    return n;
}

std::unique_ptr<Buffer> Media::duplicateBuffer() {
    if (_kind != kStatic || !_buffer) return nullptr;
    return _buffer->duplicate();
}
