#pragma once
// LZO1X decompression with a bound on the output: a block that would not fit its slot is an
// error, never an overrun.
#include <cstddef>
#include <cstdint>

class LzoDecoder {
public:
    // The decompressed length, or -1 when the input is damaged or the output passes capacity.
    static int64_t decompress(const uint8_t* src, size_t size, uint8_t* dst, size_t capacity);
    // Compression for the writer (LZO1X-1); empty output on failure.
    static bool compress(const uint8_t* src, size_t size, uint8_t* dst, size_t& outSize);
    static size_t compressBound(size_t size) { return size + size / 16 + 64 + 3; }
};
