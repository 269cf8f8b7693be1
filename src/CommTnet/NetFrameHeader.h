#pragma once
// The 4-byte header at the start of every stream frame and discovery datagram: u16 type, u16
// total length (header included), little-endian.
#include <cstdint>

struct NetFrameHeader {
    uint16_t type = 0;
    uint16_t length = 0;

    static constexpr int kSize = 4;
    static constexpr int kMaxFrame = 1028;  // 4 + 1024
    static constexpr int kMaxData = 1024;

    static NetFrameHeader read(const uint8_t* p) { return {uint16_t(p[0] | p[1] << 8), uint16_t(p[2] | p[3] << 8)}; }
    void write(uint8_t* p) const {
        p[0] = uint8_t(type), p[1] = uint8_t(type >> 8), p[2] = uint8_t(length), p[3] = uint8_t(length >> 8);
    }
    // A length a reader takes: the header at least, at most one full data frame.
    static bool lengthValid(int length) { return length >= kSize && length <= kMaxFrame; }
    // The type's fixed payload plus the header.
    static int baseLength(int type) {
        switch (type) {
        case 9: case 11: return 8;
        case 17: case 18: case 30: return 12;
        case 20: return 66;
        case 28: return 74;
        case 29: return 124;
        case 32: case 33: case 34: case 36: return 88;
        default: return 4;
        }
    }
    // A zeroed frame of the type's base length with its header written.
    static int start(uint8_t* frame, int type) {
        const int n = baseLength(type);
        for (int i = 0; i < n; ++i) frame[i] = 0;
        NetFrameHeader{uint16_t(type), uint16_t(n)}.write(frame);
        return n;
    }
};

namespace le {
inline uint16_t u16(const uint8_t* p) { return uint16_t(p[0] | p[1] << 8); }
inline uint32_t u32(const uint8_t* p) { return uint32_t(p[0]) | uint32_t(p[1]) << 8 | uint32_t(p[2]) << 16 | uint32_t(p[3]) << 24; }
inline void put16(uint8_t* p, uint32_t v) { p[0] = uint8_t(v), p[1] = uint8_t(v >> 8); }
inline void put32(uint8_t* p, uint32_t v) { for (int i = 0; i < 4; ++i) p[i] = uint8_t(v >> (8 * i)); }
}  // namespace le
