#pragma once
// Three reversible ring buffers of 1168 bytes, an index word and three flags, created and
// deleted by the session.
#include <array>
#include <cstdint>

class RingBufferTracker {
public:
    static constexpr int kBufferBytes = 1168;
    RingBufferTracker() { _buffers.fill({}); }
    int index() const { return _index; }
    bool flag(int i) const { return i >= 0 && i < 3 && _flags[size_t(i)] != 0; }

private:
    std::array<std::array<uint8_t, kBufferBytes>, 3> _buffers;
    int32_t _index = 0;
    std::array<uint8_t, 3> _flags{1, 0, 0};
};

extern RingBufferTracker* theRingBufferTracker;
